// text_field.h - big-endian UCS-2 text fields of a bounded size (the
// bounds and the stored form as text.h's stbnlen) compared, copied and
// read in line: a variable's text compared with another, copied into
// another or switched on runs at every such statement, so no call is made
// for it and the characters go eight at a time through SSE2 (four at a
// time through a 64-bit word elsewhere).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/text.h"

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

// The order of the text of field a (at most amax characters, up to its
// first zero pair, reading no byte past 2 * amax) and the n native
// characters c (none of them zero), as stbncmp gives it: -1, 0 or 1;
// without kOrder 0 equal, 1 not. Four characters at a time, the field's
// swapped to native order.
template <bool kOrder = true>
[[gnu::always_inline]] inline int stbnucmp(const void* a, int amax, const char16_t* c, int n) {
  const unsigned char* s = static_cast<const unsigned char*>(a);
  const auto at = [](const unsigned char* f, int i) { return static_cast<unsigned>((f[2 * i] << 8) | f[2 * i + 1]); };
  // An equality knows the length it needs: a field that cannot hold n
  // characters, or whose character n is no zero, is another text (one
  // zero before it ends it shorter); so is one whose last character of n
  // differs, read first (texts of one length that differ mostly differ
  // there: numbered names, codes).
  if (!kOrder && (n > amax || (n < amax && at(s, n) != 0) || (n > 0 && at(s, n - 1) != c[n - 1]))) return 1;
  const int m = amax < n ? amax : n;
  int j = 0;
  for (; j + 4 <= m; j += 4) {
    uint64_t x, y;
    std::memcpy(&x, s + 2 * j, sizeof x);
    std::memcpy(&y, c + j, sizeof y);
    x = ((x >> 8) & 0x00ff00ff00ff00ffull) | ((x & 0x00ff00ff00ff00ffull) << 8);
    if (x != y) {
      j += std::countr_zero(x ^ y) / 16;
      break;
    }
  }
  // The first unequal character (a field's zero is below any of c's), or
  // past the common length: the longer text after the shorter.
  for (; j < m; ++j)
    if (const unsigned x = at(s, j), y = c[j]; x != y) return !kOrder || x > y ? 1 : -1;
  if (n < amax) return at(s, n) == 0 ? 0 : 1;
  return n > amax ? (kOrder ? -1 : 1) : 0;
}

// The zero lanes of w, the lowest one exactly (a false mark comes only
// above a true one); 0 when none.
inline uint64_t stb_zero_lanes(uint64_t w) { return (w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull; }

// The text of field src (at most smax characters, up to its first zero
// pair) put into the field dest of dmax characters: at most dmax of them,
// then zero bytes up to dest's end and over its two terminator bytes
// (dest needs 2 * dmax + 2 bytes), as a store of that text leaves them.
// The fields may overlap. Returns the count.
[[gnu::always_inline]] inline int stbncpy(void* dest, int dmax, const void* src, int smax) {
  const int max = smax < dmax ? smax : dmax;
  const unsigned char* s = static_cast<const unsigned char*>(src);
  unsigned char* d = static_cast<unsigned char*>(dest);
  int n = 0, written = 0;  // characters copied, bytes of dest written
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  if (at(d) + 2 * dmax + 2 <= at(s) || at(s) + 2 * max <= at(d)) {
    // Apart: four characters at a time while none is zero; the word that
    // holds the end is stored with its lanes from the zero one on cleared
    // (they lie within dest's characters).
    for (; n + 4 <= max; n += 4) {
      uint64_t w;
      std::memcpy(&w, s + 2 * n, sizeof w);
      if (const uint64_t zero = stb_zero_lanes(w); zero != 0) {
        w &= ((zero & -zero) >> 15) - 1;
        std::memcpy(d + 2 * n, &w, sizeof w);
        written = 2 * n + 8;
        n += std::countr_zero(zero) / 16;
        break;
      }
      std::memcpy(d + 2 * n, &w, sizeof w);
    }
    for (; written == 0 && n < max && (s[2 * n] | s[2 * n + 1]) != 0; ++n) {
      d[2 * n] = s[2 * n];
      d[2 * n + 1] = s[2 * n + 1];
    }
  } else {
    n = stbnlen(src, max);
    std::memmove(d, s, static_cast<size_t>(2 * n));
  }
  // The rest cleared (an even count of bytes): a short one a word at a time.
  unsigned char* z = d + (written > 2 * n ? written : 2 * n);
  unsigned char* const end = d + 2 * dmax + 2;
  if (end - z > 32) {
    std::memset(z, 0, static_cast<size_t>(end - z));
    return n;
  }
  const uint64_t none = 0;
  for (; z + 8 <= end; z += 8) std::memcpy(z, &none, sizeof none);
  for (; z < end; z += 2) z[0] = z[1] = 0;
  return n;
}

// The head (text.h stuhead) of field src, at most max characters up to its
// first zero pair, reading no byte past 2 * max, into *head; returns the
// count.
[[gnu::always_inline]] inline int stbnhead(const void* src, int max, uint64_t* head) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  uint64_t w = 0;
  int n = 0;
  if (max >= 4) {
    std::memcpy(&w, s, sizeof w);
    if (const uint64_t zero = stb_zero_lanes(w); zero != 0) {
      w &= ((zero & -zero) >> 15) - 1;
      n = std::countr_zero(zero) / 16;
    } else {
      n = 4 + stbnlen(s + 8, max - 4);
    }
  } else {
    for (; n < max && (s[2 * n] | s[2 * n + 1]) != 0; ++n)
      w |= static_cast<uint64_t>(s[2 * n] | (s[2 * n + 1] << 8)) << (16 * n);
  }
  *head = w;
  return n;
}

}  // namespace tmr
