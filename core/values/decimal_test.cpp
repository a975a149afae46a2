// decimal_test.cpp - case tables for Decimals: parsing, the normaliser,
// arithmetic, integers and doubles, text, keys, packed and raw forms.
#include "core/values/decimal.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/values/decimal_work.h"

namespace tmr {
namespace {

// "-e1[12 50]": sign, exponent, digits; or "error N".
std::string repr(const Decimal& d) {
  // Prints the sign as "-" only for sign 0 and "+" for any other value, so every zero shown in the
  // tables reads "+e0[]". Each Decimal reads as its digits taken as a base-100 integer times
  // 100^(exponent - count); for example "+e2[1 23 45]" is 12345 x 100^(2-3) = 123.45.
  std::string s = d.sign == 0 ? "-" : "+";
  s += "e" + std::to_string(d.exponent) + "[";
  // Only the first count digits are printed, so two Decimals that differ only past their count
  // give the same text here.
  for (int i = 0; i < d.count; i++) s += (i ? " " : "") + std::to_string(d.digits[i]);
  return s + "]";
}

std::string parsed(const char* text) {
  Decimal d;
  int rc = dcbasc(&d, text);
  // A negative return is shown as "error N" with N = -rc, so the tables list error codes as
  // positive numbers.
  return rc < 0 ? "error " + std::to_string(-rc) : repr(d);
}

Decimal dec(const char* text) {
  Decimal d;
  // EXPECT_EQ records a failure naming the text but does not stop the test, so d is returned even
  // when parsing failed.
  EXPECT_EQ(dcbasc(&d, text), 0) << text;
  return d;
}

std::string text_of(const Decimal& d, int width = 40) {
  char buf[kDecMaxOutDigits + 1];
  // A negative return becomes "error N" just as in parsed. The buffer holds kDecMaxOutDigits
  // characters plus the terminator.
  int rc = dcbstr(&d, buf, width);
  return rc < 0 ? "error " + std::to_string(-rc) : std::string(buf);
}

std::string spaced_hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; i++) {
    // The buffer b of 4 fits exactly " XX" and its terminator. Every byte after the first gets a
    // leading space, so 3 bytes give "01 17 2D".
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
    s += b;
  }
  return s;
}

class DecimalTest : public ::testing::Test {
 protected:
  // Clears the error state before each test, so err_last and err_name report only what that test
  // caused.
  void SetUp() override { raz_err(); }
};

TEST_F(DecimalTest, ParsesTexts) {
  // 40 nines are 20 base-100 digits, and only 16 are kept: the rows below expect sixteen 99s with
  // exponent 20. 41 nines start with the digit 9, and the kept 99s round up at the 17th digit,
  // giving 10 x 100^20.
  const std::string n40(40, '9'), n41(41, '9');
  const std::string ones32 = std::string(32, '1');
  struct Case {
    std::string text;
    const char* want;
  } cases[] = {
      {"  -12.50", "-e1[12 50]"},
      {"1e3", "+e2[10]"},
      {"123.45", "+e2[1 23 45]"},
      {"0.05", "+e0[5]"},
      {"0.005", "+e-1[50]"},
      {"007", "+e1[7]"},
      {"\b 5", "+e1[5]"},
      {"+", "+e0[]"},
      {".", "+e0[]"},
      {"-", "+e0[]"},
      {"-0", "+e0[]"},
      {"0.000", "+e0[]"},
      {"abc", "+e0[]"},
      {"", "+e0[]"},
      {"e5", "+e0[]"},
      {"1.2.3", "+e1[1 20]"},
      {"12x4", "+e1[12]"},
      {"1e +2", "+e2[1]"},
      {"1E-2", "+e0[1]"},
      {"2e", "+e1[2]"},
      // 32 digits are kept; 40 nines are 32 nines and 8 zeros.
      {n40, "+e20[99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99]"},
      // 41 nines: the first base-100 digit holds one nine, the rounding at
      // the 17th carries: 10^41.
      {n41, "+e21[10]"},
      // The 33rd and later digits never round.
      {ones32 + "99", "+e17[11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11]"},
      {"0." + ones32 + "9", "+e0[11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11]"},
      {"1e130", "error 13"},
      {"1e125", "+e63[10]"},
      {"1e-130", "+e-64[1]"},
      {"1e-131", "+e0[]"},
      // Huge exponents saturate instead of wrapping.
      {"1e99999999999999999999", "error 13"},
      {"1e4294967296", "error 13"},
      {"1e-99999999999999999999", "+e0[]"},
      {"1e-4294967295", "+e0[]"},
      {"0.1e-4294967296", "+e0[]"},
  };
  // Parsing stops at the first character that cannot continue a number: "12x4" gives 12 and
  // "1.2.3" gives 1.2. Texts with no digits give the zero. "1e125" is 10 x 100^62, so its exponent
  // is 63, the top. "1e-130" is 1 x 100^-65, so its exponent is -64; "1e-131" would need -65 and
  // becomes zero.
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text.c_str()), c.want) << c.text;
}

