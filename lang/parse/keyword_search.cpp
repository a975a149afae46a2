// keyword_search.cpp - finding words in the keyword table.
//
// A word is looked for by its hash in the table's slots (kw_row_n,
// keyword_table.cpp), its length counted first: a word longer than every
// keyword is none.
#include "core/text/text.h"
#include "lang/parse/keyword.h"
#include "lang/parse/keyword_internal.h"

namespace tmr {

int kw_row(const char* upper) {
  if (upper == nullptr) return -1;
  int n = 0;
  while (n <= kKwLongest && upper[n] != '\0') ++n;
  return kw_row_n(upper, n);
}

int kw_srch(const char* upper_word, int* number, int* token) {
  int row = kw_row(upper_word);
  if (row < 0) return 0;
  if (number != nullptr) *number = kw_table[row].number;
  if (token != nullptr) *token = kw_table[row].token;
  return 1;
}

int kw_find(const char* word) {
  if (word == nullptr) return 0;
  char upper[kKwLongest + 1];
  int n = 0;
  for (const char* p = word;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!is_class(c, CC_LETTER | CC_DIGIT) && c != '_' && c != '$') break;
    if (n == kKwLongest) return 0;  // longer than every keyword
    upper[n++] = static_cast<char>(is_class(c, CC_LOWER) ? c - 32 : c);
  }
  upper[n] = 0;
  return n > 0 && kw_row(upper) >= 0 ? 1 : 0;
}

int kw_read_word(const char16_t* text, char (&word)[kKwLongest + 1]) {
  int n = 0;
  while (kw_word_char(text[n])) {
    if (n < kKwLongest) {
      char16_t c = text[n];
      word[n] = static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    ++n;
  }
  word[n <= kKwLongest ? n : 0] = 0;
  return n;
}

int kw_word(const char16_t* text, char16_t* out, int cap, int wanted) {
  if (text == nullptr) text = u"";
  char word[kKwLongest + 1];
  int n = kw_read_word(text, word);
  int row = n > 0 ? kw_row(word) : -1;
  if (row >= 0 && (wanted == 0 || kw_table[row].kind == wanted) &&
      kw_table[row].number != 0) {
    if (cap >= 3) {
      out[0] = kw_table[row].kind;
      out[1] = kw_table[row].number;
      out[2] = 0;
    }
    return n;
  }
  if (cap >= 3) {
    int k = 0;
    for (; k < n && k < cap - 1; ++k) {
      char16_t c = text[k];
      out[k] = c >= u'a' && c <= u'z' ? c - 32 : c;
    }
    out[k] = 0;
  }
  return -n;
}

}  // namespace tmr
