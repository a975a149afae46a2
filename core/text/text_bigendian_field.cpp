// text_bigendian_field.cpp - big-endian UCS-2 text fields of a bounded
// size: their length, and their characters to and from the native order.
//
// NOTES: every variable's text field is read and written this way at each
// load, store and len, so the characters go eight at a time through SSE2
// (part of every x86-64 processor), four at a time through a 64-bit word
// elsewhere, with the zero test and the byte swap of each 16-bit lane done
// on the whole block; the block's tail, and a block that holds a zero, go
// one character at a time, except that a load's block that holds the end
// of the text gives its characters up to the zero at once (most texts end
// in their first block). No block reads past the bound.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/text.h"

namespace tmr {

namespace {

static_assert(std::endian::native == std::endian::little, "lanes are swapped for a little-endian host");

inline char16_t field_char_at(const unsigned char* s, int i) {
  return static_cast<char16_t>((s[2 * i] << 8) | s[2 * i + 1]);
}

// True when one of the four 16-bit lanes of w is zero.
inline bool word_has_zero_lane(uint64_t w) {
  return ((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) != 0;
}

// The first zero 16-bit lane of w (4 when none): the lowest lane the
// borrow test marks is exact (a false mark comes only above a true one).
inline int word_first_zero_lane(uint64_t w) {
  const uint64_t zero = (w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull;
  return zero == 0 ? 4 : std::countr_zero(zero) / 16;
}

inline uint64_t word_swap_lanes(uint64_t w) {
  return ((w >> 8) & 0x00FF00FF00FF00FFull) | ((w & 0x00FF00FF00FF00FFull) << 8);
}

#if defined(__SSE2__)
// Two bits of the byte mask for each zero 16-bit lane of x, 0 when none.
inline int zero_lanes(__m128i x) { return _mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())); }

inline bool block_has_zero_lane(__m128i x) { return zero_lanes(x) != 0; }

inline __m128i block_swap_lanes(__m128i x) {
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}
#endif

}  // namespace

int stbnlen(const void* src, int max) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int n = 0;
#if defined(__SSE2__)
  for (; n + 8 <= max; n += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * n));
    if (const int zeros = zero_lanes(x); zeros != 0) return n + std::countr_zero(static_cast<unsigned>(zeros)) / 2;
  }
#endif
  for (; n + 4 <= max; n += 4) {
    uint64_t w;
    std::memcpy(&w, s + 2 * n, sizeof w);
    if (const int z = word_first_zero_lane(w); z < 4) return n + z;
  }
  while (n < max && field_char_at(s, n) != 0) ++n;
  return n;
}

int stbntou(char16_t* dest, const void* src, int max) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int n = 0;
#if defined(__SSE2__)
  for (; n + 8 <= max; n += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * n));
    if (const int zeros = zero_lanes(x); zeros != 0) {
      // The text ends in this block: its characters before the first zero
      // lane, swapped with the block, and no more (dest may end there).
      const int z = std::countr_zero(static_cast<unsigned>(zeros)) / 2;
      char16_t lanes[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), block_swap_lanes(x));
      std::memcpy(dest + n, lanes, static_cast<size_t>(z) * sizeof(char16_t));
      return n + z;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + n), block_swap_lanes(x));
  }
#endif
  for (; n + 4 <= max; n += 4) {
    uint64_t w;
    std::memcpy(&w, s + 2 * n, sizeof w);
    const int z = word_first_zero_lane(w);
    w = word_swap_lanes(w);
    if (z < 4) {
      for (int j = 0; j < z; ++j, w >>= 16) dest[n + j] = static_cast<char16_t>(w);
      return n + z;
    }
    std::memcpy(dest + n, &w, sizeof w);
  }
  for (; n < max; ++n) {
    char16_t c = field_char_at(s, n);
    if (c == 0) break;
    dest[n] = c;
  }
  return n;
}

int stuntob(void* dest, const char16_t* src, int n) {
  unsigned char* d = static_cast<unsigned char*>(dest);
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (block_has_zero_lane(x)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), block_swap_lanes(x));
  }
#endif
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    std::memcpy(&w, src + i, sizeof w);
    if (word_has_zero_lane(w)) break;
    w = word_swap_lanes(w);
    std::memcpy(d + 2 * i, &w, sizeof w);
  }
  for (; i < n && src[i] != 0; ++i) {
    d[2 * i] = static_cast<unsigned char>(src[i] >> 8);
    d[2 * i + 1] = static_cast<unsigned char>(src[i] & 0xff);
  }
  return i;
}

uint64_t stuhead(const char16_t* src, int n) {
  uint64_t w = 0;
  for (int j = 0; j < n && j < 4; ++j)
    w |= static_cast<uint64_t>(((src[j] & 0xff) << 8) | (src[j] >> 8)) << (16 * j);
  return w;
}

}  // namespace tmr