TEST_F(DecimalTest, NormaliserRoundsAndLimits) {
  struct Case {
    int exponent;
    std::vector<uint8_t> digits;
    const char* want;
  } cases[] = {
      {3, {0, 0, 12, 50, 0, 0}, "-e1[12 50]"},
      {5, {0, 0, 0}, "+e0[]"},
      {1, {}, "+e0[]"},
      // 17 digits: the 17th rounds half up, carries run left.
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 49},
       "-e1[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16]"},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 50},
       "-e1[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 17]"},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 99, 50},
       "-e1[1 2 3 4 5 6 7 8 9 10 11 12 13 14 16]"},
      {63, {99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 50}, "error 13"},
      {62, {99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 50}, "-e63[1]"},
      {64, {1}, "error 13"},
      {-64, {7}, "-e-64[7]"},
      {-63, {0, 7}, "-e-64[7]"},
      {-64, {0, 7}, "+e0[]"},
      {-65, {7}, "+e0[]"},
  };
  for (const Case& c : cases) {
    Decimal d;
    int rc = dcbmak(&d, 0, c.exponent, c.digits.data(), static_cast<int>(c.digits.size()));
    // The second argument 0 asks for a negative result. Leading zero digits lower the exponent, so
    // exponent 3 with digits 0 0 12 50 becomes e1[12 50], and trailing zeros are dropped. A result
    // of zero still comes out "+". When a carry from rounding lifts the exponent past 63, the
    // result is error 13. Exponent -63 with a leading zero drops to -64 and is kept, but -64 with
    // a leading zero would need -65 and gives zero.
    EXPECT_EQ(rc < 0 ? "error " + std::to_string(-rc) : repr(d), c.want) << c.exponent;
  }
}

TEST_F(DecimalTest, Arithmetic) {
  const std::string thirds(32, '3');
  struct Case {
    const char* a;
    char op;
    const char* b;
    std::string want;  // text at width 40, or "error N"
  } cases[] = {
      {"1", '/', "3", "0." + thirds},
      {"2", '/', "3", "0." + std::string(31, '6') + "7"},
      {"1", '-', "1", "0"},
      {"-1", '+', "1", "0"},
      {"12.5", '-', "-7.5", "20"},
      {"-12.5", '+', "7.5", "-5"},
      {"0", '-', "3", "-3"},
      {"0.001", '+', "0", "0.001"},
      {"99.99", '+', "0.01", "100"},
      {"100", '-', "0.01", "99.99"},
      {"1", '/', "0", "error 53"},
      {"0", '/', "0", "error 53"},
      {"0", '/', "7", "0"},
      {"-6", '/', "4", "-1.5"},
      {"1", '/', "7", "0.14285714285714285714285714285714"},
      {"-1.5", '*', "-1.5", "2.25"},
      {"0.5", '*', "0.5", "0.25"},
      {"-3", '*', "0", "0"},
      // 1 + 50 x 100^-16: the 17th digit is 50, rounded half up.
      {"1", '+', "5e-31", "1.000000000000000000000000000001"},
      {"1", '+', "4.9e-31", "1"},
      {"-1", '-', "5e-31", "-1.000000000000000000000000000001"},
      {"1.000000000000000000000000000001", '-', "5e-31", "1.000000000000000000000000000001"},
      {"1", '-', "5e-32", "0.99999999999999999999999999999995"},
      // Digits beyond the 17-digit window are dropped.
      {"1", '+', "9e-33", "1"},
      // 17 significant base-100 digits of a product round at the 17th.
      {"1.000000000000000000000000000001", '*', "1.5", "1.500000000000000000000000000002"},
      {"1.000000000000000000000000000001", '*', "1.49", "1.490000000000000000000000000001"},
      {"1e100", '*', "1e30", "error 13"},
      {"1e-100", '*', "1e-40", "0"},
      {"1e-100", '/', "1e40", "0"},
      {"1e100", '/', "1e-30", "error 13"},
      {"99999999999999999999999999999999", '/', "0.9999999999999999999999999999999",
       "100000000000000000000000000000000"},
      {"1", '/', "99999999999999999999999999999999", "0.00000000000000000000000000000001"},
      {"-10", '/', "-0.25", "40"},
  };
  for (const Case& c : cases) {
    Decimal a = dec(c.a), b = dec(c.b), r;
    // dcbadd adds when its last argument is 0 and subtracts when it is 1. 2/3 shows the rounding
    // at the 17th digit: sixteen 66s, then a 17th digit of 66, which is 50 or more, so the last
    // kept digit becomes 67. 1 - 5e-32 is exact, because 5e-32 is 5 x 100^-16, the 17th digit of a
    // result that starts at 100^0.
    int rc = c.op == '+'   ? dcbadd(&r, &a, &b, 0)
             : c.op == '-' ? dcbadd(&r, &a, &b, 1)
             : c.op == '*' ? dcbmul(&r, &a, &b)
                           : dcbdiv(&r, &a, &b);
    // Results are compared as text at width 40, so each expected value also checks how the result
    // is printed.
    std::string got = rc < 0 ? "error " + std::to_string(-rc) : text_of(r);
    EXPECT_EQ(got, c.want) << c.a << ' ' << c.op << ' ' << c.b;
  }
  Decimal sum, p3 = dec("0.3"), a = dec("0.1"), b = dec("0.2");
  ASSERT_EQ(dcbadd(&sum, &a, &b, 0), 0);
  // 0.1 + 0.2 compares equal to 0.3, because the digits are decimal and the sum is exact.
  EXPECT_EQ(dcbcmp(&sum, &p3), 0);
  Decimal one = dec("1");
  ASSERT_EQ(dcbadd(&sum, &one, &one, 1), 0);
  // A difference of zero comes out as the normal-form zero, with sign "+" and no digits.
  EXPECT_EQ(repr(sum), "+e0[]");
  // The output may be an input.
  Decimal x = dec("7");
  // x is both an input and the output: 7 / 0.2 must still read 7 before the result is written over
  // it.
  ASSERT_EQ(dcbdiv(&x, &x, &b), 0);
  EXPECT_EQ(text_of(x), "35");
}

