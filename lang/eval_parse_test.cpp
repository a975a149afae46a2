// eval_parse_test.cpp - expression texts compiled by the expression parser
// and evaluated by the evaluator (with calchk, as statements do): the two
// agree on node shapes, grouping, constants and the operators' rules.
#include <gtest/gtest.h>

#include "lang/eval_test_fixture.h"
#include "lang/expr_parser.h"

namespace tmr {
namespace {

class EvalParseTest : public EvalFixture {
 protected:
  CodeUnit cu{};

  void SetUp() override {
    EvalFixture::SetUp();
    ASSERT_EQ(0, ini_cmp(&cu, 0));
  }
  void TearDown() override {
    if (cu.zone != 0) tmg_free(cu.zone);
    EvalFixture::TearDown();
  }

  // Compiles "@" text and evaluates it; a parse failure shows as "parse".
  std::string eval_text(const char* text) {
    raz_cmp(&cu);
    std::string source = std::string("@") + text;
    int root = cmp_str(&cu, source.c_str());
    if (root <= 0) return "parse " + std::to_string(root);
    raz_err();
    TypedValue v{};
    int r = calchk(&v, &cu, root);
    std::string s = r < 0 ? show_error(r) : show(v);
    tmp_free(&v);
    return s;
  }
};

TEST_F(EvalParseTest, TextsEvaluate) {
  struct Case {
    const char* text;
    const char* want;
  };
  static const Case cases[] = {
      // grouping
      {"1+2*3", "i:7"},
      {"(1+2)*3", "i:9"},
      {"2^3^2", "i:64"},
      {"-2^2", "i:-4"},
      {"10-4-3", "i:3"},
      {"1 - (-2)", "i:3"},
      {"1|0&0", "i:1"},
      {"2*3 = 6 & 1", "i:1"},
      {"1 < 2 < 3", "i:1"},
      // integers, decimals and their promotions
      {"7/2", "d:3.5"},
      {"8/2", "i:4"},
      {"7/0", "E53"},
      {"2147483646+1", "i:2147483647"},
      {"2147483646+2", "E13"},
      {"2147483646-(-2)", "d:2147483648"},
      {"-2147483646-2", "i:-2147483648"},
      {"-(-2147483646-2)", "d:2147483648"},
      {"2147483647+1", "d:2147483648"},  // 2147483647 is read as a decimal
      {"65536*65536", "d:4294967296"},
      {"46340*46340", "i:2147395600"},
      {"2147483648", "d:2147483648"},
      {"1.5+1", "d:2.5"},
      {".5*4", "d:2"},
      {"1e80*1", "E13"},
      {"1e-81*1", "d:1e-81"},
      {"1e-83*1", "i:0"},
      // power
      {"2^10", "i:1024"},
      {"2^40", "d:1099511627776"},
      {"2^(0-1)", "d:0.5"},
      {"4^0.5", "f:2"},
      {"0^0", "E50 0^0"},
      {"0^(0-1)", "E53 0^-n"},
      {"0^2", "i:0"},
      // texts and dates
      {"'ab'+\"cd\"", "t:abcd"},
      {"'ab  '-'  cd'", "t:ab cd"},
      {"'ab'*2", "E10"},
      {"[2024/1/31]+1", "D:2024/2/1"},
      {"1+[2024/1/31]", "D:2024/2/1"},
      {"[2024/3/1]-[2024/2/28]", "i:2"},
      {"[2024/1/31]+'x'", "t:20240131x"},
      {"[0/0/0]-1", "E56"},
      {"[9999/12/31]+1", "E56"},
      // comparisons
      {"1<2", "i:1"},
      {"1 < = 2", "i:1"},
      {"2 >= 3", "i:0"},
      {"1 <> 2", "i:1"},
      {"2 = 2.0", "i:1"},
      {"'abc'<'abd'", "i:1"},
      {"'ab'='ab'", "i:1"},
      {"[2024/1/31] > [2023/12/31]", "i:1"},
      {"'1'=1", "E10"},
      // logical operators, words and signs
      {"!0", "i:1"},
      {"not 5", "i:0"},
      {"1 and 0", "i:0"},
      {"0 or 3", "i:1"},
      {"1 xor 1", "i:0"},
      {"1 | 1/0", "i:1"},
      {"0 & 1/0", "i:0"},
      {"1 ? 1/0", "E53"},
      {"'x' | 1", "E10"},
      // a function without evaluator
      {"entete(1, 2)", "E4 69"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, eval_text(c.text)) << c.text;
}

}  // namespace
}  // namespace tmr
