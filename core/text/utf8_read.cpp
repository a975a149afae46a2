// utf8_read.cpp - reading UTF-8 into UCS-2 and 8-bit text (`u8get`,
// `u8getn`, `u8tow`, `u8ntow`, `u8ntob`, `u8toa`).
//
// NOTES: every sequence is checked before it is taken: the lead byte, each
// continuation byte in turn (so a terminator inside a sequence stops the
// reading there) and, for bounded sources, the bytes left. A bad or cut
// sequence is error 50 named by what is left of the text (at most 255
// bytes, never read past the source).
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/utf8.h"

namespace tmr {

namespace {

constexpr int kNoLimit = 0x7fffffff;

inline bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

int bad_sequence(const char* src, int left) {
  char name[256];
  int n = 0;
  while (n < 255 && n < left && src[n] != '\0') {
    name[n] = src[n];
    ++n;
  }
  name[n] = '\0';
  return seterr(E_BOUNDS, name);
}

// One character from at most `left` bytes (left >= 1).
int get_one(char16_t* dest, const char* src, int left) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  unsigned b0 = s[0];
  if (b0 < 0x80) {
    *dest = static_cast<char16_t>(b0);
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if (left < 2 || !is_cont(s[1])) return bad_sequence(src, left);
    *dest = static_cast<char16_t>(((b0 & 0x1F) << 6) | (s[1] & 0x3F));
    return 2;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (left < 2 || !is_cont(s[1])) return bad_sequence(src, left);
    if (left < 3 || !is_cont(s[2])) return bad_sequence(src, left);
    *dest = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    return 3;
  }
  return bad_sequence(src, left);
}

// Converts up to `bytes` bytes (or to a zero byte) into at most n - 1
// characters handed to `put`; returns the count or the error.
template <class Put>
int convert(const char* src, int bytes, int n, Put put) {
  int count = 0;
  int pos = 0;
  int rc = 0;
  while (count < n - 1 && pos < bytes && src[pos] != '\0') {
    char16_t c = 0;
    int k = get_one(&c, src + pos, bytes - pos);
    if (k < 0) {
      rc = k;
      break;
    }
    put(count++, c);
    pos += k;
  }
  put(count, 0);
  return rc < 0 ? rc : count;
}

}  // namespace

int u8get(char16_t* dest, const char* src) { return get_one(dest, src, kNoLimit); }

int u8getn(char16_t* dest, const char* src, int left) {
  if (left < 1) return bad_sequence(src, 0);
  return get_one(dest, src, left);
}

int u8tow(char16_t* dest, const char* src, int n) {
  if (n <= 0) return 0;
  return convert(src, kNoLimit, n, [dest](int i, char16_t c) { dest[i] = c; });
}

int u8ntow(char16_t* dest, const char* src, int bytes, int n) {
  if (n <= 0) return 0;
  return convert(src, bytes, n, [dest](int i, char16_t c) { dest[i] = c; });
}

int u8ntob(void* dest, const char* src, int n, int bytes) {
  if (n <= 0) return 0;
  unsigned char* d = static_cast<unsigned char*>(dest);
  return convert(src, bytes, n, [d](int i, char16_t c) {
    d[2 * i] = static_cast<unsigned char>(c >> 8);
    d[2 * i + 1] = static_cast<unsigned char>(c & 0xff);
  });
}

int u8toa(char* dest, const char* src, int n) {
  if (n <= 0) return 0;
  return convert(src, kNoLimit, n, [dest](int i, char16_t c) {
    dest[i] = static_cast<char>(c & 0xff);
  });
}

}  // namespace tmr