TEST_F(DecimalTest, DivisionByZeroKeepsOutput) {
  Decimal a = dec("5"), z = dcb_zero, out = dec("42");
  // On division by zero the output keeps its earlier value of 42, and the error code is both
  // returned (negated) and recorded.
  EXPECT_EQ(dcbdiv(&out, &a, &z), -E_DIVZERO);
  EXPECT_EQ(text_of(out), "42");
  EXPECT_EQ(err_last(), E_DIVZERO);
}

TEST_F(DecimalTest, Comparison) {
  const char* ordered[] = {"-1e100", "-2", "-1.5", "-1.01", "-1.0001", "-1", "-1e-130",
                           "0", "1e-130", "0.001", "0.5", "1", "1.0001", "1.01", "3", "1e100"};
  int n = sizeof ordered / sizeof ordered[0];
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      Decimal a = dec(ordered[i]), b = dec(ordered[j]);
      // The list is in ascending order, so every ordered pair, including each value with itself,
      // must compare as -1, 0 or 1 by its position. The ±1e-130 entries check the smallest
      // magnitudes on either side of zero.
      EXPECT_EQ(dcbcmp(&a, &b), i < j ? -1 : i > j ? 1 : 0) << ordered[i] << " " << ordered[j];
    }
  }
  Decimal z = dcb_zero, m = dec("-4");
  EXPECT_EQ(dcbsgn(&z), 0);
  EXPECT_EQ(dcbsgn(&m), -1);
  // Negating the zero keeps sign 1, so there is never a negative zero.
  dcbneg(&m);
  EXPECT_EQ(text_of(m), "4");
  dcbneg(&z);
  EXPECT_EQ(z.sign, 1);
}

TEST_F(DecimalTest, IntegersAndTruncation) {
  struct Lng {
    const char* text;
    int rc;
    int32_t value;
  } lng[] = {
      {"2147483646.9", 0, 2147483646},  {"2147483647", 0, 2147483647},
      {"2147483647.5", -E_BOUNDS, 0},  {"-2147483647", 0, -2147483647},
      {"-2147483648", -E_BOUNDS, 0},   {"-0.9", 0, 0},
      {"1e10", -E_BOUNDS, 0},          {"123456.78", 0, 123456},
      {"100", 0, 100},                 {"0", 0, 0},
  };
  for (const Lng& c : lng) {
    raz_err();
    Decimal d = dec(c.text);
    int32_t v = 0;
    // dcblng truncates toward zero ("-0.9" gives 0), but the range check looks at the value before
    // truncation: 2147483647.5 is refused. -2147483648 is refused as well, so the accepted range
    // is ±2147483647.
    EXPECT_EQ(dcblng(&d, &v), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      // On a failure, err_name reports the failing routine. The raz_err call at the top of the
      // loop keeps an earlier case's error from carrying over.
      EXPECT_STREQ(err_name(), "dcblng");
    }
  }
  // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  // lngdcb accepts that value even though dcblng refuses it.
  for (int32_t v : {0, 1, -1, 100, 2147483647, -2147483647 - 1, 1234567, -99}) {
    Decimal d;
    ASSERT_EQ(lngdcb(&d, v), 0);
    EXPECT_EQ(text_of(d), std::to_string(v));
  }
  struct Isl {
    const char* text;
    int plain, whole;
  } isl[] = {{"2147483647", 1, 1}, {"2147483647.5", 0, 0}, {"-2147483647.5", 0, 0},
             {"12.5", 1, 0},       {"1e12", 0, 0},         {"0.001", 1, 0}, {"0", 1, 1}};
  for (const Isl& c : isl) {
    Decimal d = dec(c.text);
    EXPECT_EQ(dcbisl(&d, 0), c.plain) << c.text;
    // With its second argument 1, dcbisl also requires a whole number: "12.5" passes with 0 and
    // fails with 1. Out-of-range values fail both ways.
    EXPECT_EQ(dcbisl(&d, 1), c.whole) << c.text;
  }
  struct Cut {
    const char* text;
    int places;
    const char* want;
  } cut[] = {
      {"123.4567", 2, "123.45"}, {"123.4567", 3, "123.456"}, {"123.4567", 0, "123"},
      {"-0.999", 2, "-0.99"},    {"0.0099", 2, "0"},         {"0.15", 1, "0.1"},
      {"0.15", 2, "0.15"},       {"1.5", 1, "1.5"},          {"0.05", 1, "0"},
      {"-1234.5", 0, "-1234"},   {"0.5", 0, "0"},
  };
  for (const Cut& c : cut) {
    Decimal d = dec(c.text);
    EXPECT_EQ(dcbcut(&d, c.places), 0);
    // dcbcut truncates to the given number of decimal places and does not round: 0.15 at 1 place
    // gives 0.1.
    EXPECT_EQ(text_of(d), c.want) << c.text << " at " << c.places;
    if (d.count == 0) {
      // A cut that leaves nothing must give the normal-form zero, even from the negative
      // "-0.999"-style inputs.
      EXPECT_EQ(repr(d), "+e0[]");
    }
  }
  Decimal d = dec("-12.75");
  EXPECT_EQ(dcbint(&d), 1);
  EXPECT_EQ(text_of(d), "-12");
  // dcbint returns 1 when truncating changed the value and 0 when it was already whole. -0.75
  // becomes the "+" zero.
  EXPECT_EQ(dcbint(&d), 0);
  d = dec("-0.75");
  EXPECT_EQ(dcbint(&d), 1);
  EXPECT_EQ(repr(d), "+e0[]");
}

