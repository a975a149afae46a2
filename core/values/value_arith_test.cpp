/*
 * Table-driven tests of typed-value arithmetic, the truth test, add_date and stujoin. Each
 * ArithCase builds both operands with Val from their string forms and runs one operation through
 * apply. It then checks either the returned and recorded errors, or the text form of the first
 * operand afterwards. Separate tests cover what a failure leaves in the first operand, one object
 * passed as both operands, and long texts.
 */
#include "core/values/value_arith.h"

#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testkit::value_text;
using testkit::Val;

// One table row: the operator character, both operands in Val's string form, and the expected
// outcome.
struct ArithCase {
  char op;
  const char* a;
  const char* b;
  const char* result;  // the first operand afterwards, or null on error
  int error;           // expected negative error, 0 for success
};

// Any operator other than '+', '-' and '*' runs val_div.
int apply(char op, TypedValue* a, TypedValue* b) {
  switch (op) {
    case '+': return val_add(a, b);
    case '-': return val_sub(a, b);
    case '*': return val_mul(a, b);
    default: return val_div(a, b);
  }
}

class ArithTable : public ::testing::TestWithParam<ArithCase> {};

// A failing row checks the negative return and err_last, which holds the same code as a positive
// number.
TEST_P(ArithTable, Result) {
  const ArithCase& c = GetParam();
  Val a(c.a), b(c.b);
  raz_err();
  int r = apply(c.op, a.get(), b.get());
  if (c.error != 0) {
    EXPECT_EQ(r, c.error) << c.a << " " << c.op << " " << c.b;
    EXPECT_EQ(err_last(), -c.error);
  } else {
    ASSERT_EQ(r, 0) << c.a << " " << c.op << " " << c.b;
    EXPECT_EQ(value_text(a.get()), c.result) << c.a << " " << c.op << " " << c.b;
  }
}

// Row examples: 2147483647 + 1 fails with -13, but 2147483647 - (-1) becomes d:2147483648.
// -2147483648 * 1 becomes a Decimal because val_mul keeps integers only within
// -2147483647..2147483647. -2147483648 / -1 is out of range, and 7 / 2 has a remainder.
INSTANTIATE_TEST_SUITE_P(
    Integers, ArithTable,
    ::testing::Values(
        ArithCase{'+', "i:2147483647", "i:1", nullptr, -13},
        ArithCase{'+', "i:-2147483648", "i:-1", nullptr, -13},
        ArithCase{'+', "i:2147483646", "i:1", "i:2147483647", 0},
        ArithCase{'-', "i:2147483647", "i:-1", "d:2147483648", 0},
        ArithCase{'-', "i:-2147483648", "i:1", "d:-2147483649", 0},
        ArithCase{'-', "i:5", "i:7", "i:-2", 0},
        ArithCase{'*', "i:65536", "i:65536", "d:4294967296", 0},
        ArithCase{'*', "i:46340", "i:46340", "i:2147395600", 0},
        ArithCase{'*', "i:-2147483648", "i:1", "d:-2147483648", 0},
        ArithCase{'*', "i:-65536", "i:32768", "d:-2147483648", 0},
        ArithCase{'/', "i:7", "i:2", "d:3.5", 0},
        ArithCase{'/', "i:-7", "i:2", "d:-3.5", 0},
        ArithCase{'/', "i:8", "i:2", "i:4", 0},
        ArithCase{'/', "i:7", "i:0", nullptr, -53},
        ArithCase{'/', "i:-2147483648", "i:-1", "d:2147483648", 0},
        ArithCase{'/', "i:-2147483648", "i:2", "i:-1073741824", 0}));

