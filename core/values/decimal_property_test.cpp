// decimal_property_test.cpp - properties of Decimals over many seeded
// random values: key order is numeric order, the byte forms and the text
// round-trip, and the four operations agree with independent oracles
// (__int128 for integers, long double for the rest).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/values/decimal_work.h"
#include "tests/support/decimal_form.h"

namespace tmr {
namespace {

constexpr int kRounds = 100000;

bool same(const Decimal& a, const Decimal& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string show(const Decimal& d) {
  char buf[41];
  if (dcbstr(&d, buf, 40) < 0) return "?";
  return buf;
}

// The exact value as a long double (the 40-character text holds every digit).
long double approx(const Decimal& d) { return std::strtold(show(d).c_str(), nullptr); }

class Gen {
 public:
  explicit Gen(uint64_t seed) : rng_(seed) {}

  int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

  // A random normal-form Decimal with exponents in lo..hi; digits lean
  // towards 0, 1, 50 and 99, where carries and rounding happen.
  Decimal decimal(int lo = kDecExpMin, int hi = kDecExpMax, int min_count = 0) {
    for (;;) {
      uint8_t digits[kDecDigits];
      int count = min_count + below(kDecDigits + 1 - min_count);
      for (int i = 0; i < count; i++) {
        static const uint8_t kEdge[] = {0, 1, 50, 99};
        digits[i] = below(4) == 0 ? kEdge[below(4)] : static_cast<uint8_t>(below(100));
      }
      Decimal d;
      if (dcbmak(&d, below(2), lo + below(hi - lo + 1), digits, count) == 0 &&
          d.count >= min_count)
        return d;
    }
  }

  // A value near `a`: the same exponent with one digit changed, a digit
  // more or less, or the sign flipped.
  Decimal near(const Decimal& a) {
    Decimal b = a;
    switch (below(4)) {
      case 0:
        if (b.count > 0) b.digits[below(b.count)] = static_cast<uint8_t>(below(100));
        break;
      case 1:
        if (b.count < kDecDigits) b.digits[b.count++] = static_cast<uint8_t>(1 + below(99));
        break;
      case 2:
        if (b.count > 1) b.digits[--b.count] = 0;
        break;
      default:
        dcbneg(&b);
    }
    Decimal n;
    if (dcbmak(&n, b.sign, b.exponent, b.digits, b.count) < 0) return a;
    return n;
  }

  // A signed integer of 1 to `max_digits` decimal digits.
  int64_t integer(int max_digits) {
    int len = 1 + below(max_digits);
    int64_t v = 0;
    for (int i = 0; i < len; i++) v = v * 10 + below(10);
    return below(2) ? -v : v;
  }

 private:
  std::mt19937_64 rng_;
};

std::string i128_text(__int128 v) {
  if (v == 0) return "0";
  bool neg = v < 0;
  unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : v;
  std::string s;
  for (; m; m /= 10) s += static_cast<char>('0' + static_cast<int>(m % 10));
  if (neg) s += '-';
  std::reverse(s.begin(), s.end());
  return s;
}

Decimal from_int(int64_t v) {
  Decimal d;
  EXPECT_EQ(dcbasc(&d, std::to_string(v).c_str()), 0);
  return d;
}

TEST(DecimalProperty, KeyOrderIsNumericOrder) {
  Gen g(1);
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.decimal();
    Decimal b = g.below(2) ? g.near(a) : g.decimal();
    uint8_t ka[kDecKeySize], kb[kDecKeySize];
    ASSERT_EQ(dcbeky(&a, ka, kDecKeySize), 0);
    ASSERT_EQ(dcbeky(&b, kb, kDecKeySize), 0);
    int bytes = std::memcmp(ka, kb, kDecKeySize);
    int cmp = dcbcmp(&a, &b);
    ASSERT_EQ(bytes < 0 ? -1 : bytes > 0 ? 1 : 0, cmp) << show(a) << " " << show(b);
    ASSERT_EQ(dcbcmp(&b, &a), -cmp);
    long double la = approx(a), lb = approx(b);
    if (la != lb) {
      ASSERT_EQ(cmp, la < lb ? -1 : 1) << show(a) << " " << show(b);
    }

    Decimal back;
    ASSERT_EQ(dcbdky(ka, kDecKeySize, &back), 0);
    ASSERT_TRUE(same(back, a)) << show(a);

    // Shorter keys round, so they may tie, but never reverse the order.
    int n = 1 + g.below(kDecKeySize);
    uint8_t sa[kDecKeySize], sb[kDecKeySize];
    if (dcbeky(&a, sa, n) == 0 && dcbeky(&b, sb, n) == 0) {
      int sbytes = std::memcmp(sa, sb, n);
      if (cmp < 0) {
        ASSERT_LE(sbytes, 0) << show(a) << " " << show(b) << " n=" << n;
      }
      if (cmp > 0) {
        ASSERT_GE(sbytes, 0) << show(a) << " " << show(b) << " n=" << n;
      }
      ASSERT_EQ(dcbdky(sa, n, &back), 0);
      ASSERT_TRUE(testkit::dec_normal(back));
      if (a.count <= n - 1) {
        ASSERT_TRUE(same(back, a)) << show(a) << " n=" << n;
      }
    }
  }
}

TEST(DecimalProperty, TextRawAndPackedRoundTrip) {
  Gen g(2);
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.decimal();
    Decimal back;
    std::string text = show(a);
    ASSERT_EQ(dcbasc(&back, text.c_str()), 0) << text;
    ASSERT_TRUE(same(back, a)) << text;

    int width = g.below(61);
    char buf[61];
    int rc = dcbstr(&a, buf, width);
    if (rc == 0) {
      ASSERT_LE(static_cast<int>(std::strlen(buf)), width) << text << " at " << width;
    } else {
      ASSERT_LT(width, 8) << text;
    }

    uint8_t raw[kDecRawSize];
    dcbraw(&a, raw);
    ASSERT_EQ(rawdcb(raw, &back), 0);
    ASSERT_TRUE(same(back, a)) << text;

    // Packed: the value cut at p places, when its integer digits fit.
    int len = 1 + g.below(16);
    int places = g.below(std::min(16, 2 * len));
    int int_digits = a.count > 0 && a.exponent > 0 ? 2 * a.exponent : 0;
    if (int_digits <= 2 * len - 1 - places) {
      uint8_t packed[16];
      ASSERT_EQ(dcbpck(&a, packed, len, places), 0);
      ASSERT_EQ(pckdcb(packed, len, &back, places), 0);
      Decimal cut = a;
      dcbcut(&cut, places);
      ASSERT_TRUE(same(back, cut)) << text << " len " << len << " places " << places;
    }
  }
}

TEST(DecimalProperty, IntegerArithmeticIsExact) {
  Gen g(3);
  for (int r = 0; r < kRounds; r++) {
    int64_t i = g.integer(16), j = g.integer(16);
    Decimal a = from_int(i), b = from_int(j), out;
    ASSERT_EQ(dcbadd(&out, &a, &b, 0), 0);
    ASSERT_EQ(show(out), i128_text(static_cast<__int128>(i) + j));
    ASSERT_EQ(dcbadd(&out, &a, &b, 1), 0);
    ASSERT_EQ(show(out), i128_text(static_cast<__int128>(i) - j));
    ASSERT_EQ(dcbmul(&out, &a, &b), 0);
    ASSERT_EQ(show(out), i128_text(static_cast<__int128>(i) * j));
    ASSERT_TRUE(testkit::dec_normal(out));

    if (j == 0) {
      ASSERT_EQ(dcbdiv(&out, &a, &b), -53);
      continue;
    }
    // Long division in __int128, 40 base-100 digits, rounded by the
    // normaliser at the 17th significant one.
    unsigned __int128 x = i < 0 ? -static_cast<__int128>(i) : i;
    unsigned __int128 y = j < 0 ? -static_cast<__int128>(j) : j;
    std::vector<uint8_t> digits;
    for (unsigned __int128 q = x / y; q; q /= 100) {
      digits.insert(digits.begin(), static_cast<uint8_t>(q % 100));
    }
    int exponent = static_cast<int>(digits.size());
    unsigned __int128 rem = x % y;
    while (digits.size() < 40) {
      rem *= 100;
      digits.push_back(static_cast<uint8_t>(rem / y));
      rem %= y;
    }
    Decimal want;
    ASSERT_EQ(dcbmak(&want, (i < 0) == (j < 0), exponent, digits.data(), 40), 0);
    ASSERT_EQ(dcbdiv(&out, &a, &b), 0);
    ASSERT_TRUE(same(out, want)) << i << " / " << j << " = " << show(out) << " not " << show(want);

    int32_t small = static_cast<int32_t>(i % 2147483648LL);
    ASSERT_EQ(lngdcb(&out, small), 0);
    int32_t back = 0;
    ASSERT_EQ(dcblng(&out, &back), small == INT32_MIN ? -50 : 0);
    if (small != INT32_MIN) {
      ASSERT_EQ(back, small);
    }
  }
}

// The digit-run product and sum (oracles of the short way through binary
// integers).
int run_mul(Decimal* out, const Decimal& a, const Decimal& b) {
  uint8_t prod[2 * kDecDigits + 1] = {};
  int carry = 0;
  std::vector<int> acc(a.count + b.count + 1, 0);
  for (int i = 0; i < a.count; i++)
    for (int j = 0; j < b.count; j++) acc[i + j + 1] += a.digits[i] * b.digits[j];
  for (int p = a.count + b.count - 1; p >= 0; p--) {
    int t = acc[p] + carry;
    prod[p] = static_cast<uint8_t>(t % 100);
    carry = t / 100;
  }
  return dcbmak(out, (a.sign == 0) == (b.sign == 0), a.exponent + b.exponent, prod,
                a.count + b.count);
}

int run_add(Decimal* out, const Decimal& a, const Decimal& b) {
  Decimal xm = a, ym = b;
  xm.sign = ym.sign = 1;
  bool a_larger = dcbcmp(&xm, &ym) >= 0;
  const Decimal* larger = a_larger ? &a : &b;
  const Decimal* smaller = a_larger ? &b : &a;
  return a.sign == b.sign ? dcbuad(out, larger->sign, larger, smaller)
                          : dcbusb(out, larger->sign, larger, smaller);
}

// Sums and products of operands around 9 digits, whose last digits lie
// around 9 places apart, agree with the digit runs: sums with the window
// routines as dcbadd picks them by magnitude, products with the exact
// product rounded by the normaliser.
TEST(DecimalProperty, ShortOperandsAgreeWithDigitRuns) {
  Gen g(6);
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.decimal(-3, 8, 1), b = g.decimal(-3, 8, 1);
    for (Decimal* x : {&a, &b}) {
      // Mostly 7 to 11 digits, the edge of the short way.
      if (x->count > 11 || x->count < 7) {
        int n = 7 + g.below(5);
        for (int i = x->count; i < n; i++) x->digits[i] = static_cast<uint8_t>(1 + g.below(99));
        Decimal t;
        ASSERT_EQ(dcbmak(&t, x->sign, x->exponent, x->digits, n), 0);
        *x = t;
      }
    }
    for (int mode = 0; mode < 2; mode++) {
      Decimal y = b;
      if (mode == 1) dcbneg(&y);
      Decimal want, got;
      int wr = run_add(&want, a, y);
      int gr = dcbadd(&got, &a, &b, mode);
      ASSERT_EQ(gr, wr);
      ASSERT_TRUE(same(got, want)) << show(a) << (mode ? " - " : " + ") << show(b) << " = "
                                   << show(got) << " not " << show(want);
    }
    Decimal want, got;
    int wr = run_mul(&want, a, b);
    ASSERT_EQ(dcbmul(&got, &a, &b), wr);
    ASSERT_TRUE(same(got, want)) << show(a) << " * " << show(b);
  }
}

