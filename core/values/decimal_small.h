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

// m / d into the returned quotient and *rem, for d > 0; when m / d is
// below 2^64 (m >> 64 below d) one hardware division on x86-64.
inline uint64_t dec_div64(DecMag m, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(static_cast<uint64_t>(m)),
          "d"(static_cast<uint64_t>(m >> 64)), "r"(d));
  *rem = r;
  return q;
#else
  DecMag q = m / d;
  *rem = static_cast<uint64_t>(m - q * d);
  return static_cast<uint64_t>(q);
#endif
}

// m / d (any quotient) into the returned quotient and *rem, for d > 0: two
// divisions of 128 by 64 bits whose quotients fit 64.
inline DecMag dec_divmod64(DecMag m, uint64_t d, uint64_t* rem) {
  uint64_t h = static_cast<uint64_t>(m >> 64);
  if (h == 0) {
    uint64_t l = static_cast<uint64_t>(m);
    *rem = l % d;
    return l / d;
  }
  uint64_t rh = h % d;
  uint64_t ql = dec_div64((static_cast<DecMag>(rh) << 64) | static_cast<uint64_t>(m), d, rem);
  return (static_cast<DecMag>(h / d) << 64) | ql;
}

static_assert(std::endian::native == std::endian::little, "digit byte i is bits 8i..8i+7");

// The 4 digit bytes of v < 100^4 (leading zeros included), the first in
// the lowest byte: two groups of 2 digits in 32-bit lanes, each split by
// a multiply (x * 5243 >> 19 is x / 100 below 43,699).
inline uint64_t dec_put4(uint32_t v) {
  uint64_t x = (v / 10000) | static_cast<uint64_t>(v % 10000) << 32;
  uint64_t q = ((x * 5243) >> 19) & 0x0000007F0000007Full;
  uint64_t y = q | (x - q * 100) << 8;
  return (y | y >> 16) & 0xFFFFFFFFull;
}

// The 8 digit bytes of v < 100^8, the same way.
inline uint64_t dec_put8(uint64_t v) {
  if (v < 100000000) return dec_put4(static_cast<uint32_t>(v)) << 32;
  uint64_t hi = v / 100000000;
  return dec_put4(static_cast<uint32_t>(hi)) |
         dec_put4(static_cast<uint32_t>(v - hi * 100000000)) << 32;
}

// The integer of 8 digit bytes (the first in the lowest byte), pairs
// then groups of four then the two halves.
inline uint64_t dec_get8(uint64_t w) {
  uint64_t x = (w & 0x00FF00FF00FF00FFull) * 100 + (w >> 8 & 0x00FF00FF00FF00FFull);
  uint64_t y = (x & 0x0000FFFF0000FFFFull) * 10000 + (x >> 16 & 0x0000FFFF0000FFFFull);
  return (y & 0xFFFFFFFFull) * 100000000 + (y >> 32);
}

// Base-100 digits of v >= 1 (v < 2^64).
inline int dec_count_digits(uint64_t v) {
  int n = kDecMagDigits.n[64 - std::countl_zero(v)];
  if (n < 10 && v >= kDecPow100[n]) ++n;
  return n;
}

// The digits of m x 100^scale (m > 0) in normal form, as the raw form and
// the Decimal hold them: the first 8 digit bytes in w0 and the next 8 in
// w1 (the first digit in the lowest byte, bytes past the last digit 0),
// their count and the exponent of the first digit.
struct DecWords {
  uint64_t w0, w1;
  int count, exponent;
};

// m x 100^scale (m > 0) as DecWords. False, out untouched, when that needs
// more than 16 digits or an exponent outside -64..63.
[[gnu::always_inline]] inline bool dec_mag_words(DecMag m, int scale, DecWords* out) {
  // 100^16 = 10^32 or more: only trailing zero digits can bring it within
  // 16 digits.
  constexpr DecMag kLimit = static_cast<DecMag>(kDecPow100[8]) * kDecPow100[8];
  if (m >= kLimit) {
    while (m % 100 == 0) {
      m /= 100;
      ++scale;
    }
    if (m >= kLimit) return false;
  }
  // Two halves of 8 digits, counted from the bit width and written as digit
  // bytes from the first non-zero one; the count stops at the last
  // non-zero one (the exponent is that of the first digit).
  uint64_t hi, lo;
  if (m <= UINT64_MAX) [[likely]] {
    uint64_t v = static_cast<uint64_t>(m);
    hi = v / kDecPow100[8];
    lo = v - hi * kDecPow100[8];
  } else {
    hi = dec_div64(m, kDecPow100[8], &lo);  // m < 10^32: the quotient is below 10^16
  }
  int n = hi != 0 ? 8 + dec_count_digits(hi) : dec_count_digits(lo);
  int exponent = scale + n;
  if (exponent > kDecExpMax || exponent < kDecExpMin) return false;
  // The first n digits of the 8 bytes of hi then the 8 of lo; bytes past
  // the last digit are 0.
  uint64_t w0, w1 = 0;
  if (hi == 0) {
    w0 = dec_put8(lo) >> (8 * (8 - n));
  } else if (n == 16) {
    w0 = dec_put8(hi);
    w1 = dec_put8(lo);
  } else {
    int nhi = n - 8;
    uint64_t wl = dec_put8(lo);
    w0 = dec_put8(hi) >> (8 * (8 - nhi)) | wl << (8 * nhi);
    w1 = wl >> (8 * (8 - nhi));
  }
  out->w0 = w0;
  out->w1 = w1;
  out->count = w1 != 0 ? 16 - std::countl_zero(w1) / 8 : 8 - std::countl_zero(w0) / 8;
  out->exponent = exponent;
  return true;
}

