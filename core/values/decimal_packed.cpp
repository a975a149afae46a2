// decimal_packed.cpp - the packed decimal form of Decimals.
//
// L bytes hold 2L - 1 decimal digits, one per nibble, most significant
// first, and the sign in the low nibble of the last byte (0xC positive or
// zero, 0xD negative). The last p digits are the decimal places, so the
// digit of nibble j (from 0) has the weight 10^(2L - 2 - j - p).
//
// NOTES
// - Writing truncates: places beyond p and integer digits that do not fit
//   on the left are dropped.
// - Packed fields come from records: every nibble is checked; failures
//   return -1 without recording an error.
// - Reading keeps at most the first 34 significant digits (enough for the
//   rounding at the 17th base-100 digit), so any length decodes.
#include <algorithm>
#include <cstdint>

#include "core/values/decimal.h"

namespace tmr {

namespace {

constexpr int kPackedChars = 2 * (kDecDigits + 1);
// Decimal exponents beyond this give error 13 or zero all the same.
constexpr int64_t kExpLimit = 1000000;

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The decimal digit of weight 10^w of a normal-form Decimal.
int digit_of_weight(const Decimal* d, int64_t w) {
  int64_t i = d->exponent - floor_half(w);  // base-100 digit, from 1
  if (i < 1 || i > d->count) return 0;
  int digit = d->digits[i - 1];
  return (w % 2 == 0) ? digit % 10 : digit / 10;
}

int nibble(const uint8_t* bytes, int64_t j) {
  uint8_t b = bytes[j / 2];
  return j % 2 == 0 ? b >> 4 : b & 0x0F;
}

}  // namespace

int dcbpck(const Decimal* d, uint8_t* out, int len, int places) {
  if (len < 1 || d->count > kDecDigits) return -1;
  for (int i = 0; i < d->count; i++) {
    if (d->digits[i] > 99) return -1;
  }
  int64_t nn = 2 * static_cast<int64_t>(len) - 1;
  for (int64_t b = 0; b < len; b++) {
    int64_t j = 2 * b;
    int hi = digit_of_weight(d, nn - 1 - j - places);
    int lo = j + 1 < nn ? digit_of_weight(d, nn - 2 - j - places)
                        : (d->count > 0 && d->sign == 0 ? 0xD : 0xC);
    out[b] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return 0;
}

int pckdcb(const uint8_t* packed, int len, Decimal* out, int places) {
  if (len < 1) return -1;
  int64_t nn = 2 * static_cast<int64_t>(len) - 1;
  int sign_nibble = packed[len - 1] & 0x0F;
  if (sign_nibble != 0xC && sign_nibble != 0xD) return -1;
  int64_t first = -1;
  for (int64_t j = 0; j < nn; j++) {
    int v = nibble(packed, j);
    if (v > 9) return -1;
    if (first < 0 && v != 0) first = j;
  }
  if (first < 0) {
    *out = dcb_zero;
    return 0;
  }
  char chars[kPackedChars + 1];
  int n = 0;
  for (int64_t j = first; j < nn && n < kPackedChars; j++) {
    chars[n++] = static_cast<char>('0' + nibble(packed, j));
  }
  chars[n] = '\0';
  // 0.DIGITS x 10^dexp
  int64_t dexp = std::clamp<int64_t>(nn - first - places, -kExpLimit, kExpLimit);
  uint8_t digits[kPackedChars / 2 + 1];
  int count = dcbdig(chars, digits, dexp % 2 != 0 ? 1 : 0);
  int exponent = static_cast<int>(floor_half(dexp + 1));
  return dcbmak(out, sign_nibble == 0xD ? 0 : 1, exponent, digits, count);
}

}  // namespace tmr