TEST(DecimalProperty, ShortWayAtTheExponentLimitsAndDigitCounts) {
  // Results near the largest and smallest exponents (overflow, underflow to
  // zero), with trailing zero digits and at 1, 9 and 10 digits: the short
  // way must give what the digit runs give, error or value.
  struct Run {
    int count;
    uint8_t digits[9];
  };
  const Run runs[] = {{1, {1}},  {1, {10}},     {1, {99}},
                      {2, {99, 99}}, {2, {1, 50}}, {9, {99, 99, 99, 99, 99, 99, 99, 99, 99}},
                      {9, {1, 0, 0, 0, 0, 0, 0, 0, 1}}, {5, {12, 0, 0, 0, 0}}};
  const int exps[] = {-64, -63, -40, -33, -32, -31, -1, 0, 1, 31, 32, 33, 40, 62, 63};
  std::vector<Decimal> values;
  for (const Run& r : runs)
    for (int e : exps)
      for (int sign : {0, 1}) {
        Decimal d;
        if (dcbmak(&d, sign, e, r.digits, r.count) == 0) values.push_back(d);
      }
  for (const Decimal& a : values)
    for (const Decimal& b : values) {
      Decimal want, got;
      int wr = run_mul(&want, a, b);
      ASSERT_EQ(dcbmul(&got, &a, &b), wr) << show(a) << " * " << show(b);
      if (wr == 0) {
        ASSERT_TRUE(same(got, want)) << show(a) << " * " << show(b);
      }
      wr = run_add(&want, a, b);
      ASSERT_EQ(dcbadd(&got, &a, &b, 0), wr) << show(a) << " + " << show(b);
      if (wr == 0) {
        ASSERT_TRUE(same(got, want)) << show(a) << " + " << show(b);
      }
    }
}