// Builds out = (sign 0 negative, else positive) m x 100^scale in normal
// form. Returns false, out untouched, when that needs more than 16 digits
// or an exponent outside -64..63.
inline bool dec_from_mag(Decimal* out, int sign, DecMag m, int scale) {
  if (m == 0) {
    std::memset(out, 0, sizeof *out);
    out->sign = 1;
    return true;
  }
  DecWords d;
  if (!dec_mag_words(m, scale, &d)) return false;
  std::memcpy(out->digits, &d.w0, 8);
  std::memcpy(out->digits + 8, &d.w1, 8);
  out->count = static_cast<uint8_t>(d.count);
  out->exponent = static_cast<int16_t>(d.exponent);
  out->sign = sign == 0 ? 0 : 1;
  return true;
}

// ---- Decimals of up to 16 digits as 128-bit magnitudes ----
//
// Any Decimal's digit integer is below 100^16 = 10^32 < 2^107. A product
// whose operands' bit widths add up to 128 or less is exact in 128 bits; a
// sum of same-signed operands is exact once the smaller one is cut 17
// places below the larger one's first digit (no carry comes from there).
// `dec_from_wide` then rounds half up at the 17th digit as the normaliser
// does, so the result is the digit runs' one.

// The powers base^0 .. base^(N-1) as 128-bit magnitudes.
template <int N>
struct DecPowWide {
  DecMag p[N];
};
template <int N>
constexpr DecPowWide<N> dec_pow_wide(unsigned base) {
  DecPowWide<N> t{};
  DecMag v = 1;
  for (int k = 0; k < N; ++k, v *= base) t.p[k] = v;
  return t;
}

// 100^k for k = 0..19 and 10^k for k = 0..38.
inline constexpr auto kDecPow100Wide = dec_pow_wide<20>(100);
inline constexpr auto kDecPow10Wide = dec_pow_wide<39>(10);

// The integer of the first n digit bytes (0..16; 0 gives 0) at `digits`,
// the first the most significant (a Decimal's digits, a raw field's): the
// digit words shifted up so that the bytes beyond n (which may hold
// anything) leave them and leading zero bytes come in.
inline DecMag dec_digits_mag(const uint8_t* digits, int n) {
  if (n == 0) return 0;
  uint64_t w0, w1;
  std::memcpy(&w0, digits, 8);
  if (n <= 8) return dec_get8(w0 << (8 * (8 - n)));
  std::memcpy(&w1, digits + 8, 8);
  return static_cast<DecMag>(dec_get8(w0)) * kDecPow100[n - 8] + dec_get8(w1 << (8 * (16 - n)));
}

// The magnitude of d (any count) as the integer of its digits.
inline DecMag dec_wide_mag(const Decimal* d) { return dec_digits_mag(d->digits, d->count); }

// Bits of m (0 for 0).
inline int dec_mag_bits(DecMag m) {
  uint64_t hi = static_cast<uint64_t>(m >> 64);
  if (hi != 0) return 128 - std::countl_zero(hi);
  return 64 - std::countl_zero(static_cast<uint64_t>(m));
}

// Builds out = (sign) m x 100^scale in normal form, m of any size, rounded
// half up at the 17th base-100 digit. Returns false, out untouched, when
// the result's exponent lies outside -64..63 (the normaliser then raises
// the overflow or makes the zero).
inline bool dec_from_wide(Decimal* out, int sign, DecMag m, int scale) {
  if (m >= kDecPow100Wide.p[16]) {
    int k = 1;  // digits beyond the 16th: m < 100^(16 + k), and m < 2^128 < 100^20
    while (k < 4 && m >= kDecPow100Wide.p[16 + k]) ++k;
    uint64_t f = kDecPow100[k];
    uint64_t r;
    DecMag q = dec_divmod64(m, f, &r);
    if (r >= f / 2) ++q;  // the 17th digit is 50 or more
    m = q;                                              // at most 100^16
    scale += k;
  }
  return dec_from_mag(out, sign, m, scale);
}

}  // namespace tmr
