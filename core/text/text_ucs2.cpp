// text_ucs2.cpp - UCS-2 copies, conversions from and to 8-bit text,
// comparison and search.
//
// NOTES: 8-bit to UCS-2 takes each byte as the character of the same code;
// UCS-2 to 8-bit keeps the low byte. Counts n include the terminator.
#include "core/text/text.h"

namespace tmr {

namespace {

// Goes through unsigned char first, so bytes 0x80 to 0xFF become U+0080 to U+00FF rather than
// sign-extended values near U+FFFF.
inline char16_t wide(char c) {
  return static_cast<char16_t>(static_cast<unsigned char>(c));
}

}  // namespace

int stutoa(char* dest, const char16_t* src, int n) {
  if (n <= 0) return 0;
  int i = 0;
  for (; i < n - 1 && src[i] != 0; ++i) dest[i] = static_cast<char>(src[i] & 0xff);
  dest[i] = '\0';
  return i;
}

// Fills a fixed field of n bytes with the copied characters, then zero bytes to the end; a source
// of n or more characters leaves the field without a terminator.
int stutoaz(char* dest, const char16_t* src, int n) {
  int i = 0;
  for (; i < n && src[i] != 0; ++i) dest[i] = static_cast<char>(src[i] & 0xff);
  int copied = i;
  for (; i < n; ++i) dest[i] = '\0';
  return copied;
}

int atostu(char16_t* dest, const char* src, int n) {
  if (n <= 0) return 0;
  int i = 0;
  for (; i < n - 1 && src[i] != '\0'; ++i) dest[i] = wide(src[i]);
  dest[i] = 0;
  return i;
}

int ctostu(char16_t* dest, char c) {
  dest[0] = wide(c);
  dest[1] = 0;
  return 1;
}

// Returns the terminator's place, so a following copy can append there; n 4 on "abcdefgh" gives
// dest + 3.
char16_t* stuncpy(char16_t* dest, const char16_t* src, int n) {
  if (n <= 0) return dest;
  int i = 0;
  for (; i < n - 1 && src[i] != 0; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest + i;
}

int stuncpyz(char16_t* dest, const char16_t* src, int n) {
  int i = 0;
  for (; i < n && src[i] != 0; ++i) dest[i] = src[i];
  int copied = i;
  for (; i < n; ++i) dest[i] = 0;
  return copied;
}

// The assignment stores the terminator before the test ends the loop, so dest is left pointing at
// it.
char16_t* stucpy(char16_t* dest, const char16_t* src) {
  while ((*dest = *src++) != 0) ++dest;
  return dest;
}

int stulen(const char16_t* text) {
  const char16_t* p = text;
  while (*p != 0) ++p;
  return static_cast<int>(p - text);
}

int stucmp(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  // The difference is taken in int, so characters order as unsigned 16-bit values, and U+FFFF
  // sorts after 'a'.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int stuncmp(const char16_t* a, const char16_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i] || a[i] == 0) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return 0;
}

// Returns a 1-based position, or 0 when absent; a zero c is never found.
int stuchr(char16_t c, const char16_t* text) {
  if (c == 0) return 0;
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] == c) return i + 1;
  }
  return 0;
}

int stustr(int start, const char16_t* text, const char16_t* pattern) {
  return stusearch(start, text, stulen(text), pattern, stulen(pattern));
}

// start is 1-based and raised to 1 when smaller; a start past len gives 0, even for an empty
// pattern.
int stusearch(int start, const char16_t* text, int len, const char16_t* pattern, int plen) {
  if (start < 1) start = 1;
  if (start > len) return 0;
  if (plen == 0) return start;
  // The places of the pattern's first character, then the rest there.
  const char16_t first = pattern[0];
  // last is len - plen, so the inner compare never reads past the text, and a pattern longer than
  // the text skips the loop. For example, "abcabc" with "bc" from 3 tries i 2 to 4, matches at i 4
  // and returns 5.
  for (int i = start - 1, last = len - plen; i <= last; ++i) {
    if (text[i] != first) continue;
    int j = 1;
    while (j < plen && text[i + j] == pattern[j]) ++j;
    if (j == plen) return i + 1;
  }
  return 0;
}

// Appends after dest's existing text, so dest must be terminated and have room for every byte of
// src8.
char16_t* stucata(char16_t* dest, const char* src8) {
  char16_t* d = dest + stulen(dest);
  while (*src8 != '\0') *d++ = wide(*src8++);
  *d = 0;
  return d;
}

}  // namespace tmr