TEST(DecimalProperty, DecimalAndIntegerAgreeWithConvertedInteger) {
  // dcbaddl against lngdcb then dcbadd: the short way applies near the
  // integers (few digits, small exponents) and falls back beyond them.
  Gen g(8);
  static const int32_t kEdges[] = {0, 1, -1, 99, 100, -100, 2147483647, -2147483647 - 1};
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.below(20) == 0 ? dcb_zero : g.decimal(-12, 14);
    int32_t n = g.below(4) == 0 ? kEdges[g.below(8)]
                                : static_cast<int32_t>(g.integer(9) % 2147483647);
    Decimal d;
    ASSERT_EQ(lngdcb(&d, n), 0);
    for (int mode = 0; mode < 3; mode++) {
      Decimal want, got;
      int wr = mode == 2 ? dcbadd(&want, &d, &a, 1) : dcbadd(&want, &a, &d, mode);
      int gr = dcbaddl(&got, &a, n, mode);
      ASSERT_EQ(gr, wr);
      if (wr == 0) {
        ASSERT_TRUE(same(got, want)) << show(a) << " mode " << mode << " " << n << " = "
                                     << show(got) << " not " << show(want);
      }
    }
  }
}

// The rounding arr stands for, through the digit runs: divide by the
// step, keep a quotient of 16 or more as it is, else add one half to the
// magnitude, truncate, multiply back. Returns its error or 0.
int run_round_by(Decimal* out, const Decimal& a, const Decimal& step) {
  Decimal q;
  int r = dcbdiv(&q, &a, &step);
  if (r < 0) return r;
  if (q.count != 0 && q.exponent >= 16) {
    *out = a;
    return 0;
  }
  bool negative = q.sign == 0 && q.count != 0;
  q.sign = 1;
  Decimal sum;
  if ((r = run_add(&sum, q, dcb_half)) < 0) return r;
  dcbint(&sum);
  if ((r = run_mul(out, sum, step)) < 0) return r;
  if (negative) dcbneg(out);
  return 0;
}

