// decimal_arith.cpp - the four operations on Decimals.
//
// Each operation builds an exact or guarded digit run and hands it to the
// normaliser, which rounds half up at the 17th base-100 digit.
//
// NOTES
// - Sums and differences work in a window of at most 17 digits (16 and one
//   guard digit) behind a carry digit; digits of the smaller operand beyond
//   the window are dropped.
// - Operands of at most 9 digits whose exact sum or product has at most 16
//   digits take a short way through binary integers (decimal_small.h); it
//   gives the Decimal the digit runs would give.
// - Products whose operands fit 128 bits together, and sums of operands of
//   the same sign, take a second short way through 128-bit integers
//   (decimal_small.h), rounded as the normaliser rounds.
// - A product is exact (at most 32 digits) before the rounding.
// - Division makes 18 quotient digits. Each estimate divides the three
//   leading remainder digits by the two leading divisor digits: it is never
//   too small and at most one too large, so one correction (adding the
//   divisor back once) per digit is enough.
#include <algorithm>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

constexpr int kWindow = kDecDigits + 1;  // 16 digits and one guard digit
constexpr int kQuotient = 18;

// (xs: 1 positive, 0 negative) ma x 100^sa + (ys) mb x 100^sb when the
// last digits lie at most 9 places apart and the exact result has at most
// 16 digits. False when it does not apply (out untouched).
bool small_sum(Decimal* out, int xs, uint64_t ma, int sa, int ys, uint64_t mb, int sb) {
  int s = std::min(sa, sb);
  if (sa - s > kDecSmallDigits || sb - s > kDecSmallDigits) return false;
  DecMag x = static_cast<DecMag>(ma) * kDecPow100[sa - s];
  DecMag y = static_cast<DecMag>(mb) * kDecPow100[sb - s];
  if (xs == ys) return dec_from_mag(out, xs, x + y, s);
  if (x >= y) return dec_from_mag(out, xs, x - y, s);
  return dec_from_mag(out, ys, y - x, s);
}

// a + b (mode 1: a - b) through binary integers when both have at most 9
// digits and small_sum applies. False when it does not apply.
bool small_add(Decimal* out, const Decimal* a, const Decimal* b, int mode) {
  uint64_t ma, mb;
  if (!dec_small_mag(a, &ma) || !dec_small_mag(b, &mb)) return false;
  int xs = a->sign != 0 ? 1 : 0;
  int ys = (b->sign != 0) != (mode == 1) ? 1 : 0;
  return small_sum(out, xs, ma, dec_small_scale(a), ys, mb, dec_small_scale(b));
}

// a x b through binary integers when both have at most 9 digits and the
// exact product has at most 16. False when it does not apply.
bool small_mul(Decimal* out, const Decimal* a, const Decimal* b) {
  uint64_t ma, mb;
  if (!dec_small_mag(a, &ma) || !dec_small_mag(b, &mb)) return false;
  int sign = (a->sign == 0) == (b->sign == 0) ? 1 : 0;
  return dec_from_mag(out, sign, static_cast<DecMag>(ma) * mb,
                      dec_small_scale(a) + dec_small_scale(b));
}

// a x b in 128 bits when the operands' bit widths allow it, rounded as
// the normaliser rounds the exact product. False when it does not apply.
bool wide_mul(Decimal* out, const Decimal* a, const Decimal* b) {
  DecMag ma = dec_wide_mag(a);
  DecMag mb = dec_wide_mag(b);
  if (dec_mag_bits(ma) + dec_mag_bits(mb) > 128) return false;
  int sign = (a->sign == 0) == (b->sign == 0) ? 1 : 0;
  return dec_from_wide(out, sign, ma * mb, dec_small_scale(a) + dec_small_scale(b));
}

