// error_line_test.cpp - the error line (errtxt) and the first error's name
// (errnam), with the texts of a copy of the installed French file.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/files/message_file_testkit.h"

namespace tmr {
namespace {

class ErrorLineTest : public MessageFileTest {
 protected:
  void SetUp() override {
    MessageFileTest::SetUp();
    tree_.copy_fra();
    ASSERT_EQ(ini_mess("FRA"), 0);
    raz_err();
  }
  static std::string line() {
    char out[256];
    errtxt(out);
    return out;
  }
  static std::string name() {
    char out[256];
    errnam(out);
    return out;
  }
};

const std::string kSystem = "Erreur syst\xC3\xA8me ";

TEST_F(ErrorLineTest, EmptyStateGivesEmptyLine) {
  EXPECT_EQ(line(), "");
  EXPECT_EQ(name(), "");
}

TEST_F(ErrorLineTest, FirstErrorAndItsName) {
  seterr(E_NOMEM, "");
  seterr(E_NOTFOUND, "abc");
  EXPECT_EQ(line(), "M\xC3\xA9moire insuffisante");
  EXPECT_EQ(name(), "");
  raz_err();
  seterr(E_NOTFOUND, "abc");
  errsys(EACCES);
  EXPECT_EQ(err_last(), E_ACCESS);
  EXPECT_EQ(line(), "abc : Fichier ou objet inexistant");
  EXPECT_EQ(name(), "abc");
}

TEST_F(ErrorLineTest, SystemCodeAfterErrors25And23) {
  errsys(5);  // saves the code, records 25 as the last error only
  seterr(E_SYSTEM, "");
  EXPECT_EQ(line(), kSystem + "(  5 )");
  raz_err();
  errsys(EMFILE);
  seterr(E_SYSCODE, "open");
  EXPECT_EQ(line(), "open : " + kSystem + "( 24 )");
  raz_err();
  seterr(E_NOMEM, "x");  // other numbers show no code
  EXPECT_EQ(line(), "x : M\xC3\xA9moire insuffisante");
}

TEST_F(ErrorLineTest, LineStaysWithin255Characters) {
  errsys(5);
  // Name length -> the line: the code only on a line shorter than 249
  // characters, everything cut at 255.
  struct Case { int name_len; std::string tail; } cases[] = {
      {229, kSystem + "(  5 )"},                     // 248 before the code
      {230, kSystem},                                // 249: no code
      {236, kSystem},                                // 255 exactly
      {241, kSystem.substr(0, 11)},                  // the text cut
      {255, ""},                                     // the name alone
  };
  for (const auto& k : cases) {
    raz_err();
    std::string n(k.name_len, 'n');
    seterr(E_SYSTEM, n.c_str());
    std::string want = n + " : " + k.tail;
    if (want.size() > 255) want.resize(255);
    EXPECT_EQ(line(), want) << k.name_len;
  }
  raz_err();
  errsys(-2147483647 - 1);
  std::string n(200, 'n');
  seterr(E_SYSTEM, n.c_str());
  std::string want = n + " : " + kSystem + "( -2147483648 )";
  EXPECT_EQ(line(), want.substr(0, 255));
}

TEST_F(ErrorLineTest, Ucs2NameInUtf8) {
  seterrw(E_NOTFOUND, u"\u00E9t\u00E9 \u20AC");
  EXPECT_EQ(line(), "Fichier ou objet inexistant : \n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(name(), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  raz_err();
  // A long name: the UTF-8 form stops on a whole character within 255.
  std::u16string w(200, u'\u20AC');
  seterrw(E_NOTFOUND, w.c_str());
  std::string l = line();
  EXPECT_LE(l.size(), 255u);
  EXPECT_EQ((l.size() - std::string("Fichier ou objet inexistant : \n").size()) % 3, 0u);
  EXPECT_EQ(name().size(), 255u);
}

TEST_F(ErrorLineTest, WithoutMessageFileOnlyTheName) {
  ASSERT_LT(ini_mess("NONE"), 0);
  raz_err();
  seterr(E_NOTFOUND, "abc");
  EXPECT_EQ(line(), "abc : ");
}

}  // namespace
}  // namespace tmr