// The same to a step 10^p (what dcbrnd10 stands for).
int run_round(Decimal* out, const Decimal& a, int p) {
  Decimal step;
  EXPECT_EQ(dcbasc(&step, ("1e" + std::to_string(p)).c_str()), 0);
  return run_round_by(out, a, step);
}

// dcbrnd10 gives what the general way gives, or declines with d untouched.
void check_round(const Decimal& a, int p) {
  Decimal got = a, want;
  int wr = run_round(&want, a, p);
  if (dcbrnd10(&got, p) == 0) {
    ASSERT_TRUE(same(got, a));
    return;
  }
  ASSERT_EQ(wr, 0) << show(a) << " to 1e" << p;
  ASSERT_TRUE(same(got, want)) << show(a) << " to 1e" << p << " = " << show(got) << " not "
                               << show(want);
}

TEST(DecimalProperty, RoundingToPowersOfTenAgreesWithDivision) {
  Gen g(9);
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.below(20) == 0 ? dcb_zero
                : g.below(2)     ? g.decimal(-31, 31)
                                 : g.decimal(kDecExpMin, kDecExpMax, 12);
    int p = g.below(2) ? g.below(63) - 31 : std::clamp(2 * a.exponent - g.below(40), -130, 125);
    ASSERT_NO_FATAL_FAILURE(check_round(a, p));
  }
}

TEST(DecimalProperty, RoundingToPowersOfTenAtTheEdges) {
  // 16 digits with a quotient of 16 or 17 digits (odd steps shift by one
  // decimal), halves of both signs, a carry out of the first digit, a
  // quotient of exponent 15 and 16, results at the exponent limits.
  struct Case {
    const char* value;
    int p;
  } cases[] = {
      {"12345678901234567890123456789012", 1},  // quotient of 17 digits
      {"1234567890123456789012345678901.5", 0},
      {"-1234567890123456789012345678901.5", 0},
      {"2.5", 0},           {"-2.5", 0},       {"0.05", -1},      {"-0.05", -1},
      {"0.0049999999999999999999999999999999", -2},
      {"9999999999999999.99999999999999995", -4},
      {"99999999999999999999999999999.95", -1},  // the carry makes 10^29
      {"-99999999999999999999999999999.95", -1},
      {"999999999999999999999999999999.5", 0},   // quotient of exponent 15
      {"9999999999999999999999999999999.5", 0},  // quotient of exponent 16: kept
      {"1234.56789", -4},   {"1234.56785", -4},   {"-1234.56785", -4},
      {"9.99999999999999e125", 124},  {"9.5e125", 125},  // the product overflows
      {"9.99999999999999e125", -4},   // the quotient overflows
      {"1e-125", -130},     {"5e-131", -130},  {"1e-130", 3},
      {"0.37", 2},          {"12345678.12345678", 5}, {"-12345678.12345678", 7},
  };
  for (const Case& c : cases) {
    Decimal a;
    ASSERT_EQ(dcbasc(&a, c.value), 0) << c.value;
    SCOPED_TRACE(std::string(c.value) + " to 1e" + std::to_string(c.p));
    ASSERT_NO_FATAL_FAILURE(check_round(a, c.p));
  }
  // The common cases are taken, not sent to the general way.
  Decimal d;
  ASSERT_EQ(dcbasc(&d, "-12345678901234.56789"), 0);
  ASSERT_EQ(dcbrnd10(&d, -4), 1);
  EXPECT_EQ(show(d), "-12345678901234.5679");
  ASSERT_EQ(dcbasc(&d, "421390911436664428118494024352.64"), 0);
  ASSERT_EQ(dcbrnd10(&d, -4), 1);
  EXPECT_EQ(show(d), "421390911436664428118494024352.64");
}

// workarr_by gives what the digit runs give for arr(a, step), or declines
// with w untouched (`taken`: whether it took it; a case that must be
// taken says so in *taken).
void check_round_by(const Decimal& a, const Decimal& step, bool* taken) {
  constexpr int kLo = -40, kHi = 40;
  DecWork w, s;
  const bool must = *taken;
  *taken = false;
  ASSERT_TRUE(dcbwork(&a, &w, kLo, kHi) && dcbwork(&step, &s, kLo, kHi));
  const DecWork before = w;
  if (!workarr_by(&w, &s, kLo, kHi)) {
    ASSERT_EQ(std::memcmp(&w, &before, sizeof w), 0);
    ASSERT_FALSE(must) << show(a) << " by " << show(step);
    return;
  }
  *taken = true;
  Decimal want, got;
  ASSERT_EQ(run_round_by(&want, a, step), 0) << show(a) << " by " << show(step);
  workdcb(&w, &got);
  ASSERT_TRUE(same(got, want)) << show(a) << " by " << show(step) << " = " << show(got) << " not "
                               << show(want);
}

