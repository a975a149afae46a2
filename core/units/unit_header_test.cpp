// unit_header_test.cpp - reading the header line of compiled files and
// sources. The file bytes are written out by hand from the layout.
#include "core/units/unit_header.h"

#include <string>

#include <gtest/gtest.h>

#include "core/units/unit_file_testkit.h"

namespace tmr {
namespace {

using UnitHeaderTest = UnitFileTest;

const std::string kTrailer11 = std::string("\0\0\0\0\0\x0b\0\x01", 8);

TEST_F(UnitHeaderTest, CompiledProcessHeader) {
  int slot = open("p", "#<TmrtL>@(#)1.2.3.4 Title\n" + kTrailer11 + "Z");
  ASSERT_GT(slot, 0);
  UnitHeader h;
  ASSERT_EQ(rd_hdr(slot, &h), 1);
  EXPECT_EQ(h.type, 't');
  EXPECT_EQ(h.subtype, 'L');
  EXPECT_EQ(h.version[0], 1);
  EXPECT_EQ(h.version[1], 2);
  EXPECT_EQ(h.version[2], 3);
  EXPECT_EQ(h.version[3], 4);
  EXPECT_EQ(h.format, 11);
  EXPECT_EQ(h.entry, 1);
  EXPECT_STREQ(h.title, "Title");
  EXPECT_STREQ(h.text, "");
  char c = 0;
  EXPECT_EQ(tmf_getc(slot, &c), 1);  // the byte after the trailer
  EXPECT_EQ(c, 'Z');
}

TEST_F(UnitHeaderTest, Forms) {
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    char type, subtype;
    int v0, v1, format, entry;
    const char* text;
    const char* title;
    char next;  // the byte read after the header (0: end of file)
  };
  const Case cases[] = {
      {"no header", "xyz", 0, '?', 'L', -1, 0, 0, 0, "", "", 'x'},
      {"unexpanded version",
       "#<TmrtL>@(#)%I% Some title\n" + std::string("AB\0\0\0\x0b\x01\x02", 8), 1,
       't', 'L', -1, 0, 11, 0x0102, "AB", "Some title", 0},
      {"text after blanks", "#<TmrvL>@(#)2.0.0.1 S\n" + std::string("  CD\0\x0b\0\0", 8),
       1, 'v', 'L', 2, 0, 11, 0, "CD", "S", 0},
      {"blanks before < and after >",
       "#  <TmrtK>  @(#)  5.6.7.8   T\n" + kTrailer11, 1, 't', 'K', 5, 6, 11, 1, "",
       "T", 0},
      {"process source", "#<TmrTL>@(#)1.2.0.3 Src\nrest", 1, 'T', 'L', 1, 2, 1, 0,
       "", "Src", 'r'},
      {"screen source, two lines", "#<TmrVL>@(#)1.0.0.0 Scr\n#  ABCDEF\nx", 2, 'V',
       'L', 1, 0, 1, 0, "ABCD", "Scr", 'x'},
      {"screen source, one line", "#<TmrVL>@(#)1.0.0.0 Scr\nx", 1, 'V', 'L', 1, 0,
       1, 0, "", "Scr", 'x'},
      {"no trailer at all", "#<TmrtL>@(#)1.2.3.4 T\n", 1, 't', 'L', 1, 2, 0, 0, "",
       "T", 0},
      {"% keyword for the marker", "#<TmrfL> %Z% 3.1.0.0 Desc\n" + kTrailer11, 1,
       'f', 'L', 3, 1, 11, 1, "", "Desc", 0},
  };
  for (const Case& c : cases) {
    int slot = open("h", c.bytes);
    ASSERT_GT(slot, 0) << c.what;
    UnitHeader h;
    EXPECT_EQ(rd_hdr(slot, &h), c.result) << c.what;
    EXPECT_EQ(h.type, c.type) << c.what;
    EXPECT_EQ(h.subtype, c.subtype) << c.what;
    EXPECT_EQ(h.version[0], c.v0) << c.what;
    EXPECT_EQ(h.version[1], c.v1) << c.what;
    EXPECT_EQ(h.format, c.format) << c.what;
    EXPECT_EQ(h.entry, c.entry) << c.what;
    EXPECT_STREQ(h.text, c.text) << c.what;
    EXPECT_STREQ(h.title, c.title) << c.what;
    char next = 0;
    EXPECT_EQ(tmf_getc(slot, &next), c.next ? 1 : 0) << c.what;
    EXPECT_EQ(next, c.next) << c.what;
    EXPECT_EQ(tmf_close(slot), 0);
  }
}

TEST_F(UnitHeaderTest, LongLineKeepsItsFirst255Characters) {
  // A long title makes the line pass 255 characters: the rest of the line
  // is skipped and the trailer read after its line feed.
  const std::string start = "<TmrtL>@(#)1.2.3.4 ";
  int slot = open("l", "#" + start + std::string(300, 'x') + "\n" + kTrailer11);
  ASSERT_GT(slot, 0);
  UnitHeader h;
  ASSERT_EQ(rd_hdr(slot, &h), 1);
  EXPECT_EQ(std::string(h.title), std::string(255 - start.size(), 'x'));
  EXPECT_EQ(h.format, 11);
  EXPECT_EQ(h.entry, 1);
}

TEST_F(UnitHeaderTest, DamagedHeadersAreFormatErrors) {
  const std::string cases[] = {
      "",                                           // empty file
      "#<Tmr>\n",                                   // too short
      "#<TmrtL)@(#)1.2.3.4 T\n" + kTrailer11,       // no ">"
      "#Tmr<tL>@(#)1.2.3.4 T\n" + kTrailer11,       // no "<Tmr"
      "#<TmrtL>@(#)1.2.3.4 T\n" + std::string(3, '\0'),  // short trailer
      "#<TmrtL>@(#)1.2.3.4 T\n" + std::string(7, '\0'),
  };
  for (const std::string& bytes : cases) {
    int slot = open("d", bytes);
    ASSERT_GT(slot, 0);
    UnitHeader h;
    EXPECT_EQ(rd_hdr(slot, &h), -E_FORMAT) << bytes;
    EXPECT_EQ(err_last(), E_FORMAT);
    EXPECT_STREQ(err_name(), tmf_name(slot));
    raz_err();
    EXPECT_EQ(tmf_close(slot), 0);
  }
}

TEST(HeaderLine, ParsesOnlyWhatItIsGiven) {
  UnitHeader h{};
  // The line is cut inside the version ("12.3"): its numbers stop
  // there, and the title is empty.
  const char line[] = "<TmrtL>@(#)12.34 Title";
  ASSERT_EQ(hdr_line(line, 15, &h, "n"), 0);
  EXPECT_EQ(h.version[0], 12);
  EXPECT_EQ(h.version[1], 3);
  EXPECT_STREQ(h.title, "");
  // Past 255 characters nothing counts.
  std::string big = "<TmrtL>@(#)1.2.3.4 " + std::string(400, 'y');
  ASSERT_EQ(hdr_line(big.c_str(), static_cast<int>(big.size()), &h, "n"), 0);
  EXPECT_EQ(std::string(h.title).size(), 255u - 19u);
  // A digit run too long for 16 bits keeps its low bits.
  const char wide[] = "<TmrtL>@(#)65537.0.0.0 T";
  ASSERT_EQ(hdr_line(wide, sizeof wide - 1, &h, "n"), 0);
  EXPECT_EQ(h.version[0], 1);
  EXPECT_EQ(hdr_line("<Tmr", 4, &h, "name"), -E_FORMAT);
  EXPECT_STREQ(err_name(), "name");
  raz_err();
}

}  // namespace
}  // namespace tmr
