// builtin_num_test.cpp - the numeric built-ins over expression texts
// compiled by the parser and run by the evaluator: angle units, domain and
// range errors, integer parts, rounding, remainders, factorials,
// permutations and combinations, and the test-mode random sequence.
//
// The language has no double constants: doubles come from functions, so
// sqr(6.25) stands for the double 2.5 below.
#include <gtest/gtest.h>

#include <string>

#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_frame_testkit.h"
#include "lang/builtins/builtin_num.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

struct NumCase {
  const char* text;
  int mda;  // tmrmda: 0 degrees, 1 radians, 2 grads
  const char* want;
};

const NumCase kNumCases[] = {
    // angle units
    {"sin(90)", 0, "r:1"},
    {"acos(0)", 0, "r:90"},
    {"asin(1)", 2, "r:100"},
    {"sin(pi/2)", 1, "r:1"},
    {"cos(200)", 2, "r:-1"},
    {"tan(45)", 0, "r:1"},
    {"atan(1)", 0, "r:45"},
    {"atan2(1, 0)", 0, "r:90"},
    {"atan2(0, -1)", 2, "r:200"},
    {"atan2(1, 1)", 1, "r:0.7853981634"},
    {"atan2(0, 0)", 0, "E50 atan2"},
    {"atan2(1, 'x')", 0, "E10"},
    // domains
    {"sin(1e10)", 0, "E50 sin"},
    {"cos(-1e9)", 0, "r:0.1736481788"},
    {"asin(1.5)", 0, "E12 asin"},
    {"acos(-1.0001)", 0, "E12 acos"},
    {"ln(0)", 0, "E52 ln"},
    {"log(0)", 0, "E52 log"},
    {"ln(-1)", 0, "E14 ln"},
    {"log(1000)", 0, "r:3"},
    {"ln(1)", 0, "r:0"},
    {"sqr(-4)", 0, "E11"},
    {"sqr(2.25)", 0, "r:1.5"},
    {"sqr('4')", 0, "E10"},
    {"ach(0.5)", 0, "E15 ach"},
    {"ach(2)", 0, "r:1.316957897"},
    {"ach(-2)", 0, "r:1.316957897"},
    {"ash(-1)", 0, "r:-0.881373587"},
    {"ash(1e41)", 0, "E13 ash"},
    {"ath(0.5)", 0, "r:0.5493061443"},
    {"ath(-1)", 0, "E15 ath"},
    {"th(1)", 0, "r:0.761594156"},
    {"th(185)", 0, "E13 th"},
    {"sh(184.8999)", 0, "r:9.999453814e+79"},
    {"ch(-184.9)", 0, "E13 ch"},
    // exp: refused where the result would reach 1e80
    {"exp(-200)", 0, "r:0"},
    {"exp(0)", 0, "r:1"},
    {"exp(184.2)", 0, "r:9.932156786e+79"},
    {"exp(184.21)", 0, "E13 exp"},
    {"exp(185)", 0, "E13 exp"},
    // integer parts
    {"int(-2.5)", 0, "i:-3"},
    {"fix(-2.5)", 0, "i:-2"},
    {"int(-sqr(6.25))", 0, "i:-3"},
    {"fix(-sqr(6.25))", 0, "i:-2"},
    {"int(sqr(9e24))", 0, "r:3e+12"},
    {"fix(-sqr(9e24))", 0, "r:-3e+12"},
    {"int(3e12)", 0, "d:3000000000000"},
    {"int(-7.25)", 0, "i:-8"},
    {"int(-7)", 0, "i:-7"},
    {"fix(7.99)", 0, "i:7"},
    {"int(-2147483647.5)", 0, "d:-2147483648"},
    {"int('x')", 0, "E10 int"},
    {"fix([2024/1/1])", 0, "E10 fix"},
    // sign and magnitude
    {"sgn(-3)", 0, "i:-1"},
    {"sgn(0.0)", 0, "i:0"},
    {"sgn(sqr(4))", 0, "i:1"},
    {"sgn('a')", 0, "E10 sgn"},
    {"abs(-5)", 0, "i:5"},
    {"abs(-1.5)", 0, "d:1.5"},
    {"abs(-sqr(4))", 0, "r:2"},
    {"abs(0-2147483646-2)", 0, "d:2147483648"},
    {"abs('x')", 0, "E10 abs"},
    // rounding
    {"ar2(2.345)", 0, "d:2.35"},
    {"ar2(-0.125)", 0, "d:-0.13"},
    {"ar2(-0.004)", 0, "d:0"},
    {"ar2(-sqr(0.015625))", 0, "r:-0.12"},
    {"ar2(7)", 0, "i:7"},
    {"ar2('x')", 0, "E10 ar2"},
    {"arr(7, 2)", 0, "d:8"},
    {"arr(-7, 2)", 0, "d:-8"},
    {"arr(7, 0)", 0, "i:7"},
    {"arr('x', 0)", 0, "t:x"},
    {"arr(1234, 100)", 0, "d:1200"},
    {"arr(1.26, 0.05)", 0, "d:1.25"},
    {"arr(-sqr(6.25), 1)", 0, "r:-3"},
    {"arr(1e40, 1e-10)", 0, "d:1e40"},
    // to a power of ten: rounded on the digits where they are few
    {"arr(2.345, 0.01)", 0, "d:2.35"},
    {"arr(-2.345, 0.01)", 0, "d:-2.35"},
    {"arr(-0.004, 0.01)", 0, "d:0"},
    {"arr(1.25, 0.1)", 0, "d:1.3"},
    {"arr(1234.5, 10)", 0, "d:1230"},
    {"arr(999.96, 0.1)", 0, "d:1000"},
    {"arr(0.5, 1000000)", 0, "d:0"},
    {"arr(123456789.123456789, 0.0001)", 0, "d:123456789.1235"},
    // Decimals of 10 to 16 base-100 digits: halves of both signs, odd
    // and even steps, a carry into a new first digit, a quotient of 31
    // digits (kept), a product back beyond the range
    {"arr(1234567890123456.78905, 0.0001)", 0, "d:1234567890123456.7891"},
    {"arr(-1234567890123456.78905, 0.0001)", 0, "d:-1234567890123456.7891"},
    {"arr(1234567890123456.78904999, 0.0001)", 0, "d:1234567890123456.789"},
    {"arr(12345678901234567890123456.785, 0.01)", 0, "d:12345678901234567890123456.79"},
    {"arr(-12345678901234567.5, 1)", 0, "d:-12345678901234568"},
    {"arr(123456789012345678950, 100)", 0, "d:123456789012345679000"},
    {"arr(-9999999999999999999.95, 0.1)", 0, "d:-10000000000000000000"},
    {"arr(123456789012345678901234567890.5, 0.1)", 0, "d:123456789012345678901234567890.5"},
    {"arr(9.5e125, 1e125)", 0, "E13"},
    {"arr(7, 'x')", 0, "E10"},
    // remainders
    {"mod(7, 3)", 0, "i:1"},
    {"mod(-7, 3)", 0, "i:-1"},
    {"mod(7, 0)", 0, "i:7"},
    {"mod(7, 1 + 2)", 0, "i:1"},
    {"mod(-7, 0 - 3)", 0, "i:-1"},
    {"mod(7, 2.5)", 0, "d:2"},
    {"mod(2147483647 * 2, 5)", 0, "d:4"},
    {"mod(0-2147483646-2, -1)", 0, "i:0"},
    {"mod(7.5, 2)", 0, "d:1.5"},
    {"mod(-7.5, 2)", 0, "d:-1.5"},
    {"mod(7.5, 0.0)", 0, "d:7.5"},
    {"mod(sqr(56.25), 2)", 0, "r:1.5"},
    {"mod(sqr(49), sqr(0))", 0, "r:7"},
    {"mod(7, sqr(0))", 0, "i:7"},
    {"mod('a', 2)", 0, "E10 mod"},
    {"mod(2, 'a')", 0, "E10 mod"},
    // factorials
    {"fac(0)", 0, "i:1"},
    {"fac(12)", 0, "i:479001600"},
    {"fac(13)", 0, "d:6227020800"},
    {"fac(20)", 0, "d:2432902008176640000"},
    {"fac(sqr(16))", 0, "i:24"},
    {"fac(59)", 0, "E13 fac"},
    {"fac(-1)", 0, "E50 fac"},
    {"fac(2.5)", 0, "E50 fac"},
    {"fac(sqr(6.25))", 0, "E50 fac"},
    {"fac('5')", 0, "E10 fac"},
    // permutations and combinations
    {"anp(5, 2)", 0, "i:20"},
    {"anp(5, 0)", 0, "i:1"},
    {"anp(0, 0)", 0, "i:1"},
    {"anp(13, 13)", 0, "d:6227020800"},
    {"anp(20, 10)", 0, "d:670442572800"},
    {"anp(-1, 0)", 0, "E50 anp"},
    {"anp(3, 'x')", 0, "E10 anp"},
    {"cnp(5, 2)", 0, "i:10"},
    {"cnp(5, 5)", 0, "i:1"},
    {"cnp(34, 17)", 0, "d:2333606220"},
    {"cnp(33, 16)", 0, "d:1166803110"},  // the partials passed 2^31 / 33
    {"cnp(60, 30)", 0, "d:118264581564861424"},
    {"cnp(2, 3)", 0, "E50 cnp"},
    {"cnp(2, -1)", 0, "E50 cnp"},
    // constants
    {"pi", 0, "d:3.14159265358979323846264338328"},  // 31 digits
};

