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
  // Within these bounds the quotient, the half added and the product back
  // are all exact in 16 digits and far from the exponent limits, so the
  // binary result is the one of the Decimal operations.
  constexpr int kBound = 30;
  if (p < -kBound || p > kBound || d->exponent < -kBound || d->exponent > kBound) return 0;
  uint64_t m;
  if (!dec_small_mag(d, &m)) return 0;
  int scale = dec_small_scale(d);  // |d| = m x 10^(2 x scale)
  int shift = p - 2 * scale;
  if (m == 0 || shift <= 0) return 1;  // already a multiple of 10^p
  DecMag r = 0;                       // m < 10^18: rounds to 0 beyond 10^18
  if (shift <= 18) {
    uint64_t f = 1;
    for (int i = 0; i < shift; ++i) f *= 10;
    r = static_cast<DecMag>((m + f / 2) / f) * f;
  }
  return dec_from_mag(d, d->sign, r, scale) ? 1 : 0;
}

}  // namespace tmr
