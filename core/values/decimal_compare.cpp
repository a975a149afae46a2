// decimal_compare.cpp - sign, negation, comparison and the integer test.
//
// NOTES
// - All of these rely on the normal form: a larger exponent means a larger
//   magnitude, and a digit run that is a longer copy of another is larger.
#include <algorithm>

#include "core/values/decimal.h"

namespace tmr {

int dcbsgn(const Decimal* d) {
  if (d->count == 0) return 0;
  return d->sign == 0 ? -1 : 1;
}

void dcbneg(Decimal* d) {
  if (d->count == 0) {
    d->sign = 1;
    return;
  }
  d->sign = d->sign == 0 ? 1 : 0;
}

// Compares the magnitudes of two non-zero numbers.
static int magnitude_cmp(const Decimal* a, const Decimal* b) {
  if (a->exponent != b->exponent) return a->exponent > b->exponent ? 1 : -1;
  int common = std::min(a->count, b->count);
  for (int i = 0; i < common; i++) {
    if (a->digits[i] != b->digits[i]) return a->digits[i] > b->digits[i] ? 1 : -1;
  }
  if (a->count == b->count) return 0;
  return a->count > b->count ? 1 : -1;
}

int dcbcmp(const Decimal* a, const Decimal* b) {
  bool a_neg = a->sign == 0;
  if (b->count == 0) {
    int r = a->count != 0 ? 1 : 0;
    return a_neg ? -r : r;
  }
  bool b_neg = b->sign == 0;
  if (a_neg != b_neg) return a_neg ? -1 : 1;
  int r = a->count == 0 ? -1 : magnitude_cmp(a, b);
  return a_neg ? -r : r;
}

int dcbisl(const Decimal* d, int whole) {
  if (d->exponent > 5) return 0;
  if (d->exponent == 5) {
    Decimal mag = *d;
    mag.sign = 1;
    if (dcbcmp(&mag, &dcb_lmax) > 0) return 0;
  }
  if (whole != 0 && d->count > d->exponent) return 0;
  return 1;
}

}  // namespace tmr
