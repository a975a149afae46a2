// decimal_small.h - Decimals of few digits as binary integers: the short
// way of the conversions and of sums and products whose exact result has
// at most 16 base-100 digits.
//
// A Decimal of n digits is, in magnitude, the integer of its digits times
// a power of 100:
//
//   |value| = (d1 d2 ... dn as a base-100 integer) x 100^(exponent - n)
//
// so 123.45 is 12345 x 100^-1 and 0.005 is 50 x 100^-2. With at most 9
// digits the integer fits in 64 bits; a sum or product of two of them,
// aligned on the smaller power, fits in 128 bits.
//
// NOTES
// - `dec_from_mag` refuses (returns false, `out` untouched) what it cannot
//   build exactly in normal form: more than 16 digits (which would round)
//   and an exponent outside -64..63 (an overflow error or an underflow to
//   zero). The caller then takes the general digit-run way, so the result
//   and every error come from one place, the normaliser.
// - An exact result of at most 16 digits is what the digit-run way makes
//   as well, so both ways give the same Decimal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/values/decimal.h"

namespace tmr {

using DecMag = unsigned __int128;

// Most digits an operand of the short way may have.
constexpr int kDecSmallDigits = 9;

// 100^k for k = 0..9.
inline constexpr uint64_t kDecPow100[] = {
    1ull, 100ull, 10000ull, 1000000ull, 100000000ull, 10000000000ull, 1000000000000ull,
    100000000000000ull, 10000000000000000ull, 1000000000000000000ull};

// The magnitude of d as the integer of its digits (0 for zero); false when
// d has more than 9 digits.
inline bool dec_small_mag(const Decimal* d, uint64_t* m) {
  if (d->count > kDecSmallDigits) return false;
  uint64_t v = 0;
  int i = 0;
  for (; i + 1 < d->count; i += 2) v = v * 10000 + d->digits[i] * 100u + d->digits[i + 1];
  if (i < d->count) v = v * 100 + d->digits[i];
  *m = v;
  return true;
}

// The power of 100 of the last digit: exponent - count.
inline int dec_small_scale(const Decimal* d) { return d->exponent - d->count; }

// Digits of the smallest number of each bit width: a value of bit width b
// (1..64) has kDecMagDigits[b] or one more base-100 digits, since 2 < 100.
inline constexpr auto kDecMagDigits = [] {
  struct Table {
    uint8_t n[65];
  } t{};
  for (int b = 1; b <= 64; ++b) {
    uint64_t low = uint64_t{1} << (b - 1);
    int n = 1;
    while (n < 10 && low >= kDecPow100[n]) ++n;
    t.n[b] = static_cast<uint8_t>(n);
  }
  return t;
}();

// Builds out = (sign 0 negative, else positive) m x 100^scale in normal
// form. Returns false, out untouched, when that needs more than 16 digits
// or an exponent outside -64..63.
inline bool dec_from_mag(Decimal* out, int sign, DecMag m, int scale) {
  if (m == 0) {
    std::memset(out, 0, sizeof *out);
    out->sign = 1;
    return true;
  }
  // Trailing zero digits of a wide magnitude first, down to 64 bits when
  // they allow it.
  while (m > UINT64_MAX && m % 100 == 0) {
    m /= 100;
    ++scale;
  }
  if (m <= UINT64_MAX) [[likely]] {
    // At most 10 digits: counted from the bit width, written in place from
    // the last (in 32-bit steps below 2^32); trailing zero digits are then
    // dropped from the count (the exponent is that of the first digit).
    uint64_t v = static_cast<uint64_t>(m);
    int n = kDecMagDigits.n[64 - std::countl_zero(v)];
    if (n < 10 && v >= kDecPow100[n]) ++n;
    int exponent = scale + n;
    if (exponent > kDecExpMax || exponent < kDecExpMin) return false;
    std::memset(out, 0, sizeof *out);
    out->exponent = static_cast<int16_t>(exponent);
    out->sign = sign == 0 ? 0 : 1;
    uint8_t* dg = out->digits;
    int i = n - 1;
    for (; v > UINT32_MAX; --i) {
      uint64_t q = v / 100;
      dg[i] = static_cast<uint8_t>(v - q * 100);
      v = q;
    }
    uint32_t w = static_cast<uint32_t>(v);
    for (; i >= 1; i -= 2) {  // two digits a step
      uint32_t q = w / 10000;
      uint32_t pair = w - q * 10000;
      uint32_t hi = pair / 100;
      dg[i] = static_cast<uint8_t>(pair - hi * 100);
      dg[i - 1] = static_cast<uint8_t>(hi);
      w = q;
    }
    if (i == 0) dg[0] = static_cast<uint8_t>(w);
    while (dg[n - 1] == 0) --n;  // the first digit is not 0
    out->count = static_cast<uint8_t>(n);
    return true;
  }
  // Below 100^16 = 10^32, split into two halves of 8 digits.
  constexpr DecMag kLimit = static_cast<DecMag>(kDecPow100[8]) * kDecPow100[8];
  if (m >= kLimit) return false;
  uint8_t rev[kDecDigits];
  int n = 0;
  uint64_t lo = static_cast<uint64_t>(m % kDecPow100[8]);
  uint64_t hi = static_cast<uint64_t>(m / kDecPow100[8]);
  for (int i = 0; i < 8; ++i, lo /= 100) rev[n++] = static_cast<uint8_t>(lo % 100);
  while (hi != 0) {
    rev[n++] = static_cast<uint8_t>(hi % 100);
    hi /= 100;
  }
  int exponent = scale + n;
  if (exponent > kDecExpMax || exponent < kDecExpMin) return false;
  Decimal d{};
  d.exponent = static_cast<int16_t>(exponent);
  d.sign = sign == 0 ? 0 : 1;
  d.count = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) d.digits[i] = rev[n - 1 - i];
  *out = d;
  return true;
}

}  // namespace tmr