// 1e79 * 10 reaches 1e80 and fails. 1e-40 * 1e-40 is 1e-80, below 1e-79, so it becomes 0, while
// 1e-79 itself is kept. Zero divisors fail with -53 in every type mix.
INSTANTIATE_TEST_SUITE_P(
    Mixed, ArithTable,
    ::testing::Values(
        ArithCase{'+', "i:1", "r:0.5", "r:1.5", 0},
        ArithCase{'+', "i:1", "d:0.5", "d:1.5", 0},
        ArithCase{'+', "r:1.5", "d:0.25", "r:1.75", 0},
        ArithCase{'+', "d:0.1", "d:0.2", "d:0.3", 0},
        ArithCase{'-', "d:1", "i:1", "d:0", 0},
        ArithCase{'*', "r:1e79", "r:10", nullptr, -13},
        ArithCase{'*', "r:1e-40", "r:1e-40", "r:0", 0},
        ArithCase{'-', "r:1e-79", "r:0", "r:1e-79", 0},
        ArithCase{'/', "r:0", "r:0", nullptr, -53},
        ArithCase{'/', "i:1", "r:0", nullptr, -53},
        ArithCase{'/', "i:1", "d:0", nullptr, -53},
        ArithCase{'/', "d:1", "i:3", "d:0.33333333333333333333333333333333", 0},
        ArithCase{'/', "r:1", "i:4", "r:0.25", 0},
        ArithCase{'+', "r:1", "e:", nullptr, -10},
        ArithCase{'*', "e:", "e:", nullptr, -10}));

INSTANTIATE_TEST_SUITE_P(
    Dates, ArithTable,
    ::testing::Values(
        ArithCase{'+', "D:20240131", "i:1", "D:20240201", 0},
        ArithCase{'+', "i:1", "D:20240131", "D:20240201", 0},
        ArithCase{'+', "D:20240131", "D:20240131", nullptr, -10},
        ArithCase{'-', "D:20240101", "D:20240131", "i:-30", 0},
        ArithCase{'-', "D:20240131", "d:1.7", "D:20240130", 0},
        ArithCase{'+', "D:20240131", "r:1.9", "D:20240201", 0},
        ArithCase{'+', "D:99991231", "i:1", nullptr, -56},
        ArithCase{'-', "D:0", "i:1", nullptr, -56},
        ArithCase{'-', "D:20240131", "i:-2147483648", nullptr, -56},
        ArithCase{'+', "D:20240131", "d:3000000000", nullptr, -50},
        ArithCase{'-', "i:1", "D:20240131", nullptr, -10},
        ArithCase{'*', "D:20240131", "i:2", nullptr, -10},
        ArithCase{'/', "D:20240131", "i:2", nullptr, -10}));

// A date joins a text as its eight digits, 0 as 00000000, and "" - "x" gives " x".
INSTANTIATE_TEST_SUITE_P(
    Texts, ArithTable,
    ::testing::Values(
        ArithCase{'+', "t:ab", "t:cd", "t:abcd", 0},
        ArithCase{'+', "t:", "t:", "t:", 0},
        ArithCase{'-', "t:ab  ", "t:  cd", "t:ab cd", 0},
        ArithCase{'-', "t:", "t:x", "t: x", 0},
        ArithCase{'-', "t:x", "D:20240131", "t:x 20240131", 0},
        ArithCase{'+', "D:20240131", "t:x", "t:20240131x", 0},
        ArithCase{'+', "D:0", "t:x", "t:00000000x", 0},
        ArithCase{'+', "t:x", "D:20240131", "t:x20240131", 0},
        ArithCase{'+', "t:a", "i:1", nullptr, -10},
        ArithCase{'+', "i:1", "t:a", nullptr, -10},
        ArithCase{'-', "i:5", "t:x", nullptr, -10},
        ArithCase{'*', "t:2", "i:2", nullptr, -10},
        ArithCase{'/', "t:2", "r:2", nullptr, -10}));

TEST(ValueArith, IntegerSumOverflowLeavesFirstOperand) {
  Val a("i:2147483647"), b("i:1");
  EXPECT_EQ(val_add(a.get(), b.get()), -13);
  EXPECT_EQ(value_text(a.get()), "i:2147483647");
}

