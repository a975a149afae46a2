// text_bigendian.cpp - big-endian UCS-2 (high byte first, ended by a zero
// pair), as texts travel on the wire and in files.
//
// NOTES: sources are byte buffers of any alignment: every character is read
// and written byte by byte.
#include "core/text/text.h"

namespace tmr {

namespace {

inline char16_t be_at(const unsigned char* s, int i) {
  return static_cast<char16_t>((s[2 * i] << 8) | s[2 * i + 1]);
}

}  // namespace

int stblen(const void* src) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int n = 0;
  while (be_at(s, n) != 0) ++n;
  return n;
}

int stbcnt(const void* src) { return stblen(src); }

int stbtoa(char* dest, const void* src, int n) {
  if (n <= 0) return 0;
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int i = 0;
  for (char16_t c; i < n - 1 && (c = be_at(s, i)) != 0; ++i) dest[i] = static_cast<char>(c & 0xff);
  dest[i] = '\0';
  return i;
}

int stbtostu(char16_t* dest, const void* src, int n) {
  if (n <= 0) return 0;
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int i = 0;
  for (char16_t c; i < n - 1 && (c = be_at(s, i)) != 0; ++i) dest[i] = c;
  dest[i] = 0;
  return i;
}

int stutostb(void* dest, const char16_t* src, int n) {
  unsigned char* d = static_cast<unsigned char*>(dest);
  int i = 0;
  for (; i < n && src[i] != 0; ++i) {
    d[2 * i] = static_cast<unsigned char>(src[i] >> 8);
    d[2 * i + 1] = static_cast<unsigned char>(src[i] & 0xff);
  }
  d[2 * i] = 0;
  d[2 * i + 1] = 0;
  return i;
}

}  // namespace tmr
