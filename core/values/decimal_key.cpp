// decimal_key.cpp - the sortable key form and the raw form of Decimals.
//
// DecKey of n bytes: byte 0 holds the sign and the exponent (0x80 for zero,
// 0x80 + exponent + 64 when positive, (exponent + 64) ^ 0x7F when negative),
// bytes 1..n-1 the first n - 1 digits rounded half up at the cut, then 0.
// A negative number's digits are complemented (the last non-zero digit d to
// 100 - d, those before it to 99 - d), so that byte order is numeric order.
//
// Raw form, 20 bytes: exponent as a little-endian 16-bit number, sign byte,
// digit count, 16 digit bytes.
//
// NOTES
// - Keys and raw forms come from records and compiled units: every byte is
//   checked before use.
// - A key whose rounding would carry the exponent past 63 cannot be written
//   (its byte 0 would wrap onto another number): error 13.
// - Decoding a key needs only its first 17 significant digits (the
//   normaliser rounds at the 17th), so keys of any length decode without a
//   buffer of their size.
#include <algorithm>
#include <cstring>

#include "core/values/decimal.h"
#include "core/values/decimal_words.h"
#include "core/mem/mem.h"

namespace tmr {

void dcbcpl(uint8_t* digits, int count) {
  int last = count - 1;
  while (last >= 0 && digits[last] == 0) last--;
  if (last < 0) return;
  for (int i = 0; i < last; i++) digits[i] = static_cast<uint8_t>(99 - digits[i]);
  digits[last] = static_cast<uint8_t>(100 - digits[last]);
}

int dcbeky(const Decimal* d, uint8_t* key, int n) {
  if (n < 1) return seterr(E_INVALID, "dcbeky");
  int count = std::min<int>(d->count, kDecDigits);
  int head = count > 0 ? d->exponent + 64 : 0;
  int m = std::min(n - 1, count);
  uint8_t dig[kDecDigits] = {};
  std::memcpy(dig, d->digits, m);
  if (count > m && m > 0 && d->digits[m] >= 50) {
    int i = m - 1;
    while (i >= 0 && dig[i] == 99) dig[i--] = 0;
    if (i >= 0) {
      dig[i]++;
    } else {
      dig[0] = 1;
      if (++head > 127) return seterr(E_RANGE, "");
    }
  }
  if (count > 0 && d->sign == 0) {
    dcbcpl(dig, m);
    head ^= 0x7F;
  } else {
    head |= 0x80;
  }
  key[0] = static_cast<uint8_t>(head);
  std::memcpy(key + 1, dig, m);
  std::memset(key + 1 + m, 0, n - 1 - m);
  return 0;
}

int dcbdky(const uint8_t* key, int n, Decimal* out) {
  if (n < 1) return seterr(E_INVALID, "dcbdky");
  const uint8_t* src = key + 1;
  int nd = n - 1;
  int last = -1;  // last non-zero digit byte
  for (int i = 0; i < nd; i++) {
    if (src[i] > 99) return seterr(E_RANGE, "dcbdky");
    if (src[i] != 0) last = i;
  }
  bool positive = (key[0] & 0x80) != 0;
  int head = positive ? key[0] : key[0] ^ 0x7F;
  int exponent = (head & 0x7F) - 64;
  auto digit_at = [&](int i) -> int {
    if (positive) return src[i];
    if (i < last) return 99 - src[i];
    return i == last ? 100 - src[i] : 0;
  };
  int first = 0;
  while (first < nd && digit_at(first) == 0) first++;
  uint8_t run[kDecDigits + 1];
  int m = std::min(kDecDigits + 1, nd - first);
  for (int j = 0; j < m; j++) run[j] = static_cast<uint8_t>(digit_at(first + j));
  return dcbmak(out, positive ? 1 : 0, exponent - first, run, m);
}


int dcbraw(const Decimal* d, uint8_t out[kDecRawSize]) {
  // The 16 digit bytes as two words, those beyond the count cleared.
  const int count = std::min<int>(d->count, kDecDigits);
  uint64_t lo, hi;
  std::memcpy(&lo, d->digits, 8);
  std::memcpy(&hi, d->digits + 8, 8);
  raw_put(out, d->exponent, d->sign, count, low_bytes(lo, count), low_bytes(hi, count - 8));
  return 0;
}

int rawdcb(const uint8_t in[kDecRawSize], Decimal* out) {
  RawDec r;
  if (!raw_get(in, &r)) return seterr(E_RANGE, "rawdcb");
  if (raw_normal(in, r)) {
    // Already in normal form (what dcbraw writes): taken as it is, the
    // digit bytes beyond the count as 0.
    out->exponent = static_cast<int16_t>(r.exponent);
    out->sign = r.sign;
    out->count = static_cast<uint8_t>(r.count);
    std::memcpy(out->digits, &r.lo, 8);
    std::memcpy(out->digits + 8, &r.hi, 8);
    return 0;
  }
  return dcbmak(out, r.sign, r.exponent, in + 4, r.count);
}

}  // namespace tmr
