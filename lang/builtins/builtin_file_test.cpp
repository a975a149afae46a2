// builtin_file_test.cpp - the file, archive and session built-ins over
// texts compiled by the parser and run by the evaluator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_file.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Fixture for the file, archive and session built-ins: each test gets a fresh compile context and
// a temporary folder holding five.txt.
class FileBiTest : public VarTest {
 protected:
  void SetUp() override {
    VarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(ini_cmp(&cu_, 0), 0);
    ASSERT_TRUE(tmp_.ok());
    // Five bytes, the size the first case expects from filinfo code 7.
    std::ofstream(dir_ / "five.txt") << "12345";
    tmf_resv("/dev/null");
    ASSERT_EQ(tmf_init(7), 0);
  }
  void TearDown() override {
    // Frees the unit's zone only when ini_cmp made one.
    if (cu_.zone != 0) tmg_free(cu_.zone);
    tmf_init(0);
    VarTest::TearDown();
  }

  std::string eval(const std::string& text) {
    raz_cmp(&cu_);
    int root = cmp_str(&cu_, ("@" + text).c_str());
    // A failed parse gives a non-positive root; its negation is shown as "parse N".
    if (root <= 0) return "parse " + std::to_string(-root);
    raz_err();
    TypedValue v{};
    int r = calcul(&v, &cu_, root);
    std::string s;
    if (r < 0) {
      // An error shows as "E" and its number, then the first error's name when one was recorded,
      // for example "E50 filpath".
      s = "E" + std::to_string(-r) + (err_name()[0] ? std::string(" ") + err_name() : "");
    } else if (v.type == VT_INT) {
      s = "i:" + std::to_string(v.integer);
    } else if (v.type == VT_LONGTEXT) {
      s = "t:";
      // Narrows each UTF-16 unit to one char, so expected texts must be ASCII.
      for (const char16_t* p = v.text ? wst_buf(v.text) : u""; *p != 0; ++p) s += static_cast<char>(*p);
    } else {
      s = "type " + std::to_string(v.type);
    }
    tmp_free(&v);
    // A success that still leaves a recorded error gets a suffix, so a built-in that does not
    // clear the errors of its search fails its case.
    if (r >= 0 && err_first() != 0) s += " (error " + std::to_string(err_first()) + " left)";
    return s;
  }

  CodeUnit cu_{};
  testkit::TempDir tmp_{"tmr_bifile_"};
  std::filesystem::path dir_ = tmp_.path();
};

TEST_F(FileBiTest, Cases) {
  std::string five = (dir_ / "five.txt").string();
  std::string missing = (dir_ / "none.txt").string();
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"filinfo('" + five + "', 7)", "i:5"},
      {"filinfo('" + missing + "', 7)", "i:-20"},
      {"filinfo('" + five + "', 11)", "E50 " + five},
      {"filinfo('" + five + "', -1)", "E50 " + five},
      {"filinfo(3, 0)", "E10 filinfo"},
      {"filpath('" + dir_.string() + "', 'five', 'txt', 0)", "E50 filpath"},
      {"filpath('" + dir_.string() + "', 'five', 'txt', 9)", "E50 filpath"},
      {"filpath('a', 2, 'txt')", "E10 filpath"},
      {"filexist('', 'X', '')", "i:0"},
      {"filexist(1, 'X', 'A')", "E10 filexist"},
      {"atxinfo('', 'X', 'A', 21)", "E50 A"},
      {"atxinfo('', 'X', 'A', -1)", "E50 A"},
      {"atxinfo(1, 'X', 'A', 3)", "E10 atxinfo"},
      {"tmrmac(9)", "E50 tmrmac"},
      {"tmrmac(-3)", "E50 tmrmac"},
      {"tmruid(0)", "E50 tmruid"},
      {"tmruid(3)", "E50 tmruid"},
      {"tmrtcp", "i:1801"},
  };
  // Sets the service to "1801" for the tmrtcp case and restores "tamrol" after the loop.
  set_svc("1801");
  for (const auto& c : cases) EXPECT_EQ(eval(c.text), c.want) << c.text;
  set_svc("tamrol");
}

// filpath with -1 (no folder) gives the file's own path; filcom of a file
// without header is the empty text, without error.
TEST_F(FileBiTest, PathAndTitle) {
  std::string d = dir_.string();
  EXPECT_EQ(eval("filpath('" + d + "', 'five', 'txt', -1)"), "t:" + d + "/five.txt");
  // Without the fourth argument filpath gives the same path as with -1.
  EXPECT_EQ(eval("filpath('" + d + "', 'five', 'txt')"), "t:" + d + "/five.txt");
  EXPECT_EQ(eval("filcom('" + d + "', 'five', 'txt')"), "t:");
  // Only "E20" is compared, so whatever name the error records does not matter.
  EXPECT_EQ(eval("filcom('" + d + "', 'none', 'txt')").substr(0, 3), "E20");
}

}  // namespace
}  // namespace tmr
