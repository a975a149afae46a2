// text_byte.cpp - small 8-bit text utilities: case, copies, search, blanks.
//
// NOTES: 8-bit text is Latin-1; classes come from the character class table
// (text_class.cpp), never from the C library's locale.
#include <cstring>

#include "core/text/text.h"

namespace tmr {

namespace {

// Largest count `blanks` serves; the shared buffer holds this many blanks and a terminator.
constexpr int kBlankMax = 768;

// 768 blanks and a terminator, shared read-only by `blanks`.
struct BlankText {
  char text[kBlankMax + 1];
  // The member initializer zero-fills text first, so every byte is set before the loop writes the
  // blanks at compile time.
  constexpr BlankText() : text() {
    for (int i = 0; i < kBlankMax; ++i) text[i] = ' ';
    text[kBlankMax] = '\0';
  }
};

constexpr BlankText kBlanks;

}  // namespace

char* upcase(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    // Only ASCII letters change; accented capitals stay as they are, unlike in lowcpy.
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  }
  return text;
}

char* lowcpy(char* dest, const char* src) {
  char* d = dest;
  for (; *src != '\0'; ++src, ++d) {
    unsigned char c = static_cast<unsigned char>(*src);
    *d = static_cast<char>(is_class(c, CC_UPPER) ? c + 32 : c);
  }
  *d = '\0';
  return dest;
}

// Returns the terminator's address, so catstr and chained copies continue from it.
char* cpystr(char* dest, const char* src) {
  while ((*dest = *src++) != '\0') ++dest;
  return dest;
}

char* catstr(char* dest, const char* src) {
  return cpystr(dest + std::strlen(dest), src);
}

char* cpyn(char* dest, const char* src, int n) {
  if (n <= 0) return dest;
  int i = 0;
  for (; i < n - 1 && src[i] != '\0'; ++i) dest[i] = src[i];
  dest[i] = '\0';
  return dest + i;
}

int posch(char c, const char* text) {
  // Needed because strchr finds the terminator itself when c is zero; for example, 'c' in "abc"
  // gives 3.
  if (c == '\0') return 0;
  const char* p = std::strchr(text, c);
  return p == nullptr ? 0 : static_cast<int>(p - text) + 1;
}

const char* skipbl(const char* text) {
  while (*text != '\0' && is_class(static_cast<unsigned char>(*text), CC_BLANK)) ++text;
  return text;
}

const char* blanks(int n) {
  if (n < 0 || n > kBlankMax) return nullptr;
  // A tail of the shared buffer: n = 3 gives kBlanks.text + 765, three blanks then the terminator.
  return kBlanks.text + (kBlankMax - n);
}

int expsgn(const char* text) {
  const char* e = std::strchr(text, 'e');
  if (e == nullptr) return 0;
  // Other characters are skipped: "1e x-2" gives 2, "1e5" gives 1, and "1e" falls through to 1.
  for (const char* p = e + 1; *p != '\0'; ++p) {
    if (*p == '-') return 2;
    if (*p == '+' || (*p >= '0' && *p <= '9')) return 1;
  }
  return 1;
}

void shlelt(void* array, int size, int n) {
  if (size <= 0 || n <= 0) return;
  char* a = static_cast<char*>(array);
  // Reads n elements from the second on, so the array must hold n + 1; memmove copes with the
  // overlap.
  std::memmove(a, a + size, static_cast<size_t>(size) * static_cast<size_t>(n));
}

void shlblk(void* block, int length, int distance) {
  if (length <= 0 || distance <= 0) return;
  char* b = static_cast<char*>(block);
  std::memmove(b, b + distance, static_cast<size_t>(length));
}

void shrblk(void* block, int length, int distance) {
  if (length <= 0 || distance <= 0) return;
  char* b = static_cast<char*>(block);
  std::memmove(b + distance, b, static_cast<size_t>(length));
}

}  // namespace tmr