TEST_F(BuiltinTest, NumericCases) {
  for (const NumCase& c : kNumCases) {
    sv_tmrmda = static_cast<uint8_t>(c.mda);
    EXPECT_EQ(value(c.text), c.want) << c.text << " with tmrmda " << c.mda;
  }
}

// fac(58) is formed in the language's order (the factors above the highest
// multiple of 4, then four at a time) and rounded to the Decimal's
// precision; it stays below 1e80.
TEST_F(BuiltinTest, LargestFactorial) {
  std::string s = value("fac(58)");
  ASSERT_EQ(s.substr(0, 2), "d:") << s;
  EXPECT_EQ(value("fac(58) / 2350561331282878571829474910515e48 - 1 < 1e-30"), "i:1");
}

// The test-mode generator: seeded with 314, each draw is bits 16 to 30 of
// state x 214013 + 2531011. The first draws, computed by hand from that
// rule: 1064, 7615, 27260, 21677, 3599, 32374.
TEST_F(BuiltinTest, RandomSequenceInTestMode) {
  const char* const want[] = {"r:1064", "r:7615", "r:27260", "r:21677", "r:3599", "r:32374"};
  for (const char* w : want) EXPECT_EQ(value("rnd(32767)"), w);
  ini_rnd();
  EXPECT_EQ(value("rnd(1)"), "r:0.03247169408");
  EXPECT_EQ(value("rnd(0)"), "r:0");
  EXPECT_EQ(value("rnd('x')"), "E10");
}

// Each shared routine refuses a node code that is not one of its own.
TEST_F(BuiltinTest, SharedRoutinesRefuseOtherCodes) {
  struct Routine {
    NodeFn fn;
    const char* name;
  };
  const Routine routines[] = {{sin_f, "sin_f"}, {asin_f, "asin_f"}, {sh_f, "sh_f"},
                              {ash_f, "ash_f"}, {log_f, "log_f"}};
  for (const Routine& r : routines) {
    ExprNode n{FN_ABS, 0, 1, 0, 0, 0};
    TypedValue v{};
    raz_err();
    EXPECT_EQ(r.fn(&v, &u_, &n), -E_INVALID) << r.name;
    EXPECT_STREQ(err_name(), r.name);
  }
}

}  // namespace
}  // namespace tmr
