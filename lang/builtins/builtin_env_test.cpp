// builtin_env_test.cpp - the error, message, evaluation and environment
// built-ins over texts compiled by the parser and run by the evaluator.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/values/values.h"
#include "core/files/files.h"
#include "core/files/message_file_testkit.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_env.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

std::string env_show(const TypedValue& v) { return testkit::value_text(v); }

class EnvTest : public VarTest {
 protected:
  void SetUp() override {
    VarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(ini_cmp(&cu_, 0), 0);
    VarDesc* a = int_array(v_, "A", 3, 1);
    ASSERT_EQ(put_int(a, {1}, 7), 0);
    int32_t three = 3;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, "T", VT_TEXT16, 20, &three, &one, 1, nullptr), 0);
    VarDesc* t;
    ASSERT_EQ(fnd_var(v_, "T", &t), 1);
    const char* texts[] = {"2", "*", "A(1)"};
    for (int16_t i = 1; i <= 3; ++i) {
      TypedValue v{};
      ASSERT_EQ(val_text(&v, 10), 0);
      ASSERT_EQ(wst_seta(v.text, texts[i - 1], 0), 0);
      v.type = VT_LONGTEXT;
      ASSERT_EQ(st_var(t, &i, 1, &v), 0);
      tmp_free(&v);
    }
  }
  void TearDown() override {
    if (cu_.zone != 0) tmg_free(cu_.zone);
    VarTest::TearDown();
  }

  // The value, or "E5 mess"; with `fresh` the error state is cleared first.
  std::string eval(const std::string& text, bool fresh = true) {
    raz_cmp(&cu_);
    int root = cmp_str(&cu_, ("@" + text).c_str());
    if (root <= 0) return "parse " + std::to_string(-root);
    if (fresh) raz_err();
    TypedValue v{};
    int r = calcul(&v, &cu_, root);
    std::string s = r < 0 ? "E" + std::to_string(-r) + (err_name()[0] ? std::string(" ") + err_name() : "")
                          : env_show(v);
    tmp_free(&v);
    return s;
  }

  CodeUnit cu_{};
};

struct EnvCase {
  const char* text;
  const char* want;
};

const EnvCase kEnvCases[] = {
    // parse: 0 with errn the root's code, or the error number with no error
    {"parse('1+')", "i:5"},
    {"parse('A+1')", "i:0"},
    {"parse('')", "i:5"},
    {"parse(3)", "E10 evalue"},
    {"evalue('2*3')", "i:6"},
    {"evalue('A(1) + 1')", "i:8"},
    {"evalue(T(1..3))", "i:14"},  // the elements' texts joined: 2*A(1)
    {"evalue('1+')", "E5"},
    {"evalue('ZZ')", "E6 ZZ"},
    {"evalue(3)", "E10 evalue"},
    // messages: ranges and argument counts (no message file is open)
    {"errmes$(-1)", "E50 errmes$"},
    {"errmes$(20)", "t:"},
    {"mess(5)", "parse 5"},  // the compiler refuses the count already
    {"mess(3, 0)", "t:"},
    {"mess(3, -1)", "E50 mess"},
    {"mess(3, 0, -1)", "E50 mess"},
    {"mess(3, 0, 2)", "E4 mess"},
    // environment
    {"getenv$('TMR_ENV_TEST_UNSET')", "t:"},
    {"getenv$('TMR_ENV_TEST_SET')", "t:v1"},
    {"getenv$(1)", "E10 getenv$"},
    {"ver$(1)", "t:"},
    {"ver$(5)", "E50 ver$"},
    {"ver$(-1)", "E50 ver$"},
};

TEST_F(EnvTest, Cases) {
  testkit::EnvGuard set("TMR_ENV_TEST_SET", "v1"), unset("TMR_ENV_TEST_UNSET", nullptr);
  for (const EnvCase& c : kEnvCases) EXPECT_EQ(eval(c.text), c.want) << c.text;
}

// parse leaves errn at the root's code on success and at 0 on failure.
TEST_F(EnvTest, ParseSetsErrn) {
  EXPECT_EQ(eval("parse('A+1')"), "i:0");
  EXPECT_EQ(err_last(), 258);  // the addition's node
  EXPECT_EQ(err_first(), 0);
  EXPECT_EQ(eval("parse('1+')"), "i:5");
  EXPECT_EQ(err_last(), 0);
  EXPECT_EQ(err_first(), 0);
}

// errn and errm read the error state recorded before the expression runs.
TEST_F(EnvTest, ErrorState) {
  raz_err();
  seterr(20, "FICH");
  EXPECT_EQ(eval("errn", false), "i:20");
  EXPECT_EQ(eval("errm", false), "t:FICH");
  raz_err();
  EXPECT_EQ(eval("errn", false), "i:0");
  EXPECT_EQ(eval("errm", false), "t:");
}

TEST_F(EnvTest, Identity) {
  EXPECT_EQ(eval("tmrpid"), "i:" + std::to_string(sys_pid()));
  std::string dir = std::filesystem::current_path().string().substr(0, 255);
  std::string got = eval("dir$");
  EXPECT_EQ(got, "t:" + dir);
  std::string ver = eval("ver$(0)");
  EXPECT_EQ(ver.substr(0, 9), "t:tamrol ");
  EXPECT_EQ(eval("cop$").substr(0, 8), "t:tamrol");
  std::string free = eval("freemem");
  EXPECT_EQ(free.substr(0, 2), "i:");
}

// Messages read from a message file (UTF-8 in the file, UCS-2 in the
// result): chapter 13 for errmes$, any chapter for mess.
TEST_F(EnvTest, MessagesFromTheFile) {
  TempTree tree;
  tree.write("FRA", chapters({{"zero", "un", "deux", "trois"},
                              {"a"},
                              {"b"},
                              {"c"},
                              {"d"},
                              {"e"},
                              {"f"},
                              {"g"},
                              {"h"},
                              {"i"},
                              {"j"},
                              {"k"},
                              {"l"},
                              {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10",
                               "e11", "e12", "e13", "e14", "e15", "e16", "e17", "e18", "e19",
                               "fichier absent \xc3\xa9"}}));
  testkit::EnvGuard root("TMRDIR", tree.root());
  inivol(nullptr);
  tmf_resv("/dev/null");
  ASSERT_EQ(tmf_init(7), 0);
  mess_test_reset();
  ASSERT_EQ(ini_mess("FRA"), 0);
  EXPECT_EQ(eval("mess(3, 0)"), "t:trois");
  EXPECT_EQ(eval("mess(0, 13)"), "t:e0");
  EXPECT_EQ(eval("errmes$(20)"), "t:fichier absent \xc3\xa9");
  EXPECT_EQ(eval("errmes$(99)"), "t:");
  mess_test_reset();
  tmf_init(0);
  root.restore();
  inivol(nullptr);
}

// A name starting with "/" that is neither set nor a registry value.
TEST_F(EnvTest, GetenvOfARegistryPathNotThereIsEmpty) {
  testkit::EnvGuard key("/NO/SUCH/KEY", nullptr);
  EXPECT_EQ(eval("getenv$('/NO/SUCH/KEY')"), "t:");
}

}  // namespace
}  // namespace tmr
