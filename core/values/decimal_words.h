// decimal_words.h - the raw decimal field (decimal.h) read and written as
// its header and its 16 digit bytes as two little-endian 64-bit words: the
// bytes beyond a count cleared, the test for a digit byte above 99. The one
// reader and writer of the raw form's layout: the Decimal's (dcbraw,
// rawdcb) and the working form's (workraw, rawwork) conversions go through
// raw_get and raw_put.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/values/decimal.h"

namespace tmr {

static_assert(std::endian::native == std::endian::little, "byte i is bits 8i..8i+7");

// The word with its bytes beyond the first n cleared (n <= 0: all, n >= 8:
// none).
inline uint64_t low_bytes(uint64_t w, int n) {
  return n >= 8 ? w : n <= 0 ? 0 : w & ((uint64_t{1} << (8 * n)) - 1);
}

// Not 0 when a byte of the word is above 99: in a byte b, b + 28 reaches
// bit 7 for 100..227 and b itself has it from 128; a carry out of a byte
// comes only from one that already has it.
inline uint64_t digit_over(uint64_t w) {
  return ((w + 0x1C1C1C1C1C1C1C1Cull) | w) & 0x8080808080808080ull;
}

// A raw field's contents: the exponent, the sign byte (0 negative), the
// digit count and the digit bytes as two words, the first digit in the
// lowest byte of lo, the bytes beyond the count 0.
struct RawDec {
  int exponent;
  uint8_t sign;
  int count;
  uint64_t lo, hi;
};

// Reads the raw field in: false for a count above 16 or a digit above 99
// among the first `count` (rawdcb's error 13).
inline bool raw_get(const uint8_t in[kDecRawSize], RawDec* r) {
  r->count = in[3];
  if (r->count > kDecDigits) return false;
  std::memcpy(&r->lo, in + 4, 8);
  std::memcpy(&r->hi, in + 12, 8);
  r->lo = low_bytes(r->lo, r->count);
  r->hi = low_bytes(r->hi, r->count - 8);
  if ((digit_over(r->lo) | digit_over(r->hi)) != 0) return false;
  r->exponent = static_cast<int16_t>(static_cast<uint16_t>(in[0] | in[1] << 8));
  r->sign = in[2] == 0 ? 0 : 1;
  return true;
}

// Whether the raw field in, read into r, is a non-zero value in normal
// form (what dcbraw writes): its first and last digit not 0, its exponent
// within -64..63.
inline bool raw_normal(const uint8_t in[kDecRawSize], const RawDec& r) {
  return r.count > 0 && in[4] != 0 && in[3 + r.count] != 0 && r.exponent >= kDecExpMin &&
         r.exponent <= kDecExpMax;
}

// Writes the raw field out: the exponent, the sign byte, the count (at
// most 16) and the digit bytes, those beyond the count 0 already.
inline void raw_put(uint8_t out[kDecRawSize], int exponent, uint8_t sign, int count, uint64_t lo,
                    uint64_t hi) {
  const uint16_t e = static_cast<uint16_t>(exponent);
  out[0] = static_cast<uint8_t>(e & 0xFF);
  out[1] = static_cast<uint8_t>(e >> 8);
  out[2] = sign;
  out[3] = static_cast<uint8_t>(count);
  std::memcpy(out + 4, &lo, 8);
  std::memcpy(out + 12, &hi, 8);
}

}  // namespace tmr