TEST(DecimalProperty, RoundingToAStepAgreesWithDivision) {
  // Values of any digits by steps of 1 to 4 digits (halves often met:
  // quotients of few digits), by steps of many digits and by far ones.
  Gen g(12);
  int taken = 0;
  for (int r = 0; r < kRounds; r++) {
    const Decimal a = g.below(20) == 0 ? dcb_zero : g.below(2) ? g.decimal(-4, 5) : g.decimal(-12, 12);
    Decimal step = g.below(8) == 0 ? g.decimal(-18, 18) : g.decimal(-2, 2);
    if (step.count > 2 && g.below(4) != 0) step.count = static_cast<uint8_t>(1 + g.below(2));
    if (dcbmak(&step, 1, step.exponent, step.digits, step.count) < 0 || step.count == 0) continue;
    bool took = false;
    ASSERT_NO_FATAL_FAILURE(check_round_by(a, step, &took));
    taken += took ? 1 : 0;
  }
  // (Most of them: a quotient within 63 bits.)
  EXPECT_GT(taken, kRounds / 3);
}

TEST(DecimalProperty, RoundingToAStepAtTheEdges) {
  // Halves of both signs, just below and above a half, a quotient of 0,
  // one whose rounding carries a digit, steps of several digits, and
  // fractions beyond 63 bits (declined).
  struct Case {
    const char* value;
    const char* step;
    bool taken;
  } cases[] = {
      {"2.125", "0.05", true},         {"-2.125", "0.05", true},   {"2.1249999", "0.05", true},
      {"2.1250001", "0.05", true},     {"0.024", "0.05", true},    {"-0.025", "0.05", true},
      {"0", "0.3", true},              {"7.5", "3", true},          {"-7.5", "3", true},
      {"99.99", "0.25", true},         {"1234567.89", "0.125", true}, {"10", "0.3", true},
      {"0.123456789", "0.0007", true}, {"999999999999.995", "0.01", true},
      {"92233720368547758.07", "0.03", true},   // (2^63 - 1) / 3, the widest taken
      {"92233720368547758.08", "0.03", false},  // 2^63 / 3: declined
      {"1234567890123456789012345678901.5", "0.5", false},
      {"5e-30", "0.25", false},
  };
  for (const Case& c : cases) {
    Decimal a, step;
    ASSERT_EQ(dcbasc(&a, c.value), 0) << c.value;
    ASSERT_EQ(dcbasc(&step, c.step), 0) << c.step;
    SCOPED_TRACE(std::string(c.value) + " by " + c.step);
    bool took = c.taken;
    ASSERT_NO_FATAL_FAILURE(check_round_by(a, step, &took));
    EXPECT_EQ(took, c.taken);
  }
}

// Sums and products of operands of up to 16 digits (the 128-bit way and
// the general one) agree with the digit runs, errors included.
TEST(DecimalProperty, WideOperandsAgreeWithDigitRuns) {
  Gen g(12);
  for (int r = 0; r < kRounds; r++) {
    bool near_limits = g.below(8) == 0;
    int lo = near_limits ? kDecExpMin : -20, hi = near_limits ? kDecExpMax : 20;
    Decimal a = g.decimal(lo, hi, g.below(3) == 0 ? 0 : 10);
    Decimal b = g.below(4) == 0 ? g.near(a) : g.decimal(lo, hi, g.below(2) ? 0 : 12);
    for (int mode = 0; mode < 2; mode++) {
      Decimal y = b;
      if (mode == 1) dcbneg(&y);
      Decimal want, got;
      int wr = run_add(&want, a, y);
      ASSERT_EQ(dcbadd(&got, &a, &b, mode), wr) << show(a) << (mode ? " - " : " + ") << show(b);
      if (wr == 0) {
        ASSERT_TRUE(same(got, want)) << show(a) << (mode ? " - " : " + ") << show(b) << " = "
                                     << show(got) << " not " << show(want);
      }
    }
    Decimal want, got;
    int wr = run_mul(&want, a, b);
    ASSERT_EQ(dcbmul(&got, &a, &b), wr) << show(a) << " * " << show(b);
    if (wr == 0) {
      ASSERT_TRUE(same(got, want)) << show(a) << " * " << show(b);
    }
  }
}