// a + b (mode 1: a - b) in 128 bits when both are non-zero and of the
// same sign once b's is turned by the mode. The operand with the smaller
// exponent is cut 17 digits below the other's first one: the cut digits
// make no carry into the 17 that decide the rounded sum. False when it does
// not apply.
bool wide_add(Decimal* out, const Decimal* a, const Decimal* b, int mode) {
  if (a->count == 0 || b->count == 0) return false;
  int xs = a->sign != 0 ? 1 : 0;
  int ys = (b->sign != 0) != (mode == 1) ? 1 : 0;
  if (xs != ys) return false;
  const Decimal* hi = a->exponent >= b->exponent ? a : b;
  const Decimal* lo = hi == a ? b : a;
  int sh = dec_small_scale(hi);
  int sl = dec_small_scale(lo);
  int cut = hi->exponent - kWindow;
  if (sl < cut && cut - sl >= lo->count) {
    // Every digit of the other lies past the 17th: the sum rounds to the
    // larger one.
    *out = *hi;
    out->sign = static_cast<uint8_t>(xs);
    return true;
  }
  DecMag mh = dec_wide_mag(hi);
  DecMag ml = dec_wide_mag(lo);
  if (sl < cut) {
    ml /= kDecPow100Wide.p[cut - sl];
    sl = cut;
  }
  int s = std::min(sh, sl);  // both aligned values stay below 100^17
  return dec_from_wide(out, xs, mh * kDecPow100Wide.p[sh - s] + ml * kDecPow100Wide.p[sl - s], s);
}

}  // namespace

int dcbuad(Decimal* out, int sign, const Decimal* larger, const Decimal* smaller) {
  int d = larger->exponent - smaller->exponent;
  int w = std::min(std::max(d + smaller->count, static_cast<int>(larger->count)), kWindow);
  int win[kWindow + 1] = {};  // [0] is the carry digit, [1..w] the window
  for (int i = 0; i < larger->count; i++) win[1 + i] = larger->digits[i];
  for (int i = 1; i <= smaller->count; i++) {
    int pos = d + i;
    if (pos >= 1 && pos <= w) win[pos] += smaller->digits[i - 1];
  }
  uint8_t run[kWindow + 1];
  for (int p = w; p >= 0; p--) {
    if (win[p] >= 100) {
      win[p] -= 100;
      if (p > 0) win[p - 1]++;
    }
    run[p] = static_cast<uint8_t>(win[p]);
  }
  return dcbmak(out, sign, larger->exponent + 1, run, w + 1);
}

int dcbusb(Decimal* out, int sign, const Decimal* larger, const Decimal* smaller) {
  int d = larger->exponent - smaller->exponent;
  int w = std::min(std::max(d + smaller->count, static_cast<int>(larger->count)), kWindow);
  int win[kWindow] = {};  // position p (1..w) at index p - 1
  for (int i = 0; i < larger->count; i++) win[i] = larger->digits[i];
  for (int i = 1; i <= smaller->count; i++) {
    int pos = d + i;
    if (pos >= 1 && pos <= w) win[pos - 1] -= smaller->digits[i - 1];
  }
  uint8_t run[kWindow];
  for (int p = w - 1; p >= 0; p--) {
    if (win[p] < 0) {
      win[p] += 100;
      if (p > 0) win[p - 1]--;
    }
    run[p] = static_cast<uint8_t>(win[p]);
  }
  return dcbmak(out, sign, larger->exponent, run, w);
}

int dcbadd(Decimal* out, const Decimal* a, const Decimal* b, int mode) {
  if (small_add(out, a, b, mode) || wide_add(out, a, b, mode)) return 0;
  Decimal x = *a;
  Decimal y = *b;
  if (mode == 1) dcbneg(&y);
  Decimal xm = x;
  Decimal ym = y;
  xm.sign = 1;
  ym.sign = 1;
  bool x_larger = dcbcmp(&xm, &ym) >= 0;
  const Decimal* larger = x_larger ? &x : &y;
  const Decimal* smaller = x_larger ? &y : &x;
  if (x.sign == y.sign) return dcbuad(out, larger->sign, larger, smaller);
  return dcbusb(out, larger->sign, larger, smaller);
}

