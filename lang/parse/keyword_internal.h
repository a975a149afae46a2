// keyword_internal.h - helpers shared by the keyword files.
#pragma once

#include <cstdint>

#include "lang/parse/keyword.h"

namespace tmr {

// Byte order of two NUL-terminated texts, bytes taken unsigned (as strcmp):
// negative, 0 or positive.
constexpr int kw_compare(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// Index in kw_table of the row whose upper-case name is `upper`, -1 when
// none (also for a null word).
int kw_row(const char* upper);

// The same for the n bytes at `upper` (no terminator needed), found by
// hash (keyword_table.cpp).
int kw_row_n(const char* upper, int n);

// The hash of the keyword slots: n and the bytes, multiplied in turn.
constexpr uint32_t kw_hash(const char* s, int n) {
  uint32_t h = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) h = h * 31u + static_cast<unsigned char>(s[i]);
  return h ^ (h >> 7);
}

// The identifier at the start of a UCS-2 text, upper-cased into `word`
// (characters below 128 only) when it has at most kKwLongest characters;
// returns its full length (0 when the text starts with no identifier
// character). `word` is left empty when the identifier is longer.
int kw_read_word(const char16_t* text, char (&word)[kKwLongest + 1]);

// True for an identifier character of a UCS-2 text.
constexpr bool kw_word_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

}  // namespace tmr