TEST_F(DecimalTest, Doubles) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {0.1, "0.1"},
      {-0.0, "0"},
      {1.0 / 3.0, "0.3333333333"},
      {2.0 / 3.0, "0.6666666667"},
      {123456789012.0, "123456789000"},
      {1e79, "1e79"},
      {-2.5e-100, "-2.5e-100"},
      {1e-200, "0"},
  };
  for (const Case& c : cases) {
    Decimal d;
    ASSERT_EQ(dbldcb(&d, c.value), 0) << c.value;
    // The results keep at most five base-100 digits, rounded: 123456789012 is 12 34 56 78 90 12,
    // which keeps 12 34 56 78 90, and 2/3 ends in 67. -0.0 gives the plain zero, and 1e-200
    // underflows to zero.
    EXPECT_EQ(text_of(d), c.want) << c.value;
  }
  Decimal d;
  EXPECT_EQ(dbldcb(&d, 1e130), -E_RANGE);
  EXPECT_EQ(dbldcb(&d, std::numeric_limits<double>::quiet_NaN()), -E_RANGE);
  // Values above the exponent range, NaN and infinity are all refused with -E_RANGE.
  EXPECT_EQ(dbldcb(&d, std::numeric_limits<double>::infinity()), -E_RANGE);
  double v = 0;
  d = dec("0.1");
  ASSERT_EQ(dcbdbl(&v, &d), 0);
  // Converting back must give the nearest double exactly, here the same value as the literal.
  EXPECT_EQ(v, 0.1);
  d = dec("-9.99999999e79");
  ASSERT_EQ(dcbdbl(&v, &d), 0);
  EXPECT_EQ(v, -9.99999999e79);
  d = dec("1e-130");
  ASSERT_EQ(dcbdbl(&v, &d), 0);
  EXPECT_EQ(v, 1e-130);
}

TEST_F(DecimalTest, Texts) {
  struct Case {
    const char* value;
    int width;
    const char* want;
  } cases[] = {
      {"1234.5", 10, "1234.5"},
      {"0.05", 10, "0.05"},
      {"12345678901", 10, "1.23457e10"},
      {"12345678901", 11, "12345678901"},
      {"-0.000001", 8, "-1e-06"},
      {"-0.000001", 9, "-0.000001"},
      {"-0.000001", 5, "error 13"},
      {"-0.000001", 7, "-1e-06"},
      {"0", 1, "0"},
      {"0", 0, "error 13"},
      {"-12.5", 5, "-12.5"},
      {"-12.5", 4, "error 13"},
      {"1000", 4, "1000"},
      {"0.5", 3, "0.5"},
      {"0.5", 2, "error 13"},
      {"1e100", 10, "1e100"},
      {"1.5e-100", 10, "1.5e-100"},
      {"-1.5e-100", 10, "-1.5e-100"},
      {"-1.25e-100", 9, "-1.3e-100"},
      {"2.5e50", 8, "2.5e50"},
      {"1234567.5", 8, "1.235e06"},
      // Rounding carries the exponent from 99 to 100.
      {"9.99999e99", 5, "error 13"},
      {"9.99999e99", 6, "1e100"},
      {"9.99999e99", 9, "1e100"},
      {"9.99999e99", 10, "9.99999e99"},
      {"9.99999e99", 8, "1e100"},
      {"-9.99999e99", 6, "-1e100"},
      {"9.5e-100", 9, "9.5e-100"},
      {"9.99e-100", 8, "1e-99"},
      {"1", 201, "error 50"},
  };
  for (const Case& c : cases) {
    Decimal d = dec(c.value);
    std::string got = text_of(d, c.width);
    EXPECT_EQ(got, c.want) << c.value << " at " << c.width;
    // Output never exceeds the width. The 8 leaves room for the "error NN" strings, which are 8
    // characters long.
    EXPECT_LE(static_cast<int>(got.size()), std::max(c.width, 8));
  }
}

