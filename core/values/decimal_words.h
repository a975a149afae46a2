// decimal_words.h - the 16 digit bytes of a raw decimal field handled as
// two little-endian 64-bit words: the bytes beyond a count cleared, and the
// test for a digit byte above 99.
#pragma once

#include <bit>
#include <cstdint>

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

}  // namespace tmr
