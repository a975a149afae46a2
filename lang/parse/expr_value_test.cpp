// expr_value_test.cpp - texts compiled by the parser and run by the
// evaluator: every operator, the grouping, the type promotions and the
// error numbers, end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// "i:5", "d:3.5", "r:2", "t:ab", "D:20250101".
std::string show(const TypedValue& v) { return testkit::value_text(v); }

// "E13", or "E50 0^0" with the first error's name.
std::string show_error(int r) {
  std::string s = "E" + std::to_string(-r);
  if (err_name()[0] != '\0') s += std::string(" ") + err_name();
  return s;
}

class ValueTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    node_fill_std(&table_);
    saved_ = node_use(&table_);
  }
  void TearDown() override {
    node_use(saved_);
    ParserTest::TearDown();
  }

  // The value of an expression text ("@" added), shown as the evaluator's
  // tests show values ("i:5", "d:3.5", "t:ab", "D:20250101", "E13").
  std::string value(const std::string& text, int (*eval)(TypedValue*, CodeUnit*, int) = calcul) {
    if (u_.zone == 0 || tmg_index(u_.zone) == 0) {
      EXPECT_EQ(ini_cmp(&u_, 0), 0);
    }
    raz_cmp(&u_);
    raz_err();
    int root = cmp_str(&u_, ("@" + text).c_str());
    if (root < 0) return "parse error " + std::to_string(-root);
    TypedValue v{};
    int r = eval(&v, &u_, root);
    std::string s = r < 0 ? show_error(r) : show(v);
    tmp_free(&v);
    return s;
  }

  NodeTable table_{};
  NodeTable* saved_ = nullptr;
};

struct ValueCase {
  const char* text;
  const char* value;
};

const ValueCase kValues[] = {
    // integers, and where they leave 32 bits
    {"1+2", "i:3"},
    {"7-10", "i:-3"},
    {"6*7", "i:42"},
    {"8/2", "i:4"},
    {"7/2", "d:3.5"},
    {"7/0", "E53"},
    {"2147483646+1", "i:2147483647"},
    {"2147483646+2", "E13"},  // a sum beyond 32 bits fails
    {"0-2147483646-2", "i:-2147483648"},
    {"46340*46340", "i:2147395600"},
    {"65536*65536", "d:4294967296"},
    {"-2147483646-10", "d:-2147483656"},
    // decimals and the promotion of integers
    {"1.5+1", "d:2.5"},
    {"1-0.25", "d:0.75"},
    {"0.1*3", "d:0.3"},
    {"1.5/0", "E53"},
    {"2147483647+1", "d:2147483648"},  // the literal is a decimal
    {"1/4", "d:0.25"},
    // grouping as the grammar builds it
    {"2+3*4", "i:14"},
    {"(2+3)*4", "i:20"},
    {"10-4-3", "i:3"},
    {"2^3^2", "i:64"},
    {"-2^2", "i:-4"},
    {"2+3*4^2", "i:50"},
    {"1 - (-2)", "i:3"},
    {"+5", "i:5"},
    // power
    {"2^10", "i:1024"},
    {"2^^10", "i:1024"},
    {"2^40", "d:1099511627776"},
    {"2^-1", "d:0.5"},
    {"4^0.5", "r:2"},
    {"0^2", "i:0"},
    {"0^0", "E50 0^0"},
    {"0^-1", "E53 0^-n"},
    {"'a'^2", "E10"},
    // texts
    {"'ab'+'cd'", "t:abcd"},
    {"'ab  '-'  cd'", "t:ab cd"},
    {"''-'x'", "t: x"},
    {"'ab'*2", "E10"},
    {"-'a'", "E10"},
    // dates
    {"[2024/12/31]+1", "D:20250101"},
    {"1+[2024/12/31]", "D:20250101"},
    {"[2025/1/1]-[2024/12/31]", "i:1"},
    {"[2024/12/31]-[2025/1/1]", "i:-1"},
    {"[2024/3/1]-1.7", "D:20240229"},
    {"[2024/1/31]+'x'", "t:20240131x"},
    {"[0/0/0]+'x'", "t:00000000x"},
    {"[9999/12/31]+1", "E56"},
    {"[0/0/0]-1", "E56"},
    {"[2024/1/1]+[2024/1/1]", "E10"},
    {"1-[2024/1/1]", "E10"},
    {"[2024/1/1]*2", "E10"},
    // comparisons
    {"1<2", "i:1"},
    {"2<1", "i:0"},
    {"2<=2", "i:1"},
    {"2< =1", "i:0"},
    {"3>2", "i:1"},
    {"2>=3", "i:0"},
    {"2=2", "i:1"},
    {"2<>2", "i:0"},
    {"1=1.0", "i:1"},
    {"1.5>1", "i:1"},
    {"'a'<'b'", "i:1"},
    {"'b'='b'", "i:1"},
    {"[2024/1/1]>[2023/12/31]", "i:1"},
    {"'a'=1", "E10"},
    {"1<2<3", "i:1"},  // (1<2)<3
    {"3>2>1", "i:0"},  // (3>2)>1 is 1>1
    // logic: or and and stop early, xor does not
    {"1|0", "i:1"},
    {"0|0", "i:0"},
    {"0 or 2.5", "i:1"},
    {"1&0", "i:0"},
    {"2 and 3", "i:1"},
    {"1?0", "i:1"},
    {"1 xor 1", "i:0"},
    {"!0", "i:1"},
    {"not 2.5", "i:0"},
    {"!'a'", "E10"},
    {"1 | 'x'", "i:1"},
    {"0 & 'x'", "i:0"},
    {"1 ? 'x'", "E10"},
    {"0 | 'x'", "E10"},
    {"!1 & 0 | 1", "i:1"},
    {"1 | 0 & 0", "i:1"},
    // negation
    {"-1.5", "d:-1.5"},
    {"-(2-5)", "i:3"},
};

TEST_F(ValueTest, TextsEvaluated) {
  for (const ValueCase& c : kValues) EXPECT_EQ(value(c.text), c.value) << c.text;
}

// calchk adds the range check of the language's numbers.
TEST_F(ValueTest, RangeCheckedEvaluation) {
  EXPECT_EQ(value("1e79*9", calchk), "d:9e79");
  EXPECT_EQ(value("1e79*10", calchk), "E13");
  EXPECT_EQ(value("1e79*10"), "d:1e80");
  EXPECT_EQ(value("1e-83", calchk), "i:0");
}

}  // namespace
}  // namespace tmr
