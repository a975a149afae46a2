// decimal_round.cpp - the normaliser and truncation of Decimals.
//
// dcbmak is the one place where a digit run becomes a Decimal: every
// operation hands its raw digits here, so the normal form, the rounding half
// up at the 17th base-100 digit and the exponent limits are decided once.
//
// NOTES
// - Only the 17th digit decides the rounding: the digits after it never
//   matter, since 17th >= 50 is exactly "the rest is at least one half".
// - Truncation to an odd number of places cuts the units of the last kept
//   base-100 digit, also when that digit is the last one of the value.
#include <cstring>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/mem/mem.h"

namespace tmr {

int dcbmak(Decimal* out, int sign, int exponent, const uint8_t* digits, int count) {
  int first = 0;
  int end = count > 0 ? count : 0;
  while (end > 0 && digits[end - 1] == 0) end--;
  while (first < end && digits[first] == 0) {
    first++;
    exponent--;
  }
  int n = end - first;
  uint8_t run[kDecDigits];
  if (n > kDecDigits) {
    std::memcpy(run, digits + first, kDecDigits);
    int carry = digits[first + kDecDigits] >= 50 ? 1 : 0;
    for (int i = kDecDigits - 1; i >= 0 && carry; i--) {
      if (++run[i] == 100) {
        run[i] = 0;
      } else {
        carry = 0;
      }
    }
    n = kDecDigits;
    if (carry) {
      run[0] = 1;
      n = 1;
      exponent++;
    }
    while (n > 0 && run[n - 1] == 0) n--;
  } else if (n > 0) {
    std::memmove(run, digits + first, n);
  }
  if (n > 0 && exponent > kDecExpMax) return seterr(E_RANGE, "");
  Decimal d{};
  if (n > 0 && exponent >= kDecExpMin) {
    d.exponent = static_cast<int16_t>(exponent);
    d.sign = sign == 0 ? 0 : 1;
    d.count = static_cast<uint8_t>(n);
    std::memcpy(d.digits, run, n);
  } else {
    d.sign = 1;
  }
  *out = d;
  return 0;
}

int dcbcut(Decimal* d, int places) {
  int keep = d->exponent + (places + 1) / 2;
  bool odd = places % 2 != 0;
  if (keep > d->count || (keep == d->count && !odd)) return 0;
  if (keep <= 0) {
    *d = dcb_zero;
    return 0;
  }
  if (odd) d->digits[keep - 1] = static_cast<uint8_t>(d->digits[keep - 1] / 10 * 10);
  while (keep > 0 && d->digits[keep - 1] == 0) keep--;
  std::memset(d->digits + keep, 0, kDecDigits - keep);
  d->count = static_cast<uint8_t>(keep);
  if (keep == 0) *d = dcb_zero;
  return 0;
}

int dcbint(Decimal* d) {
  if (d->count <= d->exponent || d->count == 0) return 0;
  dcbcut(d, 0);
  return 1;
}

int dcbrnd10(Decimal* d, int p) {
  // The operations this stands for: q = d / 10^p, kept as it is when its
  // exponent is 16 or more, else floor(|q| + 1/2) x 10^p with d's sign.
  // Each is exact when q fits 16 digits within the exponent range (the
  // half then lands inside the sum's window, and the product back has at
  // most 31 significant decimal digits): that is checked first, and the
  // result is then the exact one.
  if (d->count == 0) return 1;
  if (p < 2 * kDecExpMin - 2 || p > 2 * kDecExpMax - 1) return 0;  // no Decimal is 10^p
  int e = 2 * dec_small_scale(d) - p;  // |q| = m x 10^e, m of `digits` digits
  int digits = 2 * d->count - (d->digits[0] < 10 ? 1 : 0);
  bool tens = d->digits[d->count - 1] % 10 == 0;  // one trailing decimal zero at most
  if (tens) {
    ++e;
    --digits;
  }
  int top = e + digits;          // 10^(top - 1) <= |q| < 10^top
  int qexp = (top + 1) >> 1;     // q's base-100 exponent
  int qcount = qexp - (e >> 1);  // its base-100 digits
  if (qexp >= kDecExpMax || qexp < kDecExpMin) return 0;
  // A quotient of 16 or more is kept as it is, even rounded in 16 digits
  // (the rounding cannot lower its exponent; below 63 it cannot overflow).
  if (qexp >= 16) return 1;
  if (qcount > kDecDigits) return 0;
  if (e >= 0) return 1;  // a whole quotient: d is its own rounding
  DecMag m = dec_wide_mag(d);
  uint64_t zero;
  if (tens) m = dec_divmod64(m, 10, &zero);
  int shift = -e;
  DecMag n = 0;  // m < 10^32: rounds to 0 beyond 10^38
  if (shift <= 19) {
    uint64_t f = static_cast<uint64_t>(kDecPow10Wide.p[shift]);
    uint64_t rest;
    n = dec_divmod64(m, f, &rest);
    if (rest >= f / 2) ++n;  // f is even
  } else if (shift <= 38) {
    DecMag f = kDecPow10Wide.p[shift];
    n = (m + f / 2) / f;
  }
  if (p % 2 != 0) n *= 10;  // n x 10^p as a base-100 magnitude
  return dec_from_mag(d, d->sign, n, (p - (p % 2 != 0 ? 1 : 0)) / 2) ? 1 : 0;
}

}  // namespace tmr
