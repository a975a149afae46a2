// operator_test.cpp - the operators on every type pair that matters: the
// results and their types, the promotions, and the error numbers.
#include <gtest/gtest.h>

#include "core/text/wstring_pool.h"
#include "core/values/values.h"
#include "lang/eval/eval_testkit.h"
#include "lang/eval/operator.h"

namespace tmr {
namespace {

// One table row: the left operand, the operator's node code, the right operand, and the text that
// run must give for the evaluated tree, either a tagged value such as "i:5" or an error number
// such as "E13".
struct OpCase {
  const char* left;
  int code;
  const char* right;  // null for a unary operator
  const char* want;
};

class OperatorTest : public EvalFixture {
 protected:
  // Builds the left operand before the right one, because a is computed before the binary call,
  // and returns run's text for the new root. A null right side chooses unary, so the same table
  // type serves both kinds of rows.
  std::string eval_case(const OpCase& c) {
    int a = operand(c.left);
    int root = c.right == nullptr ? unary(c.code, a) : binary(c.code, a, operand(c.right));
    return run(root);
  }
  // EXPECT_EQ keeps going after a mismatch, so every row is checked in one run. The message prints
  // left, the numeric code and right so that a failing row can be found.
  void check(const OpCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const OpCase& c = cases[i];
      EXPECT_EQ(c.want, eval_case(c))
          << c.left << " [" << c.code << "] " << (c.right ? c.right : "");
    }
  }
};

// Plus and minus treat the 32-bit edge differently. -2147483647 + -1 is exactly -2147483648 and
// stays an integer, but + -2 is error 13, while 2147483647 - (-1) becomes d:2147483648. Products
// work the same way as minus: 46340*46340 = 2147395600 fits, but 65536*65536 = 4294967296 becomes
// a decimal.
TEST_F(OperatorTest, Arithmetic) {
  static const OpCase cases[] = {
      // + : integers overflow with 13; the other types promote
      {"i2", ND_ADD, "i3", "i:5"},
      {"i2147483647", ND_ADD, "i1", "E13"},
      {"i-2147483647", ND_ADD, "i-2", "E13"},
      {"i-2147483647", ND_ADD, "i-1", "i:-2147483648"},
      {"i1", ND_ADD, "f0.5", "r:1.5"},
      {"i1", ND_ADD, "d0.25", "d:1.25"},
      {"d0.25", ND_ADD, "i-1", "d:-0.75"},
      {"d-2147483648.5", ND_ADD, "i-2147483648", "d:-4294967296.5"},
      {"d1234567890123.25", ND_ADD, "i7", "d:1234567890130.25"},
      {"d1e-30", ND_ADD, "i1", "d:1.000000000000000000000000000001"},
      {"d9e79", ND_ADD, "i2147483647", "d:9e79"},
      {"f0.5", ND_ADD, "d0.25", "r:0.75"},
      {"d1e79", ND_ADD, "d9e79", "d:1e80"},  // decimals are checked by calchk
      {"f5e79", ND_ADD, "f5e79", "E13"},
      {"s'ab'", ND_ADD, "s'cd'", "t:abcd"},
      {"s'x'", ND_ADD, "D2024/1/31", "t:x20240131"},
      {"D2024/1/31", ND_ADD, "s'x'", "t:20240131x"},
      {"D2024/1/31", ND_ADD, "i1", "D:20240201"},
      {"i1", ND_ADD, "D2024/1/31", "D:20240201"},
      {"D2024/1/31", ND_ADD, "D2024/1/31", "E10"},
      {"D9999/12/31", ND_ADD, "i1", "E56"},
      {"s'ab'", ND_ADD, "i1", "E10"},
      {"i1", ND_ADD, "s'ab'", "E10"},
      // - : integers leaving the range become decimals
      {"i5", ND_SUB, "i7", "i:-2"},
      {"i2147483647", ND_SUB, "i-1", "d:2147483648"},
      {"i-2147483647", ND_SUB, "i1", "i:-2147483648"},
      {"i-2147483647", ND_SUB, "i2", "d:-2147483649"},
      {"D2024/3/1", ND_SUB, "D2024/2/28", "i:2"},
      {"D2024/2/28", ND_SUB, "D2024/3/1", "i:-2"},
      {"D2024/3/1", ND_SUB, "d1.7", "D:20240229"},
      {"D0/0/0", ND_SUB, "i1", "E56"},
      {"i1", ND_SUB, "D2024/3/1", "E10"},
      {"s'ab  '", ND_SUB, "s'  cd'", "t:ab cd"},
      {"s''", ND_SUB, "s'x'", "t: x"},
      {"f1", ND_SUB, "d0.25", "r:0.75"},
      {"d0.25", ND_SUB, "i1", "d:-0.75"},
      {"i1", ND_SUB, "d0.25", "d:0.75"},
      {"i-2147483648", ND_SUB, "d0.5", "d:-2147483648.5"},
      {"d0.5", ND_SUB, "i-2147483648", "d:2147483648.5"},
      {"i3", ND_SUB, "d3", "d:0"},
      // * : integer products beyond 32 bits become decimals
      {"i46340", ND_MUL, "i46340", "i:2147395600"},
      {"i65536", ND_MUL, "i65536", "d:4294967296"},
      {"i-65536", ND_MUL, "i32768", "d:-2147483648"},
      {"i-46341", ND_MUL, "i46340", "i:-2147441940"},
      {"f1e79", ND_MUL, "i10", "E13"},
      {"f1e-40", ND_MUL, "f1e-40", "r:0"},
      {"d1.5", ND_MUL, "i2", "d:3"},
      {"D2024/1/31", ND_MUL, "i2", "E10"},
      {"s'a'", ND_MUL, "i2", "E10"},
      // / : even integer quotients stay integers
      {"i8", ND_DIV, "i2", "i:4"},
      {"i7", ND_DIV, "i2", "d:3.5"},
      {"i7", ND_DIV, "i0", "E53"},
      {"f0", ND_DIV, "f0", "E53"},
      {"d1", ND_DIV, "d0", "E53"},
      {"i1", ND_DIV, "f4", "r:0.25"},
      {"i1", ND_DIV, "d8", "d:0.125"},
      {"D2024/1/31", ND_DIV, "i2", "E10"},
  };
  // std::size counts the rows at compile time, so a row can be added without touching this call.
  check(cases, std::size(cases));
}

// A text constant joined to a text: an empty side, a constant whose pool
// offset is bad, and a table that loads the constant with another
// evaluator all give what loading it first would.
TEST_F(OperatorTest, JoiningATextConstant) {
  // Two empty texts join to the empty text, so nothing follows the "t:" tag.
  EXPECT_EQ("t:", run(binary(ND_ADD, text(""), text(""))));
  EXPECT_EQ("t:ab", run(binary(ND_ADD, text("ab"), text(""))));
  // The left operand is itself a join, so the second "cd" is appended to a temporary result rather
  // than to a constant.
  EXPECT_EQ("t:abcdcd", run(binary(ND_ADD, binary(ND_ADD, text("ab"), text("cd")), text("cd"))));
  // The oper is set to u.stu.count + 1, which is outside that pool, so loading this constant must
  // fail with error 26 tagged loadstu and not give a text.
  int bad = text("x");
  gtep(&u, bad)->oper = static_cast<uint16_t>(u.stu.count + 1);
  EXPECT_EQ("E26 loadstu", run(binary(ND_ADD, text("ab"), bad)));
  // 378 still loads texts; 306 now loads from the integer pool.
  int root = binary(ND_ADD, node(378, gtep(&u, text("ab"))->oper), text("cd"));
  EXPECT_EQ("t:abcd", run(root));
  // After code 306 is rebound to loadint, the same tree must give something other than abcd, so
  // the join's result depends on the table's entry for 306.
  ASSERT_EQ(0, node_set(&table, 306, loadint));
  EXPECT_NE("t:abcd", run(root));
}

// NOT gives the integer 1 for any numeric zero and 0 for anything else, even 0.001 or 1e-30. Texts
// and dates give error 10 for both operators, and negating d0 shows d:0, not a negative zero.
TEST_F(OperatorTest, UnaryOperators) {
  static const OpCase cases[] = {
      {"i5", ND_NEG, nullptr, "i:-5"},
      {"d1.5", ND_NEG, nullptr, "d:-1.5"},
      {"d0", ND_NEG, nullptr, "d:0"},
      {"f2.5", ND_NEG, nullptr, "r:-2.5"},
      {"s'a'", ND_NEG, nullptr, "E10"},
      {"D2024/1/31", ND_NEG, nullptr, "E10"},
      {"i0", ND_NOT, nullptr, "i:1"},
      {"i7", ND_NOT, nullptr, "i:0"},
      {"d0", ND_NOT, nullptr, "i:1"},
      {"d0.001", ND_NOT, nullptr, "i:0"},
      {"f0", ND_NOT, nullptr, "i:1"},
      {"f1e-30", ND_NOT, nullptr, "i:0"},
      {"s'0'", ND_NOT, nullptr, "E10"},
      {"D2024/1/31", ND_NOT, nullptr, "E10"},
  };
  check(cases, std::size(cases));
}

// -2147483648 negated has no integer form: it becomes the decimal.
TEST_F(OperatorTest, NegatingTheSmallestInteger) {
  // -2147483647 - 1 stays the integer -2147483648 (see the Arithmetic rows), so NEG receives a
  // true integer operand.
  int smallest = binary(ND_SUB, integer(-2147483647), integer(1));
  // The negation is 2147483648, one past the largest 32-bit integer, so the result has to be the
  // decimal.
  EXPECT_EQ("d:2147483648", run(unary(ND_NEG, smallest)));
}

// Every comparison gives the integer 0 or 1. Texts compare character by character, so "b" > "abc"
// because the first character decides, and "ab" < "abc" because a prefix sorts first.
TEST_F(OperatorTest, Comparisons) {
  static const OpCase cases[] = {
      {"i1", ND_LT, "i2", "i:1"},
      {"i1", ND_LE, "i2", "i:1"},
      {"i1", ND_GT, "i2", "i:0"},
      {"i1", ND_GE, "i2", "i:0"},
      {"i1", ND_EQ, "i2", "i:0"},
      {"i1", ND_NE, "i2", "i:1"},
      {"i2", ND_LT, "i2", "i:0"},
      {"i2", ND_LE, "i2", "i:1"},
      {"i2", ND_GE, "i2", "i:1"},
      {"i2", ND_EQ, "i2", "i:1"},
      {"i2", ND_NE, "i2", "i:0"},
      {"i3", ND_GT, "i2", "i:1"},
      // numbers are promoted
      {"i2", ND_EQ, "d2.00", "i:1"},
      {"d1.5", ND_EQ, "f1.5", "i:1"},
      {"i1", ND_LT, "f1.5", "i:1"},
      {"d-0.01", ND_LT, "i0", "i:1"},
      {"f1", ND_EQ, "f1.0000000000001", "i:1"},  // doubles within 1e-9
      {"f1", ND_LT, "f1.001", "i:1"},
      // texts by character, dates by day number
      {"s'abc'", ND_LT, "s'abd'", "i:1"},
      {"s'ab'", ND_LT, "s'abc'", "i:1"},
      {"s'b'", ND_GT, "s'abc'", "i:1"},
      {"s'ab'", ND_EQ, "s'ab'", "i:1"},
      {"s''", ND_LT, "s'a'", "i:1"},
      {"D2024/1/31", ND_GT, "D2023/12/31", "i:1"},
      {"D2024/1/31", ND_EQ, "D2024/1/31", "i:1"},
      {"D0/0/0", ND_LT, "D1600/1/1", "i:1"},
      // pairs that cannot be compared
      {"s'1'", ND_EQ, "i1", "E10"},
      {"i1", ND_NE, "s'1'", "E10"},
      {"D2024/1/31", ND_EQ, "i5", "E10"},
  };
  check(cases, std::size(cases));
}

// The result is always the integer 0 or 1. OR and AND stop on a decisive left operand, but XOR
// always reads both sides, so 0 XOR '1' fails while 1 OR '1' gives 1.
TEST_F(OperatorTest, Logical) {
  static const OpCase cases[] = {
      {"i0", ND_OR, "i0", "i:0"},
      {"i0", ND_OR, "i5", "i:1"},
      {"i5", ND_OR, "i0", "i:1"},
      {"d0", ND_OR, "f0", "i:0"},
      {"i0", ND_AND, "i5", "i:0"},
      {"i5", ND_AND, "i0", "i:0"},
      {"d2", ND_AND, "f0.5", "i:1"},
      {"i0", ND_XOR, "i0", "i:0"},
      {"i0", ND_XOR, "i5", "i:1"},
      {"d3", ND_XOR, "i0", "i:1"},
      {"f1", ND_XOR, "i5", "i:0"},
      // texts have no truth
      {"s'1'", ND_OR, "i1", "E10"},
      {"i0", ND_OR, "s'1'", "E10"},
      {"i1", ND_OR, "s'1'", "i:1"},  // right operand not reached
      {"i1", ND_AND, "s'1'", "E10"},
      {"i0", ND_AND, "s'1'", "i:0"},  // right operand not reached
      {"i0", ND_XOR, "s'1'", "E10"},
      {"D2024/1/31", ND_XOR, "i1", "E10"},
  };
  check(cases, std::size(cases));
}

// want_count is the expected rise in counted() over one run. Because 7 is true, AND 1 gives 1, XOR
// 1 gives 0 and XOR 0 gives 1, and only OR on 1 and AND on 0 leave the right side unread.
TEST_F(OperatorTest, OrAndSkipTheRightOperandXorDoesNot) {
  struct Case {
    int code;
    int left;
    int want_count;
    const char* want;
  };
  static const Case cases[] = {
      {ND_OR, 1, 0, "i:1"},  {ND_OR, 0, 1, "i:1"},  {ND_AND, 0, 0, "i:0"},
      {ND_AND, 1, 1, "i:1"}, {ND_XOR, 1, 1, "i:0"}, {ND_XOR, 0, 1, "i:1"},
  };
  for (const Case& c : cases) {
    // The count is taken before every run, so only the difference matters and earlier runs in the
    // loop do not affect the check.
    int before = counted();
    std::string got = run(binary(c.code, integer(c.left), counter(7)));
    EXPECT_EQ(c.want, got) << c.code << " " << c.left;
    EXPECT_EQ(c.want_count, counted() - before) << c.code << " " << c.left;
  }
}

// A whole-valued real exponent still gives integers, as 2^d3 gives i:8. Results beyond 32 bits
// become decimals, as 2^31 gives d:2147483648. A result too small to hold, such as 10^-200,
// becomes i:0 rather than an error, and a negative base with a fractional exponent is error 50.
TEST_F(OperatorTest, Power) {
  static const OpCase cases[] = {
      // zero base
      {"i0", ND_POW, "i0", "E50 0^0"},
      {"d0", ND_POW, "f0", "E50 0^0"},
      {"i0", ND_POW, "i-1", "E53 0^-n"},
      {"f0", ND_POW, "d-0.5", "E53 0^-n"},
      {"i0", ND_POW, "i2", "i:0"},
      {"i0", ND_POW, "d0.5", "i:0"},
      // whole exponents within 32 bits
      {"i2", ND_POW, "i10", "i:1024"},
      {"i3", ND_POW, "i0", "i:1"},
      {"i-2", ND_POW, "i3", "i:-8"},
      {"i2", ND_POW, "i40", "d:1099511627776"},
      {"i2", ND_POW, "i31", "d:2147483648"},
      {"i-2", ND_POW, "i31", "d:-2147483648"},
      {"i2", ND_POW, "i-1", "d:0.5"},
      {"i-2", ND_POW, "i-3", "d:-0.125"},
      {"i2", ND_POW, "d3", "i:8"},
      {"i2", ND_POW, "f3", "i:8"},
      {"d1.5", ND_POW, "i2", "d:2.25"},
      {"d2", ND_POW, "i3", "d:8"},
      {"f2", ND_POW, "i3", "r:8"},
      {"f2", ND_POW, "i-2", "r:0.25"},
      {"f-2", ND_POW, "i3", "r:-8"},
      {"i10", ND_POW, "i200", "E13"},
      {"i10", ND_POW, "i-200", "i:0"},
      {"f1e41", ND_POW, "i2", "E13"},
      {"f1e41", ND_POW, "i-2", "i:0"},
      {"f10", ND_POW, "i81", "E13"},
      {"f10", ND_POW, "i79", "r:1e+79"},
      // squares that the result does not need are not formed
      {"f1e50", ND_POW, "i1", "r:1e+50"},
      {"f1e30", ND_POW, "i2", "r:1e+60"},
      {"d1e70", ND_POW, "i1", "d:1e70"},
      // fractional exponents
      {"i4", ND_POW, "d0.5", "r:2"},
      {"i4", ND_POW, "d-1.5", "r:0.125"},
      {"f1e50", ND_POW, "d0.5", "r:1e+25"},
      {"d2.25", ND_POW, "f0.5", "r:1.5"},
      {"i4", ND_POW, "f1.5", "r:8"},
      {"f-8", ND_POW, "f0.3333333333", "E50"},
      {"i-4", ND_POW, "d0.5", "E50"},
      {"i-4", ND_POW, "d-0.5", "E50"},
      // whole exponents beyond 32 bits
      {"i1", ND_POW, "d10000000000", "i:1"},
      {"i-1", ND_POW, "d10000000001", "i:-1"},
      {"i-1", ND_POW, "d-10000000001", "i:-1"},
      {"i-1", ND_POW, "d10000000000", "i:1"},
      {"i2", ND_POW, "d10000000000", "E13"},
      {"i2", ND_POW, "d-10000000000", "i:0"},
      {"d0.5", ND_POW, "f-3e9", "E13"},
      {"i1", ND_POW, "d10000000000.5", "r:1"},
      // operand types
      {"s'2'", ND_POW, "i2", "E10"},
      {"i2", ND_POW, "s'2'", "E10"},
      {"D2024/1/31", ND_POW, "i2", "E10"},
      {"i2", ND_POW2, "i10", "i:1024"},
  };
  check(cases, std::size(cases));
}

// A whole exponent beyond 32 bits goes through e^(ln|base| x N).
TEST_F(OperatorTest, PowerOfAHugeWholeExponent) {
  // calcul is called directly so that the result's type and real value can be checked with a
  // tolerance. ln(1.0000000001) x 1e10 is about 1, and e^1 is about 2.718281828.
  TypedValue v{};
  ASSERT_EQ(0, calcul(&v, &u, binary(ND_POW, dbl(1.0000000001), decimal("10000000000"))));
  ASSERT_EQ(VT_DOUBLE, v.type);
  EXPECT_NEAR(2.718281828, v.real, 1e-5);
}

// A power that turns a decimal overflow into 0 leaves no error behind.
TEST_F(OperatorTest, PowerUnderflowLeavesNoError) {
  TypedValue v{};
  int root = binary(ND_POW, integer(10), integer(-200));
  // The error state is cleared first, so zeros from err_last and err_first can only mean that this
  // power recorded no error.
  raz_err();
  ASSERT_EQ(0, calcul(&v, &u, root));
  EXPECT_EQ("i:0", show(v));
  EXPECT_EQ(0, err_last());
  EXPECT_EQ(0, err_first());
}

// Every binary operator frees its right-hand temporary, on success and on
// failure: the memory in use is the same before and after.
TEST_F(OperatorTest, TemporariesAreFreedOnEveryPath) {
  const int codes[] = {ND_ADD, ND_SUB, ND_MUL, ND_DIV, ND_POW, ND_XOR,
                       ND_GT,  ND_GE,  ND_LT,  ND_LE,  ND_EQ,  ND_NE};
  for (int code : codes) {
    // Two texts succeed for some codes, such as ADD, and fail for others, such as MUL. In the
    // failing tree the right operand itself fails, because text + integer is error 10, and this
    // happens after the left temporary exists.
    int texts = binary(code, text("ab"), text("cd"));
    int failing = binary(code, text("ab"), binary(ND_ADD, text("cd"), integer(1)));
    for (int root : {texts, failing}) {
      // Draining before the reading keeps pooled texts from earlier runs out of the baseline.
      wst_pool_drain();
      uint32_t before = tmg_used();
      TypedValue v{};
      // calcul's return value is ignored because success and failure must both leave memory as it
      // was. tmp_free then releases whatever result v holds.
      calcul(&v, &u, root);
      tmp_free(&v);
      wst_pool_drain();  // texts kept for reuse are not left behind
      EXPECT_EQ(before, tmg_used()) << code;
    }
  }
}

}  // namespace
}  // namespace tmr
