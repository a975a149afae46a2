// text_builtins_test.cpp - graph$, tab$ and xcrypt through the evaluator.
#include <gtest/gtest.h>

#include "core/text/text.h"
#include "lang/builtins/builtin_frame_testkit.h"
#include "ui/text_builtins/text_builtins.h"

namespace tmr {
namespace {

class TextBuiltins : public BuiltinTest {
 protected:
  void SetUp() override {
    BuiltinTest::SetUp();
    // Registers the room's built-ins in the test's table; a non-zero result stops the test before
    // any expression is evaluated.
    ASSERT_EQ(ui_nodes(&table_), 0);
  }
};

TEST_F(TextBuiltins, Table) {
  struct Case {
    const char* expr;
    std::string want;
  } const cases[] = {
      {"graph$(0)", "t:\uFF95"},
      {"graph$(3, 10)", "t:\uFF9F\uFF9F\uFF9F"},
      {"graph$(0, 1)", "t:"},
      {"graph$(11)", "E50 graph$"},
      {"graph$(256, 1)", "E50 graph$"},
      {"graph$(-1, 1)", "E50 graph$"},
      {"tab$", "t:\t"},
      {"tab$(0)", "t:\x0b\x06"},
      {"tab$(2)", "t:\x0b\x06\t\t"},
      {"tab$(-1)", "E50 tab$"},
      {"xcrypt(12)", "E10 xcrypt"},
  };
  // value gives a text result as "t:" plus the text and an error as "E", its number and the
  // function name; the expression is added to any failure message.
  for (const Case& c : cases) EXPECT_EQ(value(c.expr), c.want) << c.expr;
}

TEST_F(TextBuiltins, XcryptReadsBackWithTheKeyPhrase) {
  // The empty text covers the zero-length path through xcrypt_f.
  for (const char* clear : {"", "secret", "mot de passe 123"}) {
    std::string r = value(std::string("xcrypt(\"") + clear + "\")");
    // rfind at position 0 checks the prefix, and the offset 8 below skips "t:CRYPT:", so only the
    // scrambled part reaches pwdecode.
    ASSERT_EQ(r.rfind("t:CRYPT:", 0), 0u) << r;
    char back[kPwSize];
    EXPECT_EQ(pwdecode(r.c_str() + 8, nullptr, back), 0) << clear;
    EXPECT_STREQ(back, clear);
  }
}

}  // namespace
}  // namespace tmr