TEST(DecimalProperty, WideOperandsAtTheEdges) {
  // Full precision, a carry out of the first digit, halves at the 17th
  // digit of both signs, exponent overflow (the error) and underflow,
  // products beyond 128 bits, a smaller operand far below the larger one.
  struct Case {
    const char* a;
    const char* b;
  } cases[] = {
      {"99999999999999999999999999999999", "1"},
      {"99999999999999999999999999999999", "0.5"},
      {"99999999999999999999999999999999", "0.49"},
      {"-99999999999999999999999999999999", "-0.5"},
      {"12345678901234567890123456789012", "1.0001"},
      {"-12345678901234567890123456789012", "1.0001"},
      {"12345678901234567890123456789015", "0.1"},  // a half at the 17th digit
      {"-12345678901234567890123456789015", "0.1"},
      {"99999999999999999999999999999999", "99999999999999999999999999999999"},  // > 128 bits
      {"1844674407370955161.5", "18446744073709551616"},  // around 2^64
      {"9.9999999999999999999999999999999e125", "1.0001"},  // overflow
      {"9.9999999999999999999999999999999e125", "0.0000000000000000000000000000005e95"},
      {"1.234567890123456789e-120", "1e-12"},  // underflow to zero
      {"1e120", "1.5e-120"},
      {"1234567890123456.7890123456789012", "0.000000000000000000000000000000000001"},
      {"0.37", "421390911436664428118494024352.64"},
  };
  for (const Case& c : cases) {
    Decimal a, b;
    ASSERT_EQ(dcbasc(&a, c.a), 0) << c.a;
    ASSERT_EQ(dcbasc(&b, c.b), 0) << c.b;
    for (int flip = 0; flip < 2; flip++) {
      if (flip) dcbneg(&b);
      SCOPED_TRACE(show(a) + " , " + show(b));
      for (int mode = 0; mode < 2; mode++) {
        Decimal y = b;
        if (mode == 1) dcbneg(&y);
        Decimal want, got;
        int wr = run_add(&want, a, y);
        ASSERT_EQ(dcbadd(&got, &a, &b, mode), wr);
        if (wr == 0) {
          ASSERT_TRUE(same(got, want)) << show(got) << " not " << show(want);
        }
        wr = run_add(&want, y, a);
        ASSERT_EQ(dcbadd(&got, &y, &a, 0), wr);
        if (wr == 0) {
          ASSERT_TRUE(same(got, want)) << show(got) << " not " << show(want);
        }
      }
      Decimal want, got;
      int wr = run_mul(&want, a, b);
      ASSERT_EQ(dcbmul(&got, &a, &b), wr);
      if (wr == 0) {
        ASSERT_TRUE(same(got, want)) << show(got) << " not " << show(want);
      }
    }
  }
}

TEST(DecimalProperty, ArithmeticAgreesWithLongDouble) {
  Gen g(4);
  for (int r = 0; r < kRounds; r++) {
    Decimal a = g.decimal(-10, 10, 1), b = g.decimal(-10, 10, 1), out;
    long double la = approx(a), lb = approx(b);
    struct Op {
      int (*run)(Decimal*, const Decimal*, const Decimal*);
      long double want, scale;
    } ops[] = {
        {[](Decimal* o, const Decimal* x, const Decimal* y) { return dcbadd(o, x, y, 0); },
         la + lb, std::fabs(la) + std::fabs(lb)},
        {[](Decimal* o, const Decimal* x, const Decimal* y) { return dcbadd(o, x, y, 1); },
         la - lb, std::fabs(la) + std::fabs(lb)},
        {dcbmul, la * lb, std::fabs(la * lb)},
        {dcbdiv, la / lb, std::fabs(la / lb)},
    };
    for (const Op& op : ops) {
      ASSERT_EQ(op.run(&out, &a, &b), 0);
      ASSERT_TRUE(testkit::dec_normal(out));
      long double got = approx(out);
      ASSERT_LE(std::fabs(got - op.want), 1e-15L * op.scale)
          << show(a) << " , " << show(b) << " -> " << show(out);
    }
  }
}

TEST(DecimalProperty, DoublesKeepTenDigits) {
  Gen g(5);
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  for (int r = 0; r < kRounds; r++) {
    double x = mant(rng) * std::pow(10.0, g.below(141) - 70);
    if (g.below(2)) x = -x;
    char ten[32];
    std::snprintf(ten, sizeof ten, "%.9e", x);
    Decimal d;
    ASSERT_EQ(dbldcb(&d, x), 0);
    double back = 0;
    ASSERT_EQ(dcbdbl(&back, &d), 0);
    ASSERT_EQ(back, std::strtod(ten, nullptr)) << ten;
  }
}

// The stored bytes of w both ways: straight (workraw) and through its
// Decimal (dcbraw of want, what w stands for) the same 20 bytes; and the
// bytes read back straight (rawwork) as dcbwork takes want: the same
// value, or refused alike (a form holding trailing zero digits may keep
// bounds its Decimal's own form does not).
::testing::AssertionResult raw_both_ways(const DecWork& w, const Decimal& want, int lo, int hi) {
  uint8_t direct[kDecRawSize], via[kDecRawSize];
  workraw(&w, direct);
  dcbraw(&want, via);
  if (std::memcmp(direct, via, kDecRawSize) != 0)
    return ::testing::AssertionFailure() << "workraw differs for " << show(want);
  DecWork back, wanted;
  const int taken = rawwork(direct, &back, lo, hi);
  if (taken != (dcbwork(&want, &wanted, lo, hi) ? 1 : 0))
    return ::testing::AssertionFailure() << "rawwork gave " << taken << " for " << show(want);
  if (taken == 1 && (back.mag != wanted.mag || back.scale != wanted.scale || back.sign != wanted.sign))
    return ::testing::AssertionFailure() << "rawwork's form differs for " << show(want);
  return ::testing::AssertionSuccess();
}