TEST_F(DecimalTest, ExponentFormKeepsToWidthWithAStaleExponent) {
  // Given the exponent of a coarser reading (here 1e0 for 1.234e-100), the
  // digit count first chosen is too large for the real exponent: the text
  // is made again with fewer digits instead of passing the width.
  Decimal d = dec("1.234e-100");
  char out[16];
  std::memset(out, 'x', sizeof out);
  // out is filled with 'x' first so the checks can see how far the call wrote. "1.2e-100" takes
  // all 8 characters, its terminator sits at out[8], and out[9] must still be 'x'.
  ASSERT_EQ(dcbexp(&d, out, 8, 1, 0), 0);
  EXPECT_STREQ(out, "1.2e-100");
  EXPECT_EQ(out[9], 'x');
  // At width 4 no exponent form of this value fits, so the call is refused.
  EXPECT_EQ(dcbexp(&d, out, 4, 1, 0), -E_BOUNDS);
}

TEST_F(DecimalTest, DigitStrings) {
  struct Case {
    const char* value;
    int n;
    const char* digits;
    int dexp;
  } cases[] = {
      {"0.9999", 2, "10", 1},  {"123.45", 4, "1235", 3}, {"123.45", 7, "1234500", 3},
      {"0.05", 3, "500", -1},  {"0", 3, "000", 0},        {"5", -2, "", 2},
      {"-0.994", 2, "99", 0},  {"-0.995", 2, "10", 1},
  };
  for (const Case& c : cases) {
    Decimal d = dec(c.value);
    char out[kDecMaxOutDigits + 1];
    int e = 0, neg = 0;
    // dcbdgt writes n decimal digits, rounded half up on the magnitude, with value = 0.digits x
    // 10^e. For example, 123.45 at 4 digits is "1235" with e = 3, and 0.9999 at 2 digits carries
    // to "10" with e = 1. A negative n gives an empty string, and the zero gives zeros with e = 0.
    ASSERT_EQ(dcbdgt(out, &d, c.n, &e, &neg), 0);
    EXPECT_STREQ(out, c.digits) << c.value;
    EXPECT_EQ(e, c.dexp) << c.value;
    EXPECT_EQ(neg, c.value[0] == '-') << c.value;
  }
  Decimal d = dec("1");
  char out[kDecMaxOutDigits + 2];
  int e, neg;
  EXPECT_EQ(dcbdgt(out, &d, 201, &e, &neg), -E_BOUNDS);
  EXPECT_EQ(dcbdgt(out, &d, 200, &e, &neg), 0);
  // 201 digits are refused, while 200 are written in full and end in a terminator.
  EXPECT_EQ(std::strlen(out), 200u);
}

TEST_F(DecimalTest, DigitPacking) {
  uint8_t out[8];
  EXPECT_EQ(dcbdig("12345", out, 1), 3);
  // With flag 1, digits are paired from the right, so "12345" becomes 1, 23, 45. With flag 0 they
  // are paired from the left and the last pair is padded with a 0: 12, 34, 50. The return value is
  // the number of bytes.
  EXPECT_EQ(spaced_hex(out, 3), "01 17 2D");
  EXPECT_EQ(dcbdig("12345", out, 0), 3);
  EXPECT_EQ(spaced_hex(out, 3), "0C 22 32");
  EXPECT_EQ(dcbdig("", out, 1), 0);
  EXPECT_EQ(dcbdig("7x9", out, 0), 1);
  // Packing stops at the first non-digit, so "7x9" gives one byte: 7 padded to 70.
  EXPECT_EQ(out[0], 70);
  uint8_t digits[] = {1, 23, 5};
  char text[8];
  // Each byte becomes two decimal characters ("01" "23" "05"). The return points just past the
  // last character written, and the text is terminated.
  EXPECT_EQ(dcbchr(digits, 3, text), text + 6);
  EXPECT_STREQ(text, "012305");
}

