// message_file_startup_test.cpp - language codes, the maximum-length prefix
// and the start-up lookup (err_mess) on fixture files and on a copy of the
// installed French file.
#include <climits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/files/message_file_line.h"
#include "core/files/message_file_testkit.h"

namespace tmr {
namespace {

TEST(MessageLine, LanguageCodes) {
  struct Case { const char* code; bool ok; } cases[] = {
      {"FRA", true}, {"en_GB", true}, {"A1234567", true}, {"x", true},
      {"", false}, {"ABCDEFGHI", false}, {"../FRA", false}, {"..", false},
      {"lan/FRA", false}, {"FR A", false}, {"FR\xC9", false}, {"FRA\n", false},
  };
  for (const auto& k : cases) EXPECT_EQ(mess_lang_ok(k.code), k.ok) << k.code;
  EXPECT_FALSE(mess_lang_ok(nullptr));
}

TEST(MessageLine, MaximumLengthPrefix) {
  const std::string long_text(300, 'x');
  struct Case { std::string line; std::string text; } cases[] = {
      {"40\t" + long_text, std::string(40, 'x')},
      {"0\t" + long_text, std::string(255, 'x')},
      {"\t" + long_text, std::string(255, 'x')},       // no digits: 255
      {"3\tabcdef", "abc"},
      {"12 abc", "12 abc"},                           // digits and a blank
      {"12", "12"},
      {"99999999999999999999\tabc", "abc"},           // no overflow
      {"plain", "plain"},
      {long_text, std::string(255, 'x')},
      {"", ""},
  };
  for (const auto& k : cases) {
    char out[256];
    EXPECT_EQ(std::string(mess_text(out, k.line.c_str())), k.text) << k.line.substr(0, 30);
  }
}

class ErrMessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raz_err();
    // Chapters 0..12 empty; 13 and 14 with a few lines.
    std::string head;
    for (int c = 0; c < 13; ++c) head += "\f\n";
    tree_.write("TST", head + "zero\none\n40\tprefix kept\n\f\ns0\ns1\ns2 last");
  }
  std::string ask(int number, const char* lang = "TST") {
    char out[256];
    return err_mess(out, number, lang, tree_.root().c_str());
  }
  TempTree tree_;
};

TEST_F(ErrMessTest, Lookups) {
  struct Case { int number; std::string answer; } cases[] = {
      {0, "zero!"},
      {1, "one!"},
      {2, "40\tprefix kept!"},  // the start-up lookup keeps the prefix
      {3, "Err. No 3"},          // the chapter has 3 lines
      {-1, "s1!"},
      {-2, "s2 last!"},          // last line without line feed
      {-3, "Err. No -3"},
      {INT_MIN, "Err. No -2147483648"},
  };
  for (const auto& k : cases) EXPECT_EQ(ask(k.number), k.answer) << k.number;
  EXPECT_EQ(err_last(), 0);
}

TEST_F(ErrMessTest, MissingFileOrChapter) {
  EXPECT_EQ(ask(31, "NONE"), "Err. No 31");
  tree_.write("SHORT", "a\n\f\nb\n");  // ends before chapter 13
  EXPECT_EQ(ask(0, "SHORT"), "Err. No 0");
  char out[256];
  EXPECT_STREQ(err_mess(out, 31, "TST", "/nonexistent/dir"), "Err. No 31");
  EXPECT_EQ(err_last(), 0);
}

TEST_F(ErrMessTest, LanguageCodeFromOutsideIsChecked) {
  // "../lan/TST" would reach the fixture file: the code must not get there.
  const char* bad[] = {"../lan/TST", "..", "/etc/passwd", "lan/TST", "TOOLONGCODE"};
  for (const char* code : bad) {
    raz_err();
    EXPECT_EQ(ask(1, code), "Err. No 1") << code;
    EXPECT_EQ(err_last(), E_BOUNDS) << code;
    EXPECT_STREQ(err_name(), "err_mess") << code;
  }
}

TEST(ErrMessInstalled, FrenchFile) {
  TempTree tree;
  tree.copy_fra();
  char out[256];
  EXPECT_STREQ(err_mess(out, 31, "", tree.root().c_str()), "M\xC3\xA9moire insuffisante!");
  EXPECT_STREQ(err_mess(out, 20, "FRA", tree.root().c_str()), "Fichier ou objet inexistant!");
  EXPECT_STREQ(err_mess(out, -3, "FRA", tree.root().c_str()), "Interruption!");
  // Every error number the programs raise has a text of its own: each
  // number the error list names (read from its header, so that a number
  // added there without a text fails here), the SQL servers' database
  // errors (75, 106) among them.
  std::ifstream in(std::filesystem::path(TMR_INSTALL_TREE).parent_path() / "core" / "err" /
                   "error_numbers.h");
  ASSERT_TRUE(in.good());
  const std::regex entry(R"(^\s*(E_[A-Z0-9_]+)\s*=\s*([0-9]+),)");
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    ++seen;
    int n = std::stoi(m[2]);
    std::string text = err_mess(out, n, "FRA", tree.root().c_str());
    EXPECT_NE(text.rfind("Err. No", 0), 0u) << m[1] << " " << n;
    EXPECT_NE(text, "Erreur non r\303\251pertori\303\251e!") << m[1] << " " << n;
    EXPECT_NE(text, "!") << m[1] << " " << n;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace tmr
