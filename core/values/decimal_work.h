// decimal_work.h - the working form of a Decimal (decimal_work.cpp).
//
// Kept apart from decimal.h: only the assignments' flat way and the
// evaluator's Decimal operators use it, so it is included by them alone.
#pragma once

#include <cstdint>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/values/decimal_words.h"

namespace tmr {

// A Decimal kept decoded for repeated sums: its digits as one binary
// integer and the power of 100 of its last digit,
//
//   value = (sign) mag x 100^scale,   mag below 100^16
//
// so that a sum is an aligned binary add. A working form made for the
// exponent bounds lo..hi keeps scale + 1 >= lo and scale + 16 <= hi, so
// that whatever mag below 100^16 it holds is a normal Decimal whose
// exponent lies within lo..hi, exactly the sum the digit-run way makes
// (no rounding). What would break that is refused, the form unchanged:
// the caller takes the digit-run way, which rounds or raises the error.
struct DecWork {
  unsigned __int128 mag;  // below 100^16; 0 is the value zero
  int32_t scale;          // power of 100 of mag's units
  uint8_t sign;           // 1 positive or zero, 0 negative
};

// d in working form for the bounds lo..hi (an integer part of at most 16
// digits brought to scale 0). Returns false, *w unchanged, when the form
// could not keep its bounds.
bool dcbwork(const Decimal* d, DecWork* w, int lo, int hi);

// w + n (sub 0) or w - n (sub 1) in place: the value dcbaddl gives. False,
// w unchanged, when the exact sum needs more than 16 digits or n cannot be
// brought to w's scale. Inline for the common total (up to 8 places, a
// magnitude below 2^62: the sum stays within 64 bits), else workaddl_wide.
bool workaddl_wide(DecWork* w, int32_t n, int sub);
// Whether w ± n is the 64-bit case: scale -4..0, magnitude below 2^62.
inline bool workaddl_short(const DecWork* w) {
  return w->scale <= 0 && w->scale >= -4 && (w->mag >> 62) == 0;
}
// w ± n in the 64-bit case (workaddl_short(w)).
inline void workaddl_in64(DecWork* w, int32_t n, int sub) {
  static constexpr uint64_t kPow[] = {1, 100, 10000, 1000000, 100000000};
  const uint64_t un = static_cast<uint64_t>(n);
  const int64_t a = static_cast<int64_t>((n >= 0 ? un : 0 - un) * kPow[-w->scale]);  // < 2^59
  const int64_t m = static_cast<int64_t>(w->mag);
  const int64_t r = (w->sign != 0 ? m : -m) + ((n >= 0) != (sub != 0) ? a : -a);
  w->mag = static_cast<uint64_t>(r >= 0 ? r : -r);
  w->sign = r >= 0 ? 1 : 0;
}
inline bool workaddl(DecWork* w, int32_t n, int sub) {
  if (!workaddl_short(w)) return workaddl_wide(w, n, sub);
  workaddl_in64(w, n, sub);
  return true;
}

// w + x (sub 0) or w - x (sub 1) in place: the value dcbadd gives; lo is
// w's lower exponent bound (its scale may have to come down to x's). False,
// w unchanged, when the exact sum needs more than 16 digits or a scale
// below the bound. Inline for two forms of one scale whose magnitudes are
// below 2^62 (the sum stays within 64 bits), else workadd_wide.
bool workadd_wide(DecWork* w, const DecWork* x, int sub, int lo);
// Whether w ± x is the 64-bit case: one scale, magnitudes below 2^62 (the
// halves of the magnitudes tested as 64-bit words).
inline bool workadd_short(const DecWork* w, const DecWork* x) {
  const uint64_t wl = static_cast<uint64_t>(w->mag), xl = static_cast<uint64_t>(x->mag);
  return w->scale == x->scale &&
         (static_cast<uint64_t>(w->mag >> 64) | static_cast<uint64_t>(x->mag >> 64) | ((wl | xl) >> 62)) == 0;
}
// w ± x in the 64-bit case (workadd_short(w, x)).
inline void workadd_in64(DecWork* w, const DecWork* x, int sub) {
  const int64_t a = static_cast<int64_t>(static_cast<uint64_t>(w->mag));
  const int64_t b = static_cast<int64_t>(static_cast<uint64_t>(x->mag));
  const int64_t r = (w->sign != 0 ? a : -a) + ((x->sign != 0) != (sub != 0) ? b : -b);
  w->mag = static_cast<uint64_t>(r >= 0 ? r : -r);
  w->sign = r >= 0 ? 1 : 0;
}
inline bool workadd(DecWork* w, const DecWork* x, int sub, int lo) {
  if (!workadd_short(w, x)) return workadd_wide(w, x, sub, lo);
  workadd_in64(w, x, sub);
  return true;
}

// w x x in place: the value dcbmul gives. False, w unchanged, when the
// exact product needs more than 16 digits or its scale leaves the bounds
// lo..hi the forms were made for. Inline for magnitudes below 2^64 (their
// product is one 128-bit multiplication), else workmul_wide.
bool workmul_wide(DecWork* w, const DecWork* x, int lo, int hi);
inline bool workmul(DecWork* w, const DecWork* x, int lo, int hi) {
  if ((static_cast<uint64_t>(w->mag >> 64) | static_cast<uint64_t>(x->mag >> 64)) != 0)
    return workmul_wide(w, x, lo, hi);
  const unsigned __int128 m = static_cast<unsigned __int128>(static_cast<uint64_t>(w->mag)) *
                              static_cast<uint64_t>(x->mag);
  // 100^16 = 10^32.
  constexpr unsigned __int128 kLimit =
      static_cast<unsigned __int128>(10000000000000000ull) * 10000000000000000ull;
  if (m >= kLimit) return false;
  const int32_t scale = m == 0 ? 0 : w->scale + x->scale;
  if (scale + 1 < lo || scale + 16 > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = m == 0 || (w->sign != 0) == (x->sign != 0) ? 1 : 0;
  return true;
}

// The Integer n in working form (scale 0), as lngdcb then dcbwork give it
// for bounds with lo <= 1 and hi >= 16.
inline DecWork intwork(int32_t n) {
  const uint64_t un = static_cast<uint64_t>(n);
  return DecWork{n >= 0 ? un : 0 - un, 0, static_cast<uint8_t>(n >= 0 ? 1 : 0)};
}

// w brought down to the lower scale `scale` (the same value, its units
// 100^scale): false, w unchanged, when that needs more than 16 digits.
inline bool workscale(DecWork* w, int32_t scale) {
  const int k = w->scale - scale;
  if (k <= 0 || k >= kDecDigits || w->mag >= kDecPow100Wide.p[kDecDigits - k]) return k == 0;
  w->mag *= kDecPow100Wide.p[k];
  w->scale = scale;
  return true;
}

// The normal Decimal of w.
void workdcb(const DecWork* w, Decimal* out);

// The raw form (decimal.h) of w's Decimal into out: the bytes dcbraw
// writes of what workdcb gives, with no Decimal between.
void workraw(const DecWork* w, uint8_t out[kDecRawSize]);

// The raw field in in working form for the bounds lo..hi, as rawdcb then
// dcbwork give it, with no Decimal between when the field is in normal
// form: 1 when *w holds it, 0 (*w unchanged) when the form could not keep
// the bounds, or rawdcb's negative error (recorded as rawdcb records it).
int rawwork(const uint8_t in[kDecRawSize], DecWork* w, int lo, int hi);

// The raw field in as the signed 64-bit value *v x 100^*scale, the very
// value and scale rawwork gives for the bounds lo..hi, read in place for
// the common field: zero, or in normal form with at most 8 digits, an
// integer among them below 100^9. False, *v and *scale unchanged, for any
// other field: the caller takes rawwork.
inline bool rawsmall(const uint8_t in[kDecRawSize], int64_t* v, int32_t* scale, int lo, int hi) {
  const int count = in[3];
  if (count == 0) {
    if (1 < lo || kDecDigits > hi) return false;
    *v = 0;
    *scale = 0;
    return true;
  }
  if (count > 8 || in[4] == 0 || in[3 + count] == 0) return false;
  uint64_t w;
  std::memcpy(&w, in + 4, 8);
  w = low_bytes(w, count);
  const int exponent = static_cast<int16_t>(static_cast<uint16_t>(in[0] | in[1] << 8));
  const int s = exponent - count > 0 ? 0 : exponent - count;  // an integer's units at scale 0, as work_of
  if (digit_over(w) != 0 || exponent < kDecExpMin || exponent > 9 || s + 1 < lo || s + kDecDigits > hi) return false;
  const int64_t m = static_cast<int64_t>(dec_get8(w << (8 * (8 - count))) * kDecPow100[exponent - count - s]);
  *v = in[2] != 0 ? m : -m;  // (below 100^9)
  *scale = s;
  return true;
}

// ---- results the digit runs round (decimal_work.cpp) ----
//
// Each gives, in w, the very Decimal the digit-run operation gives, also
// where it rounds at the 17th base-100 digit; false, w unchanged, when
// that Decimal would leave the bounds lo..hi the forms were made for (the
// caller then takes the digit-run way, which raises the error or makes
// the value). They take what the inline operations above refuse.

// w + x (sub 0) or w - x (sub 1): what dcbadd gives. Of two signs alike
// the exact sum rounded; of opposite signs the difference of the larger
// magnitude and the smaller one cut (not rounded) below the larger's 17th
// digit, then rounded.
bool workadd_round(DecWork* w, const DecWork* x, int sub, int lo, int hi);

// w x x: what dcbmul gives, the exact product rounded.
bool workmul_round(DecWork* w, const DecWork* x, int lo, int hi);

// w / x: what dcbdiv gives, the exact quotient rounded half up at its
// 17th digit (the digit runs' 18 quotient digits hold it exactly). False,
// w unchanged, when x is 0 (the digit runs raise the error) or the
// quotient leaves the bounds lo..hi.
bool workdiv(DecWork* w, const DecWork* x, int lo, int hi);

// w rounded to a multiple of 10^p, a half away from zero, as arr of a
// Decimal and a step 10^p gives it: w itself when the quotient w / 10^p
// is whole or 10^30 or more; else that quotient rounded in 16 digits when
// it has 17 (as the division gives it), rounded to a whole one, and
// multiplied back by 10^p (rounded in 16 digits as the product is). For
// p within -40..40 and bounds within -40..40 (where neither the quotient
// nor the product can leave a Decimal's exponents).
bool workarr(DecWork* w, int p, int lo, int hi);

// w rounded to a multiple of s > 0, a half away from zero, as arr of a
// Decimal and the step s gives it, when w / s is a fraction of two
// numbers below 2^63 (w and s brought to one scale): such a quotient is
// never kept unrounded (it is below 10^19), and a half lies either on it
// or farther from it than the division's rounding at 32 digits reaches.
// The product n x s rounded in 16 digits as the product is. False, w
// unchanged, for a wider fraction or a result beyond lo..hi.
bool workarr_by(DecWork* w, const DecWork* s, int lo, int hi);

// -1, 0 or 1 as a <, =, > b: the order dcbcmp gives of their Decimals.
int workcmp(const DecWork* a, const DecWork* b);

// w + x (sub 0) or w - x (sub 1), w + n, w x x: what dcbadd, dcbaddl and
// dcbmul give, rounded where they round; false, w unchanged, where that
// leaves lo..hi. In line for the exact results of the inline operations
// above, else through workadd_round or workmul_round.
inline bool workadd_any(DecWork* w, const DecWork* x, int sub, int lo, int hi) {
  if (!workadd_short(w, x)) return workadd_round(w, x, sub, lo, hi);
  workadd_in64(w, x, sub);
  return true;
}
inline bool workaddl_any(DecWork* w, int32_t n, int sub, int lo, int hi) {
  if (!workaddl_short(w)) {
    const DecWork x = intwork(n);
    return workadd_round(w, &x, sub, lo, hi);
  }
  workaddl_in64(w, n, sub);
  return true;
}
inline bool workmul_any(DecWork* w, const DecWork* x, int lo, int hi) {
  if ((static_cast<uint64_t>(w->mag >> 64) | static_cast<uint64_t>(x->mag >> 64)) == 0) {
    const unsigned __int128 m = static_cast<unsigned __int128>(static_cast<uint64_t>(w->mag)) *
                                static_cast<uint64_t>(x->mag);
    constexpr unsigned __int128 kLimit =
        static_cast<unsigned __int128>(10000000000000000ull) * 10000000000000000ull;
    const int32_t scale = m == 0 ? 0 : w->scale + x->scale;
    if (m < kLimit && scale + 1 >= lo && scale + 16 <= hi) {
      w->mag = m;
      w->scale = scale;
      w->sign = m == 0 || (w->sign != 0) == (x->sign != 0) ? 1 : 0;
      return true;
    }
  }
  return workmul_round(w, x, lo, hi);
}

}  // namespace tmr