TEST_F(DecimalTest, Keys) {
  struct Case {
    const char* value;
    int n;
    const char* key;
  } cases[] = {
      {"-2", 8, "3E 62 00 00 00 00 00 00"},
      {"-1.5", 8, "3E 62 32 00 00 00 00 00"},
      {"0", 8, "80 00 00 00 00 00 00 00"},
      {"0.001", 8, "BF 0A 00 00 00 00 00 00"},
      {"3", 8, "C1 03 00 00 00 00 00 00"},
      {"-1", 3, "3E 63 00"},
      {"-1.01", 4, "3E 62 63 00"},
      // 10 digits into a 5-byte key: 4 kept, rounded at the 5th.
      {"1.020304055060708091", 5, "C1 01 02 03 04"},
      {"1.020304505060708091", 5, "C1 01 02 03 05"},
      {"-1.020304505060708091", 5, "3E 62 61 60 5F"},
      {"0.9999999950", 5, "C1 01 00 00 00"},
      {"-0.9999999950", 5, "3E 63 00 00 00"},
      {"1e-130", 2, "80 01"},
      {"-1e-130", 2, "7F 63"},
      {"0.5", 1, "C0"},
      {"9.9e125", 2, "FF 63"},
  };
  for (const Case& c : cases) {
    Decimal d = dec(c.value);
    uint8_t key[20];
    ASSERT_EQ(dcbeky(&d, key, c.n), 0) << c.value;
    // Byte 0 is 0xC0 + exponent for a positive value, 0x3F - exponent for a negative one and 0x80
    // for zero: 3 is e1, giving C1, and -2 gives 3E. A negative value's digit run is stored as its
    // hundreds complement: -1.5 is digits 1 50, and 10000 - 150 = 9850 gives 62 32. A short key
    // keeps the leading digits and rounds half up at the first one dropped, so 0.9999999950 rounds
    // to 1 and its exponent byte becomes C1.
    EXPECT_EQ(spaced_hex(key, c.n), c.key) << c.value;
  }
  // The five keys of the first rows sort in numeric order.
  const char* ordered[] = {"-2", "-1.5", "0", "0.001", "3"};
  for (int i = 0; i + 1 < 5; i++) {
    Decimal a = dec(ordered[i]), b = dec(ordered[i + 1]);
    uint8_t ka[8], kb[8];
    dcbeky(&a, ka, 8);
    dcbeky(&b, kb, 8);
    // memcmp on the keys must give the same order as the numbers, which is what the exponent bytes
    // and the complemented negative digits achieve.
    EXPECT_LT(std::memcmp(ka, kb, 8), 0) << ordered[i];
  }
}

