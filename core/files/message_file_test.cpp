// message_file_test.cpp - message files opened by slot: chapter indexing,
// lookups, the next-line reader, language changes, and the installed French
// file.
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/message_file.h"
#include "core/files/message_file_testkit.h"
#include "core/files/seq_file.h"

namespace tmr {
namespace {

std::string mess(int slot, int chapter, int number) { return get_mess(slot, chapter, number); }

// Chapters 0..14: chapter 1 has 5 lines, chapter 13 the prefix cases.
std::string fixture() {
  const std::string long_text(300, 'x');
  std::string f;
  f += "m0\nm1\n";
  f += "\f\na\nb\nc\nd\ne\n";
  for (int c = 2; c < 13; ++c) f += "\f\nchapter " + std::to_string(c) + "\n";
  f += "\f\nfirst of 13\n40\t" + long_text + "\n0\t" + long_text + "\n12 abc\n" + long_text +
       "\nafter long\n";
  f += "\f\nlast chapter";  // no final line feed
  return f;
}

TEST_F(MessageFileTest, ChaptersAndLines) {
  tree_.write("TST", fixture());
  ASSERT_EQ(ini_mess("TST"), 0);
  EXPECT_STREQ(mess_lang(), "TST");
  struct Case { int chapter, number; std::string text; } cases[] = {
      {0, 0, "m0"},
      {0, 1, "m1"},
      {0, 2, ""},                       // the form-feed line is no message
      {1, 4, "e"},
      {1, 5, ""},                       // a chapter of 5 lines
      {7, 0, "chapter 7"},
      {13, 0, "first of 13"},           // the line after the 13th form feed
      {13, 1, std::string(40, 'x')},
      {13, 2, std::string(253, 'x')},   // the line itself is cut at 255
      {13, 3, "12 abc"},
      {13, 4, std::string(255, 'x')},   // cut, the rest of the line skipped
      {13, 5, "after long"},
      {14, 0, "last chapter"},
      {14, 1, ""},
      {15, 0, ""},
      {-1, 0, ""},
      {0, -1, ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(mess(0, k.chapter, k.number), k.text) << k.chapter << "/" << k.number;
  }
  EXPECT_EQ(mess(2, 0, 0), "");
  EXPECT_EQ(mess(-1, 0, 0), "");
  EXPECT_EQ(mess(1, 0, 0), "");  // slot 1 not open
  EXPECT_EQ(err_last(), 0);
}

TEST_F(MessageFileTest, NextLineAfterALookup) {
  tree_.write("TST", fixture());
  ASSERT_EQ(ini_mess("TST"), 0);
  EXPECT_EQ(mess(0, 1, 2), "c");
  EXPECT_STREQ(nxt_mess(0), "d");
  EXPECT_STREQ(nxt_mess(0), "e");
  EXPECT_STREQ(nxt_mess(0), "\f");
  // A miss leaves the file at the line where the chapter ended.
  EXPECT_EQ(mess(0, 1, 9), "");
  EXPECT_STREQ(nxt_mess(0), "\f");
  EXPECT_STREQ(nxt_mess(0), "chapter 2");
  EXPECT_EQ(mess(0, 14, 0), "last chapter");
  EXPECT_EQ(nxt_mess(0), nullptr);  // end of the file
  EXPECT_EQ(mess(0, 40, 0), "");
  EXPECT_EQ(nxt_mess(0), nullptr);  // a chapter out of range moves to the end
  EXPECT_STREQ(nxt_mess(1), "");    // closed slot
}

// Lines of exactly 255 characters and longer ones, cut and skipped: every
// later chapter, lookup and next line still lands on its own line.
TEST_F(MessageFileTest, LongLinesKeepEveryPosition) {
  const std::string y255(255, 'y'), z256(256, 'z'), w300(300, 'w');
  tree_.write("LNG", "a\n" + y255 + "\n" + z256 + "\nnext\n\f\n" + w300 + "\nc1\n\f\n" +
                         y255 + "\f\nlast");
  ASSERT_EQ(ini_mess("LNG"), 0);
  struct Case { int chapter, number; std::string text; } cases[] = {
      {0, 1, y255}, {0, 2, std::string(255, 'z')}, {0, 3, "next"}, {0, 4, ""},
      {1, 0, std::string(255, 'w')}, {1, 1, "c1"}, {1, 2, ""},
      {2, 0, y255}, {2, 1, "last"},  // a form feed within a cut line is no break
      {3, 0, ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(mess(0, k.chapter, k.number), k.text) << k.chapter << "/" << k.number;
  }
  EXPECT_EQ(mess(0, 0, 1), y255);
  EXPECT_STREQ(nxt_mess(0), std::string(255, 'z').c_str());
  EXPECT_STREQ(nxt_mess(0), "next");
  EXPECT_STREQ(nxt_mess(0), "\f");
  EXPECT_EQ(mess(0, 1, 7), "");  // the miss leaves the file at the break
  EXPECT_STREQ(nxt_mess(0), "\f");
  EXPECT_STREQ(nxt_mess(0), y255.c_str());
  EXPECT_STREQ(nxt_mess(0), "last");
  EXPECT_EQ(nxt_mess(0), nullptr);
}

TEST_F(MessageFileTest, BreaksAsTheLineReaderSeesThem) {
  // A form feed followed by a NUL byte ends its line for the line reader:
  // a break for the index as for a lookup. A form feed later in a line, or
  // followed by other bytes, is no break.
  const char bytes[] = "c0\n\f\0junk\nc1\n x\f\nc1b\n\fx\nc1c\n\f\n\f\nc3\n\f";
  const std::string f(bytes, sizeof bytes - 1);
  tree_.write("NUL", f);
  ASSERT_EQ(ini_mess("NUL"), 0);
  struct Case { int chapter, number; std::string text; } cases[] = {
      {0, 0, "c0"}, {0, 1, ""},
      {1, 0, "c1"}, {1, 1, " x\f"}, {1, 2, "c1b"}, {1, 3, "\fx"}, {1, 4, "c1c"}, {1, 5, ""},
      {2, 0, ""},  // an empty chapter between two breaks
      {3, 0, "c3"}, {3, 1, ""},
      {4, 0, ""},  // the break on the last line opens an empty chapter
      {5, 0, ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(mess(0, k.chapter, k.number), k.text) << k.chapter << "/" << k.number;
  }
}

TEST_F(MessageFileTest, OneChapterWithoutFormFeed) {
  tree_.write("ONE", "only\nlines\n");
  ASSERT_EQ(ini_mess("ONE"), 0);
  EXPECT_EQ(mess(0, 0, 1), "lines");
  EXPECT_EQ(mess(0, 1, 0), "");
}

TEST_F(MessageFileTest, ManyChaptersGrowTheTable) {
  std::string f = "c0\n";
  for (int c = 1; c < 200; ++c) f += "\f\nc" + std::to_string(c) + "\n";
  tree_.write("BIG", f);
  ASSERT_EQ(ini_mess("BIG"), 0);
  EXPECT_EQ(mess(0, 63, 0), "c63");
  EXPECT_EQ(mess(0, 64, 0), "c64");
  EXPECT_EQ(mess(0, 199, 0), "c199");
  EXPECT_EQ(mess(0, 200, 0), "");
}

TEST_F(MessageFileTest, BadLanguageCodeChangesNothing) {
  tree_.write("TST", fixture());
  ASSERT_EQ(ini_mess("TST"), 0);
  const char* bad[] = {"../lan/TST", "..", "a/b", "NINECHARS"};
  for (const char* code : bad) {
    raz_err();
    EXPECT_EQ(ini_mess(code), -E_BOUNDS) << code;
    EXPECT_STREQ(err_name(), "ini_mess");
  }
  EXPECT_STREQ(mess_lang(), "TST");
  EXPECT_EQ(mess(0, 0, 1), "m1");
}

TEST_F(MessageFileTest, MissingFileLeavesSlotClosed) {
  tree_.write("TST", fixture());
  ASSERT_EQ(ini_mess("TST"), 0);
  EXPECT_EQ(ini_mess("NONE"), -E_NOTFOUND);
  EXPECT_EQ(mess(0, 0, 1), "");
  EXPECT_STREQ(nxt_mess(0), "");
}

TEST_F(MessageFileTest, LanguageChangesReleaseTheirFiles) {
  tree_.write("AAA", "aaa\n");
  tree_.write("BBB", "bbb\n");
  // More changes than there are file slots: each releases the previous one.
  for (int i = 0; i < 3 * slots_; ++i) {
    ASSERT_EQ(ini_mess(i % 2 ? "AAA" : "BBB"), 0) << i;
    EXPECT_EQ(mess(0, 0, 0), i % 2 ? "aaa" : "bbb");
  }
}

TEST_F(MessageFileTest, SecondSlotLivesInItsZone) {
  tree_.write("TST", fixture());
  tree_.write("ONE", "only\n");
  ASSERT_EQ(ini_mess("TST"), 0);
  FileRef ref;
  ASSERT_GE(fn_build(ref, "!lan", "ONE", "", "", "", nullptr), 0);
  EXPECT_EQ(open_mess(tmg_dzone(), 2, ref), -E_INVALID);
  EXPECT_STREQ(err_name(), "open_mess");
  raz_err();
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(z, 0);
  ASSERT_EQ(open_mess(z, 1, ref), 0);
  EXPECT_EQ(mess(1, 0, 0), "only");
  EXPECT_EQ(mess(0, 0, 1), "m1");
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(mess(1, 0, 0), "");  // closed with its zone
  // A stale zone is refused; the slot reopens in a live one.
  EXPECT_EQ(open_mess(z, 1, ref), -E_INVALID);
  raz_err();
  ZoneHandle z2 = tmg_new(nullptr, nullptr);
  ASSERT_EQ(open_mess(z2, 1, ref), 0);
  EXPECT_EQ(mess(1, 0, 0), "only");
  EXPECT_EQ(mess(0, 13, 0), "first of 13");
}

TEST_F(MessageFileTest, InstalledFrenchFile) {
  tree_.copy_fra();
  ASSERT_EQ(ini_mess(""), 0);
  EXPECT_STREQ(mess_lang(), "FRA");
  const char* months[] = {"janvier", "f\xC3\xA9vrier", "mars", "avril", "mai", "juin",
                          "juillet", "ao\xC3\xBBt", "septembre", "octobre", "novembre",
                          "d\303\251cembre"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(mess(0, 0, m), months[m - 1]) << m;
  const char* days[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(mess(0, 1, d), days[d - 1]) << d;
  EXPECT_EQ(mess(0, 13, E_NOMEM), "M\xC3\xA9moire insuffisante");
  EXPECT_EQ(mess(0, 13, E_SYSTEM), "Erreur syst\xC3\xA8me ");  // the code follows
  // The lines that other parts of the system name.
  struct Line { int chapter, number; } named[] = {
      {3, 12}, {6, 44}, {6, 48}, {14, 2}, {14, 3}, {14, 4}, {14, 6}, {14, 8}, {14, 9},
      {14, 34}, {14, 35}, {21, 3}, {21, 4}, {21, 18}, {21, 42}, {21, 48}, {21, 49},
      {21, 50}, {21, 52}, {13, 2},
  };
  for (const auto& k : named) EXPECT_NE(mess(0, k.chapter, k.number), "") << k.chapter << "/" << k.number;
  EXPECT_EQ(mess(0, 21, 53), "");
  EXPECT_EQ(mess(0, 22, 0), "");  // chapters 0 to 21
}

}  // namespace
}  // namespace tmr