// The working form's sums against the digit runs': a chain of sums and
// differences of Decimals and Integers, each taken in working form while
// the form accepts it and compared, once encoded, with what dcbadd or
// dcbaddl gives; a refusal leaves the form as it was. Values near the
// bounds and of 16 digits make the refusals happen.
TEST(DecimalProperty, WorkingFormSumsAsDigitRuns) {
  Gen g(7);
  struct Bounds {
    int lo, hi;
  };
  const Bounds kBounds[] = {{-40, 40}, {kDecExpMin, kDecExpMax}, {-3, 20}};
  int taken = 0, refused = 0;
  for (int r = 0; r < kRounds / 10; r++) {
    const Bounds& b = kBounds[g.below(3)];
    Decimal cur = g.below(2) ? g.decimal(-6, 12) : g.decimal(b.lo, b.hi);
    DecWork w;
    if (!dcbwork(&cur, &w, b.lo, b.hi)) continue;
    Decimal back;
    workdcb(&w, &back);
    ASSERT_TRUE(same(back, cur)) << show(cur);
    for (int step = 0; step < 20; step++) {
      int sub = g.below(2);
      Decimal want;
      const DecWork before = w;
      bool done;
      if (g.below(2)) {
        int32_t n = static_cast<int32_t>(g.integer(g.below(2) ? 3 : 10) % 2147483647);
        done = workaddl(&w, n, sub);
        ASSERT_EQ(dcbaddl(&want, &cur, n, sub), 0);
      } else {
        Decimal x = g.below(2) ? g.near(cur) : g.decimal(-8, 10);
        DecWork xw;
        if (!dcbwork(&x, &xw, kDecExpMin, kDecExpMax)) continue;
        done = workadd(&w, &xw, sub, b.lo);
        if (dcbadd(&want, &cur, &x, sub) < 0) {
          ASSERT_FALSE(done) << show(cur) << " " << show(x);
          continue;
        }
      }
      if (!done) {
        ASSERT_EQ(std::memcmp(&w, &before, sizeof w), 0);
        ++refused;
        break;
      }
      ++taken;
      Decimal got;
      workdcb(&w, &got);
      ASSERT_TRUE(testkit::dec_normal(got));
      ASSERT_TRUE(same(got, want)) << show(cur) << " -> " << show(got) << " want " << show(want);
      ASSERT_TRUE(want.count == 0 || (want.exponent >= b.lo && want.exponent <= b.hi)) << show(want);
      ASSERT_TRUE(raw_both_ways(w, want, b.lo, b.hi));
      cur = want;
    }
  }
  // Both sides of the form's limits were reached.
  EXPECT_GT(taken, kRounds / 10);
  EXPECT_GT(refused, 0);
}

// The working form's products against dcbmul: a product the form takes
// is the Decimal the digit runs give, within the bounds; one it refuses
// leaves the form as it was. Operands of few digits make products it
// takes, operands of many digits or far exponents products it refuses;
// Integers enter through intwork as lngdcb gives them.
TEST(DecimalProperty, WorkingFormProductsAsDigitRuns) {
  Gen g(8);
  constexpr int kLo = -40, kHi = 40;  // the range check of computed values
  int taken = 0, refused = 0;
  for (int r = 0; r < kRounds / 10; r++) {
    Decimal a = g.below(2) ? g.decimal(-4, 6) : g.decimal(-30, 30);
    Decimal b;
    if (g.below(3) == 0) {
      int32_t n = static_cast<int32_t>(g.integer(g.below(2) ? 3 : 10) % 2147483647);
      if (g.below(2)) n = -n;
      ASSERT_EQ(lngdcb(&b, n), 0);
      DecWork bw = intwork(n);
      Decimal back;
      workdcb(&bw, &back);
      ASSERT_TRUE(same(back, b)) << n;
    } else {
      b = g.below(2) ? g.decimal(-4, 6) : g.decimal(-30, 30);
    }
    DecWork w, x;
    if (!dcbwork(&a, &w, kLo, kHi) || !dcbwork(&b, &x, kLo, kHi))
      continue;
    const DecWork before = w;
    Decimal want;
    int rc = dcbmul(&want, &a, &b);
    if (!workmul(&w, &x, kLo, kHi)) {
      ASSERT_EQ(std::memcmp(&w, &before, sizeof w), 0);
      ++refused;
      continue;
    }
    ++taken;
    ASSERT_EQ(rc, 0) << show(a) << " x " << show(b);
    Decimal got;
    workdcb(&w, &got);
    ASSERT_TRUE(testkit::dec_normal(got));
    ASSERT_TRUE(same(got, want)) << show(a) << " x " << show(b) << " -> " << show(got);
    ASSERT_TRUE(want.count == 0 || (want.exponent >= kLo && want.exponent <= kHi));
    ASSERT_TRUE(raw_both_ways(w, want, kLo, kHi));  // (a product may hold trailing zero digits)
  }
  EXPECT_GT(taken, kRounds / 100);
  EXPECT_GT(refused, kRounds / 100);
}

// a and b in working form within -40..40, b now and then holding a
// trailing zero digit (as a product leaves one): false when either does
// not fit.
bool work_pair(Gen& g, const Decimal& a, const Decimal& b, DecWork* w, DecWork* x) {
  constexpr int kLo = -40, kHi = 40;
  if (!dcbwork(&a, w, kLo, kHi) || !dcbwork(&b, x, kLo, kHi)) return false;
  if (g.below(4) == 0 && x->mag != 0 && x->mag < kDecPow100Wide.p[kDecDigits - 1] && x->scale > kLo) {
    x->mag *= 100;  // the same value with a trailing zero digit
    --x->scale;
  }
  return true;
}