TEST_F(DecimalTest, KeyAtTheTopExponentFails) {
  // 0.99 99 50 x 100^63 rounds to 100^63 at a 3-byte key: byte 0 cannot
  // hold exponent 64, so the key is refused rather than wrapped.
  const char* values[] = {"9.99995e125", "-9.99995e125"};
  for (const char* v : values) {
    Decimal d = dec(v);
    uint8_t key[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(dcbeky(&d, key, 3), -E_RANGE) << v;
    // A refused key leaves the buffer untouched. With 4 bytes all the digits fit, so nothing
    // rounds and the key succeeds.
    EXPECT_EQ(key[0], 0xAA);
    EXPECT_EQ(dcbeky(&d, key, 4), 0) << v;
  }
  Decimal d = dec("1");
  uint8_t key[1];
  // A key length of 0 is refused with -E_INVALID.
  EXPECT_EQ(dcbeky(&d, key, 0), -E_INVALID);
}

TEST_F(DecimalTest, KeyDecoding) {
  struct Case {
    std::vector<uint8_t> key;
    const char* want;
  } cases[] = {
      {{0x3E, 0x62, 0x32, 0, 0, 0, 0, 0}, "-e1[1 50]"},
      {{0x80, 0, 0}, "+e0[]"},
      {{0x7F, 0, 0}, "+e0[]"},
      {{0xC1, 0, 0, 7}, "+e-1[7]"},
      {{0xBF, 0x0A}, "+e-1[10]"},
      {{0xC1}, "+e0[]"},
      {{0x3E, 0x63, 0x00, 0x00}, "-e1[1]"},
      {{0xC1, 100}, "error 13"},
      {{0x3E, 0x62, 0xFF}, "error 13"},
      {{0xC1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 50, 0, 0},
       "+e1[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 17]"},
  };
  for (const Case& c : cases) {
    Decimal d = dec("42");
    // d is set to 42 first so that a failing decode can be seen to leave it unchanged. Leading
    // zero digits lower the exponent: C1 00 00 07 is 7 x 100^-2, shown as e-1[7]. A digit above
    // 99, or a complemented byte that gives one, is error 13. A 17-digit run rounds as the
    // normaliser does.
    int rc = dcbdky(c.key.data(), static_cast<int>(c.key.size()), &d);
    EXPECT_EQ(rc < 0 ? "error " + std::to_string(-rc) : repr(d), c.want) << spaced_hex(c.key.data(), 2);
    if (rc < 0) {
      EXPECT_EQ(text_of(d), "42");
    }
  }
  Decimal d;
  uint8_t k[1] = {0x80};
  // A key length of 0 is refused with -E_INVALID, just as when writing a key.
  EXPECT_EQ(dcbdky(k, 0, &d), -E_INVALID);
}

TEST_F(DecimalTest, Complement) {
  uint8_t run[] = {1, 0, 50, 0, 0};
  dcbcpl(run, 5);
  // The complement is taken over the run up to its last non-zero digit, and the trailing zeros
  // stay zero: 1000000 - 10050 = 989950 gives 62 63 32. Applying it twice restores the run, and an
  // all-zero run is left as it is.
  EXPECT_EQ(spaced_hex(run, 5), "62 63 32 00 00");
  dcbcpl(run, 5);
  EXPECT_EQ(spaced_hex(run, 5), "01 00 32 00 00");
  uint8_t zeros[] = {0, 0};
  dcbcpl(zeros, 2);
  EXPECT_EQ(spaced_hex(zeros, 2), "00 00");
}

TEST_F(DecimalTest, Packed) {
  struct Case {
    std::vector<uint8_t> bytes;
    int places;
    const char* want;
  } reads[] = {
      {{0x12, 0x34, 0x5C}, 2, "123.45"},
      {{0x12, 0x34, 0x5D}, 2, "-123.45"},
      {{0x00, 0x0D}, 0, "0"},
      {{0x00, 0x1C}, 5, "0.00001"},
      {{0x9C}, 0, "9"},
      {{0x00, 0x05, 0x0C}, 1, "5"},
      {{0x12, 0x34, 0x5C}, 0, "12345"},
      {{0x12, 0x34, 0x5A}, 2, "error -1"},
      {{0x1A, 0x34, 0x5C}, 2, "error -1"},
      {{0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
        0x9D},
       0, "-9999999999999999999999999999999"},
      // 33 digits: the 17th base-100 digit rounds.
      {{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x15, 0x0C},
       0, "111111111111111111111111111111200"},
      {{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x14, 0x9C},
       0, "111111111111111111111111111111100"},
  };
  for (const Case& c : reads) {
    raz_err();
    Decimal d;
    int rc = pckdcb(c.bytes.data(), static_cast<int>(c.bytes.size()), &d, c.places);
    // pckdcb returns -1 itself, so the code is shown as "error -1" without negating. The last
    // nibble is the sign, C for positive and D for negative. A nibble of A as the sign or as a
    // digit fails, and that failure does not set err_last. places moves the decimal point to the
    // left.
    std::string got = rc < 0 ? "error " + std::to_string(rc) : text_of(d);
    EXPECT_EQ(got, c.want) << spaced_hex(c.bytes.data(), static_cast<int>(c.bytes.size()));
    if (rc == -1) {
      EXPECT_EQ(err_last(), 0);
    }
  }
  struct Write {
    const char* value;
    int len, places;
    const char* want;
  } writes[] = {
      {"123.45", 3, 2, "12 34 5C"},
      {"12345.6", 3, 2, "34 56 0C"},
      {"-1.239", 3, 2, "00 12 3D"},
      {"0", 2, 0, "00 0C"},
      {"-0.001", 2, 2, "00 0D"},
      {"7", 1, 0, "7C"},
      {"0.5", 2, 3, "50 0C"},
      {"1e20", 3, 0, "00 00 0C"},
  };
  for (const Write& c : writes) {
    Decimal d = dec(c.value);
    uint8_t out[8];
    ASSERT_EQ(dcbpck(&d, out, c.len, c.places), 0) << c.value;
    // Writing keeps only the digits that fit and truncates below the places: 12345.6 in 3 bytes
    // keeps 34560, -1.239 gives 123, and 1e20 leaves only zeros. A negative value that truncates
    // to zero keeps the D sign.
    EXPECT_EQ(spaced_hex(out, c.len), c.want) << c.value;
  }
  Decimal bad = dec("5");
  bad.digits[0] = 120;
  uint8_t out[4];
  EXPECT_EQ(dcbpck(&bad, out, 3, 0), -1);
  // A digit of 120 makes dcbpck fail, and a packed length of 0 makes pckdcb fail, each returning
  // -1.
  EXPECT_EQ(pckdcb(out, 0, &bad, 0), -1);
}

TEST_F(DecimalTest, RawForm) {
  Decimal d = dec("-0.005");
  uint8_t raw[kDecRawSize];
  dcbraw(&d, raw);
  // Exponent -1 little-endian, sign 0, one digit 50.
  EXPECT_EQ(spaced_hex(raw, 6), "FF FF 00 01 32 00");
  d = dec("1e125");
  dcbraw(&d, raw);
  EXPECT_EQ(spaced_hex(raw, 5), "3F 00 01 01 0A");
  Decimal back;
  ASSERT_EQ(rawdcb(raw, &back), 0);
  // The round trip must match the whole struct byte for byte, so the decoded digits past the count
  // must be zero.
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);

  struct Case {
    std::vector<uint8_t> head;  // first bytes; the rest are 0
    const char* want;
  } cases[] = {
      {{0x02, 0x00, 0x01, 0x02, 0x00, 0x07}, "+e1[7]"},
      {{0x40, 0x00, 0x01, 0x01, 0x05}, "error 13"},
      {{0x00, 0x80, 0x01, 0x01, 0x05}, "+e0[]"},
      {{0x01, 0x00, 0x01, 0x11}, "error 13"},
      {{0x01, 0x00, 0x01, 0x01, 100}, "error 13"},
      {{0x01, 0x00, 0x00, 0x00}, "+e0[]"},
      // Any sign byte but 0 is positive; bytes beyond the count are ignored.
      {{0x01, 0x00, 0x07, 0x01, 0x05, 0x09}, "+e1[5]"},
      {{0x01, 0x00, 0x00, 0x02, 0x00, 0x05}, "-e0[5]"},
      // A digit above 99 anywhere within the count, in either half.
      {{0x01, 0x00, 0x01, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 100}, "error 13"},
      {{0x01, 0x00, 0x01, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 255}, "error 13"},
      {{0x01, 0x00, 0x01, 0x03, 1, 228, 3}, "error 13"},
      {{0x01, 0x00, 0x01, 0x02, 99, 99, 200, 255}, "+e1[99 99]"},
      // Out of normal form: a trailing zero digit; an exponent past the
      // working form's bounds below.
      {{0x01, 0x00, 0x01, 0x03, 0x05, 0x07, 0x00}, "+e1[5 7]"},
      {{0x30, 0x00, 0x01, 0x01, 0x05}, "+e48[5]"},
      // Read in place by rawsmall or left to rawwork: eight digits and
      // nine, negative ones, integers of units past their last digit
      // (500, 5e16, 5e18), a small exponent and one past the bounds.
      {{0x02, 0x00, 0x00, 0x08, 12, 34, 56, 78, 90, 11, 22, 33}, "-e2[12 34 56 78 90 11 22 33]"},
      {{0x01, 0x00, 0x01, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "+e1[1 2 3 4 5 6 7 8 9]"},
      {{0x02, 0x00, 0x01, 0x01, 0x05}, "+e2[5]"},
      {{0x09, 0x00, 0x00, 0x02, 0x05, 0x01}, "-e9[5 1]"},
      {{0x0A, 0x00, 0x01, 0x01, 0x05}, "+e10[5]"},
      {{0xFE, 0xFF, 0x01, 0x01, 0x07}, "+e-2[7]"},
      {{0xC8, 0xFF, 0x00, 0x01, 0x05}, "-e-56[5]"},
  };
  for (const Case& c : cases) {
    uint8_t in[kDecRawSize] = {};
    // Each case's head bytes are copied over a zeroed buffer, so every byte not listed is 0. An
    // exponent of 64 or a count of 17 is error 13. An exponent of 0x8000 is -32768 and underflows
    // to zero.
    std::memcpy(in, c.head.data(), c.head.size());
    Decimal out;
    int rc = rawdcb(in, &out);
    EXPECT_EQ(rc < 0 ? "error " + std::to_string(-rc) : repr(out), c.want) << spaced_hex(in, 6);
    // A decoded Decimal has no stray digits beyond its count.
    for (int i = rc < 0 ? kDecDigits : out.count; i < kDecDigits; i++)
      EXPECT_EQ(out.digits[i], 0) << spaced_hex(in, 6) << " digit " << i;
    // The working form read straight from the bytes: the error rawdcb
    // gives, or what dcbwork makes of its Decimal (within the range
    // check's bounds: refused beyond them).
    DecWork w{}, want{};
    // rawwork must give the same negative code as rawdcb, 0 when the value lies outside the scale
    // bounds -40..40, and 1 with the same magnitude, scale and sign that dcbwork makes from the
    // decoded Decimal.
    const int straight = rawwork(in, &w, -40, 40);
    if (rc < 0) {
      EXPECT_EQ(straight, rc) << spaced_hex(in, 6);
    } else if (!dcbwork(&out, &want, -40, 40)) {
      EXPECT_EQ(straight, 0) << spaced_hex(in, 6);
    } else {
      EXPECT_EQ(straight, 1) << spaced_hex(in, 6);
      EXPECT_TRUE(w.mag == want.mag && w.scale == want.scale && w.sign == want.sign) << spaced_hex(in, 6);
    }
    // Read in place as a 64-bit value: only what rawwork takes, with the
    // same value and scale.
    int64_t v = 0;
    int32_t scale = 0;
    if (rawsmall(in, &v, &scale, -40, 40)) {
      EXPECT_EQ(straight, 1) << spaced_hex(in, 6);
      // The magnitude is taken as 0 - m in unsigned arithmetic, so the lowest int64 negates
      // without overflow. A negative v must go with sign 0.
      const uint64_t m = static_cast<uint64_t>(v);
      EXPECT_TRUE(want.mag == (v < 0 ? 0 - m : m) && want.scale == scale && want.sign == (v < 0 ? 0 : 1))
          << spaced_hex(in, 6);
    }
  }
  // The raw form writes 0 beyond the count, whatever the Decimal holds there.
  for (int count : {1, 7, 8, 9, 16}) {
    Decimal x{};
    x.exponent = 1;
    x.sign = 1;
    x.count = static_cast<uint8_t>(count);
    // Digits past the count are set to 77, and counts 1, 7, 8, 9 and 16 cover both 8-byte halves
    // and the point where they meet.
    for (int i = 0; i < kDecDigits; i++) x.digits[i] = static_cast<uint8_t>(i < count ? 1 + i : 77);
    dcbraw(&x, raw);
    for (int i = 0; i < kDecDigits; i++)
      EXPECT_EQ(raw[4 + i], i < count ? 1 + i : 0) << "count " << count << " digit " << i;
  }
}

TEST_F(DecimalTest, Constants) {
  EXPECT_EQ(dcbini(), 0);
  // Even at width 40, dcb_max prints in exponent form, because its plain form would need 80
  // digits.
  EXPECT_EQ(text_of(dcb_max), "9.99999999e79");
  EXPECT_EQ(text_of(dcb_min), "-9.99999999e79");
  EXPECT_EQ(text_of(dcb_half), "0.5");
  EXPECT_EQ(text_of(dcb_lmax), "2147483647");
  EXPECT_EQ(text_of(dcb_one), "1");
  EXPECT_EQ(repr(dcb_zero), "+e0[]");
}

}  // namespace
}  // namespace tmr
