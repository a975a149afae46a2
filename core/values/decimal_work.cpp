// decimal_work.cpp - the working form of a Decimal: its digit integer and
// the power of 100 of its last digit, summed as binary integers.
//
// NOTES
// - Every result is exact: a sum is refused once its magnitude reaches
//   100^16, so the Decimal it stands for has at most 16 digits and the
//   normaliser would have nothing to round. With the scale bounds the form
//   was made for, its exponent stays where the caller's range check leaves
//   a value unchanged.
#include <cstring>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/values/decimal_work.h"

namespace tmr {

namespace {

constexpr DecMag kWorkLimit = kDecPow100Wide.p[16];

// The signed sum of two magnitudes aligned on one scale into *w; false
// when it reaches 100^16 (w unchanged).
bool work_sum(DecWork* w, DecMag xm, int xsign, int32_t scale, DecMag wm) {
  DecMag m;
  int sign = w->sign;
  if (xsign == sign) {
    m = wm + xm;  // both below 100^18: no carry out of 128 bits
  } else if (wm >= xm) {
    m = wm - xm;
  } else {
    m = xm - wm;
    sign = xsign;
  }
  if (m >= kWorkLimit) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = m == 0 ? 1 : static_cast<uint8_t>(sign);
  return true;
}

}  // namespace

bool dcbwork(const Decimal* d, DecWork* w, int lo, int hi) {
  DecMag m = dec_wide_mag(d);
  int scale = d->count == 0 ? 0 : d->exponent - d->count;
  if (scale > 0 && d->exponent <= kDecDigits) {
    m *= kDecPow100Wide.p[scale];  // an integer of at most 16 digits: units at scale 0
    scale = 0;
  }
  if (scale + 1 < lo || scale + kDecDigits > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = d->count == 0 || d->sign != 0 ? 1 : 0;
  return true;
}

bool workaddl_wide(DecWork* w, int32_t n, int sub) {
  // |n| < 2^31 times 100^14 < 2^94 stays within 128 bits.
  if (w->scale > 0 || w->scale < -14) return false;
  int nsign = (n >= 0) != (sub != 0) ? 1 : 0;
  DecMag nm = static_cast<DecMag>(n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n)) *
              kDecPow100Wide.p[-w->scale];
  if (nm == 0) return true;
  return work_sum(w, nm, nsign, w->scale, w->mag);
}

bool workadd_wide(DecWork* w, const DecWork* x, int sub, int lo) {
  if (x->mag == 0) return true;
  int xsign = (x->sign != 0) != (sub != 0) ? 1 : 0;
  DecMag xm = x->mag;
  DecMag wm = w->mag;
  int32_t scale = w->scale;
  if (x->scale > scale) {
    int k = x->scale - scale;
    if (k >= kDecDigits || (xm != 0 && xm >= kDecPow100Wide.p[kDecDigits - k])) return false;
    xm *= kDecPow100Wide.p[k];
  } else if (x->scale < scale) {
    int k = scale - x->scale;
    if (k >= kDecDigits || x->scale + 1 < lo || (wm != 0 && wm >= kDecPow100Wide.p[kDecDigits - k]))
      return false;
    wm *= kDecPow100Wide.p[k];
    scale = x->scale;
  }
  return work_sum(w, xm, xsign, scale, wm);
}

bool workmul_wide(DecWork* w, const DecWork* x, int lo, int hi) {
  DecMag m;
  if (__builtin_mul_overflow(w->mag, x->mag, &m) || m >= kWorkLimit) return false;
  int32_t scale = m == 0 ? 0 : w->scale + x->scale;
  if (scale + 1 < lo || scale + kDecDigits > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = m == 0 || (w->sign != 0) == (x->sign != 0) ? 1 : 0;
  return true;
}

void workdcb(const DecWork* w, Decimal* out) {
  if (!dec_from_mag(out, w->sign, w->mag, w->scale)) {
    // Not reached: the bounds keep every working form a normal Decimal.
    std::memset(out, 0, sizeof *out);
    out->sign = 1;
  }
}

}  // namespace tmr
