// text_field.h - two big-endian UCS-2 text fields of a bounded size
// compared in line (the bounds and the stored form as text.h's stbnlen):
// a variable's text compared with another runs at every comparison of a
// condition, so the characters go eight at a time through SSE2 (four at a
// time through a 64-bit word elsewhere) and the call is saved.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tmr {

// The order of the texts of fields a and b (at most amax and bmax
// characters, each up to its first zero pair, reading no byte past
// 2 * amax and 2 * bmax): -1, 0 or 1 by the first unequal character as an
// unsigned 16-bit value, a text after its own prefix. Without kOrder: 0
// equal, 1 not.
template <bool kOrder = true>
[[gnu::always_inline]] inline int stbncmp(const void* a, int amax, const void* b, int bmax) {
  const unsigned char* s = static_cast<const unsigned char*>(a);
  const unsigned char* t = static_cast<const unsigned char*>(b);
  const auto at = [](const unsigned char* f, int i) { return static_cast<unsigned>((f[2 * i] << 8) | f[2 * i + 1]); };
  const auto order = [&](int i) { return !kOrder || at(s, i) > at(t, i) ? 1 : -1; };
  const int n = amax < bmax ? amax : bmax;
  int j = 0;
  // Blocks while both texts agree and a's goes on; at the first lane where
  // they differ or a's ends (the lowest bit of `stop`): equal there, both
  // end; else the characters there give the order. (The lowest lane the
  // word's zero test marks is exact.)
#if defined(__SSE2__)
  for (; j + 8 <= n; j += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * j));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 2 * j));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y)));
    const unsigned zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())));
    if (zero != 0) {
      const unsigned upto = ((zero & -zero) << 2) - 1;  // the lanes up to a's end
      if ((~equal & upto) == 0) return 0;
      return order(j + std::countr_zero(~equal & upto) / 2);
    }
    if (equal != 0xffffu) return order(j + std::countr_zero(~equal) / 2);
  }
#endif
  for (; j + 4 <= n; j += 4) {
    uint64_t x, y;
    std::memcpy(&x, s + 2 * j, sizeof x);
    std::memcpy(&y, t + 2 * j, sizeof y);
    const uint64_t stop = ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) | (x ^ y);
    if (stop != 0) return ((x ^ y) & stop & -stop) == 0 ? 0 : order(j + std::countr_zero(stop) / 16);
  }
  for (;; ++j) {
    const unsigned x = j < amax ? at(s, j) : 0, y = j < bmax ? at(t, j) : 0;
    if (x != y) return !kOrder || x > y ? 1 : -1;
    if (x == 0) return 0;
  }
}

}  // namespace tmr
