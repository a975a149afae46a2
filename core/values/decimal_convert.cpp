// decimal_convert.cpp - Decimals to and from 32-bit integers and doubles.
//
// NOTES
// - Doubles go through decimal text both ways, with the C library's
//   conversions in the "C" locale the programs never leave (no setlocale):
//   a double becomes its 10 most significant digits correctly rounded; a
//   Decimal becomes the nearest double of its exact text. (Not <charconv>:
//   its double conversions call libm's rounding-mode functions, which would
//   have every program map libm at its start; see
//   core/sys/host/math_library.h.)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/mem/mem.h"

namespace tmr {

int dcblng(const Decimal* d, int32_t* out) {
  if (!dcbisl(d, 0)) return seterr(E_BOUNDS, "dcblng");
  int64_t v = 0;
  for (int i = 0; i < d->exponent; i++) v = v * 100 + (i < d->count ? d->digits[i] : 0);
  *out = static_cast<int32_t>(d->sign == 0 ? -v : v);
  return 0;
}

int lngdcb(Decimal* out, int32_t value) {
  int64_t mag = value < 0 ? -static_cast<int64_t>(value) : value;
  // Ten decimal digits at most: always built exactly.
  dec_from_mag(out, value < 0 ? 0 : 1, static_cast<DecMag>(mag), 0);
  return 0;
}

int dcbdbl(double* out, const Decimal* d) {
  char text[41];
  int rc = dcbstr(d, text, 40);
  if (rc < 0) return rc;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // A Decimal lies far inside the double range; an overflow is still checked.
  if (end == text || std::isinf(v)) return seterr(E_RANGE, "");
  *out = v;
  return 0;
}

int dbldcb(Decimal* out, double value) {
  if (!std::isfinite(value)) return seterr(E_RANGE, "");
  // d.ddddddddde[+-]x...: 10 significant digits, correctly rounded.
  char text[32];
  std::snprintf(text, sizeof text, "%.9e", value);
  const char* p = text;
  int sign = 1;
  if (*p == '-') {
    sign = 0;
    p++;
  }
  char chars[11];
  int n = 0;
  for (; *p != 'e'; p++) {
    if (*p != '.') chars[n++] = *p;
  }
  chars[n] = '\0';
  int dexp = std::atoi(p + 1) + 1;  // 0.DIGITS x 10^dexp
  uint8_t digits[6];
  int count = dcbdig(chars, digits, dexp % 2 != 0 ? 1 : 0);
  int e = dexp + 1;
  int exponent = e >= 0 ? e / 2 : -((-e + 1) / 2);
  return dcbmak(out, sign, exponent, digits, count);
}

}  // namespace tmr