// The working form's rounded sums and products against the digit runs:
// operands of many digits whose exponents lie close, so that the exact
// result needs more than 16 digits (rounded; of opposite signs, cut then
// rounded, which can differ from the exact value rounded), nearly equal
// ones that cancel, products wider than 128 bits, and forms holding
// trailing zero digits (as a product leaves them). Exponents are chosen
// away from the bounds, so the form declines nothing and gives what
// dcbadd or dcbmul gives.
TEST(DecimalProperty, WorkingFormRoundsAsDigitRuns) {
  Gen g(9);
  constexpr int kLo = -40, kHi = 40;
  int rounded = 0, wide = 0;
  for (int r = 0; r < kRounds / 2; r++) {
    const int op = g.below(3);  // 0 sum, 1 difference, 2 product
    Decimal a, b;
    if (op == 2) {
      a = g.decimal(-8, 12, g.below(2) ? 12 : 0);
      b = g.decimal(-8, 12, g.below(2) ? 12 : 0);
    } else {
      const int e = g.below(25) - 12;
      a = g.decimal(e, e, g.below(2) ? 12 : 0);
      b = g.below(4) == 0 ? g.near(a) : g.decimal(e - g.below(19), e + g.below(2), g.below(2) ? 12 : 0);
      if (g.below(2)) std::swap(a, b);
    }
    DecWork w, x;
    if (!work_pair(g, a, b, &w, &x)) continue;
    Decimal want;
    ASSERT_EQ(op == 2 ? dcbmul(&want, &a, &b) : dcbadd(&want, &a, &b, op), 0);
    if (dec_mag_bits(w.mag) + dec_mag_bits(x.mag) > 128) ++wide;
    ASSERT_TRUE(op == 2 ? workmul_round(&w, &x, kLo, kHi) : workadd_round(&w, &x, op, kLo, kHi))
        << show(a) << " op" << op << " " << show(b);
    ASSERT_LT(w.mag, kDecPow100Wide.p[kDecDigits]);
    ASSERT_TRUE(w.scale + 1 >= kLo && w.scale + kDecDigits <= kHi);
    Decimal got;
    workdcb(&w, &got);
    ASSERT_TRUE(same(got, want)) << show(a) << " op" << op << " " << show(b) << " -> " << show(got)
                                 << " want " << show(want);
    if (want.count == kDecDigits) ++rounded;
  }
  // The rounding and products beyond 128 bits were reached.
  EXPECT_GT(rounded, kRounds / 20);
  EXPECT_GT(wide, kRounds / 100);
}

// The working form's quotients against dcbdiv: exact quotients (an
// Integer or a Decimal by a divisor of few digits) and rounded ones,
// divisors of one digit to sixteen (beyond 64 bits), dividends of 0,
// forms holding trailing zero digits. Within exponents away from the
// bounds the form takes every quotient but one by 0 and gives the digit
// runs' Decimal; near the bounds what it takes is theirs and what it
// refuses leaves it unchanged.
TEST(DecimalProperty, WorkingFormQuotientsAsDigitRuns) {
  Gen g(10);
  constexpr int kLo = -40, kHi = 40;
  int exact = 0, rounded = 0, wide = 0, refused = 0;
  for (int r = 0; r < kRounds / 2; r++) {
    const bool edge = g.below(8) == 0;
    auto operand = [&](bool few) {
      if (g.below(4) == 0) {
        Decimal d;
        EXPECT_EQ(lngdcb(&d, static_cast<int32_t>(g.integer(few ? 3 : 9))), 0);
        return d;
      }
      if (edge) return g.decimal(-38, 38);
      return few ? g.decimal(-3, 4) : g.decimal(-10, 10, g.below(2) ? 12 : 0);
    };
    const Decimal a = operand(false);
    const Decimal b = operand(g.below(2) != 0);
    DecWork w, x;
    if (!work_pair(g, a, b, &w, &x)) continue;
    Decimal want;
    const int rc = dcbdiv(&want, &a, &b);
    const DecWork before = w;
    if (!workdiv(&w, &x, kLo, kHi)) {
      ASSERT_EQ(std::memcmp(&w, &before, sizeof w), 0);
      ASSERT_TRUE(edge || b.count == 0) << show(a) << " / " << show(b);
      ++refused;
      continue;
    }
    ASSERT_EQ(rc, 0) << show(a) << " / " << show(b);
    ASSERT_LT(w.mag, kDecPow100Wide.p[kDecDigits]);
    ASSERT_TRUE(w.scale + 1 >= kLo && w.scale + kDecDigits <= kHi);
    Decimal got;
    workdcb(&w, &got);
    ASSERT_TRUE(same(got, want)) << show(a) << " / " << show(b) << " -> " << show(got) << " want "
                                 << show(want);
    if ((x.mag >> 64) != 0) ++wide;
    if (want.count == kDecDigits) ++rounded; else ++exact;
  }
  // Quotients exact and rounded, divisors beyond 64 bits, refusals.
  EXPECT_GT(exact, kRounds / 50);
  EXPECT_GT(rounded, kRounds / 50);
  EXPECT_GT(wide, kRounds / 100);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace tmr