int dcbaddl(Decimal* out, const Decimal* a, int32_t n, int mode) {
  // The integer as n x 100^0: the exact sum is the same number as with
  // n's normal form, and dec_from_mag makes the one normal form of it.
  uint64_t ma;
  if (dec_small_mag(a, &ma)) {
    uint64_t mn = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int xs = (a->sign != 0) != (mode == 2) ? 1 : 0;
    int ys = (n >= 0) != (mode == 1) ? 1 : 0;
    if (small_sum(out, xs, ma, dec_small_scale(a), ys, mn, 0)) return 0;
  }
  Decimal d;
  lngdcb(&d, n);
  if (mode == 2) return dcbadd(out, &d, a, 1);
  return dcbadd(out, a, &d, mode);
}

int dcbmul(Decimal* out, const Decimal* a, const Decimal* b) {
  if (small_mul(out, a, b) || wide_mul(out, a, b)) return 0;
  int na = a->count;
  int nb = b->count;
  int prod[2 * kDecDigits] = {};
  for (int i = 0; i < na; i++) {
    for (int j = 0; j < nb; j++) prod[i + j + 1] += a->digits[i] * b->digits[j];
  }
  uint8_t run[2 * kDecDigits];
  int carry = 0;
  for (int p = na + nb - 1; p >= 0; p--) {
    int t = prod[p] + carry;
    run[p] = static_cast<uint8_t>(t % 100);
    carry = t / 100;
  }
  int sign = (a->sign == 0) == (b->sign == 0) ? 1 : 0;
  return dcbmak(out, sign, a->exponent + b->exponent, run, na + nb);
}

// Subtracts est x v (digits v[0..nv]) from r at position k. Returns the
// borrow out of the top (1 when the result went below zero).
static int sub_multiple(int* r, int k, const int* v, int nv, int est) {
  int borrow = 0;
  for (int i = nv; i >= 0; i--) {
    int t = r[k + i] - v[i] * est - borrow;
    borrow = t < 0 ? (-t + 99) / 100 : 0;
    r[k + i] = t + borrow * 100;
  }
  return borrow;
}

// Adds v (digits v[0..nv]) back to r at position k; the carry out of the
// top cancels the borrow of the subtraction before.
static void add_back(int* r, int k, const int* v, int nv) {
  int carry = 0;
  for (int i = nv; i >= 0; i--) {
    int t = r[k + i] + v[i] + carry;
    carry = t >= 100 ? 1 : 0;
    r[k + i] = t - carry * 100;
  }
}

int dcbdiv(Decimal* out, const Decimal* dividend, const Decimal* divisor) {
  Decimal b;
  int rc = dcbmak(&b, divisor->sign, divisor->exponent, divisor->digits,
                  std::min<int>(divisor->count, kDecDigits));
  if (rc < 0) return rc;
  if (b.count == 0) return seterr(E_DIVZERO, "");
  const Decimal* a = dividend;
  int na = std::min<int>(a->count, kDecDigits);
  int nb = b.count;
  // Remainder: a leading 0 digit, the dividend, room for every step.
  int r[kQuotient + kDecDigits + 2] = {};
  for (int i = 0; i < na; i++) r[1 + i] = a->digits[i];
  int v[kDecDigits + 1] = {};
  for (int i = 0; i < nb; i++) v[1 + i] = b.digits[i];
  int trial = b.digits[0] * 100 + (nb > 1 ? b.digits[1] : 0);
  uint8_t q[kQuotient];
  for (int k = 0; k < kQuotient; k++) {
    int est = (r[k] * 10000 + r[k + 1] * 100 + r[k + 2]) / trial;
    if (est != 0 && sub_multiple(r, k, v, nb, est) != 0) {
      est--;
      add_back(r, k, v, nb);
    }
    q[k] = static_cast<uint8_t>(est);
  }
  int sign = (a->sign == 0) == (b.sign == 0) ? 1 : 0;
  return dcbmak(out, sign, a->exponent - b.exponent + 1, q, kQuotient);
}

}  // namespace tmr