// The day after the maximum still fits 32 bits, so add_date stores it despite error -56.
TEST(ValueArith, DateOutOfRangeIsKeptForTheCaller) {
  Val a("D:99991231"), b("i:1");
  EXPECT_EQ(val_add(a.get(), b.get()), -56);
  EXPECT_EQ(a->date, kDateMax + 1);
}

// "ab" + itself gives "abab"; "abab" - itself joins two copies around one blank.
TEST(ValueArith, TextPlusItself) {
  Val a("t:ab");
  EXPECT_EQ(val_add(a.get(), a.get()), 0);
  EXPECT_EQ(value_text(a.get()), "t:abab");
  EXPECT_EQ(val_sub(a.get(), a.get()), 0);
  EXPECT_EQ(value_text(a.get()), "t:abab abab");
}

// 600 + 1 + 700 gives 1301, then + 700 gives 2001: nothing is cut.
TEST(ValueArith, LongTextsJoinWhole) {
  Val a, b;
  a.set_text(std::u16string(600, u'a'));
  b.set_text(std::u16string(700, u'b'));
  ASSERT_EQ(val_sub(a.get(), b.get()), 0);
  std::u16string want(600, u'a');
  want.append(1, u' ').append(std::u16string(700, u'b'));
  EXPECT_EQ(std::u16string(a->text->text), want);
  EXPECT_EQ(a->text->len, 1301);
  ASSERT_EQ(val_add(a.get(), b.get()), 0);
  EXPECT_EQ(a->text->len, 2001);
}

struct ZeroCase {
  const char* v;
  int result;
};

// Only exactly 0.0 counts as zero, so 1e-300 is non-zero; texts, even "0", are type errors.
TEST(ValueArith, TruthTest) {
  const ZeroCase cases[] = {
      {"i:0", 1}, {"i:5", 0},  {"d:0", 1},  {"d:0.001", 0},       {"r:0", 1},
      {"r:1e-300", 0}, {"t:0", -10}, {"t:", -10}, {"D:20240131", -10}, {"e:", -10},
  };
  for (const ZeroCase& c : cases) {
    Val v(c.v);
    EXPECT_EQ(val_zero(v.get()), c.result) << c.v;
  }
}

// A Decimal day count is refused, as is the reversed operand order.
TEST(ValueArith, AddDateChecksTypes) {
  Val d("D:20240131"), n("d:1");
  raz_err();
  EXPECT_EQ(add_date(d.get(), n.get()), -26);
  EXPECT_STREQ(err_name(), "add_date");
  EXPECT_EQ(add_date(n.get(), d.get()), -26);
}

struct JoinCase {
  const char16_t* first;
  const char16_t* second;
  int max;
  const char16_t* result;
};

// With max 5, "ab" plus the blank takes 3, so only "cd" of "cdef" fits. "abc  " trims to 3,
// reaches max 3, and returns its length 5 unchanged.
TEST(ValueArith, Stujoin) {
  const JoinCase cases[] = {
      {u"ab  ", u"  cd", 10, u"ab cd"},
      {u"ab", u"cdef", 5, u"ab cd"},
      {u"", u"x", 5, u" x"},
      {u"ab\b ", u" \bcd", 10, u"ab cd"},
      {u"ab\u0100 ", u"cd", 10, u"ab\u0100 cd"},
      {u"ab\u3000", u"cd", 10, u"ab\u3000 cd"},
      // A first text that already fills the maximum is left unchanged.
      {u"abc", u"x", 3, u"abc"},
      {u"abc  ", u"x", 3, u"abc  "},
      {u"ab", u"x", 3, u"ab "},
  };
  for (const JoinCase& c : cases) {
    // At most 31 characters copied into 32 zeros keeps a terminator and room for max + 1.
    char16_t buf[32] = {};
    std::u16string(c.first).copy(buf, 31);
    int n = stujoin(buf, c.second, c.max);
    EXPECT_EQ(std::u16string(buf), std::u16string(c.result));
    EXPECT_EQ(n, static_cast<int>(std::u16string(c.result).size()));
  }
}

}  // namespace
}  // namespace tmr
