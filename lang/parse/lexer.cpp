// lexer.cpp - the token rules of the language's lexer.
//
// lex_next skips blanks and the separators at the start of an item, then
// reads one token by its first byte: a letter starts a word (keyword or
// identifier), a digit or a point before a digit a number, a point before a
// point the range "..", a quote a quoted text when the closing quote is on
// the same line; every other byte is its own token. The rules scan the
// input's buffer in place (lexer_input.h) and take a token's text from
// there; its length is the distance of its end from its start in the
// input, and a token of kLexMaxToken bytes or more is consumed and refused.
//
// NOTES
// - Words are upper-cased (ASCII letters) before the keyword lookup (by
//   hash, kw_row_n) and before they go into the identifier pool.
// - Integers from 2147483647 up are decimal constants, as are numbers with
//   a point or an exponent; an exponent needs at least one digit ("1e" is
//   the integer 1 and the word E).
#include <array>
#include <cstring>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/parse/keyword.h"
#include "lang/parse/keyword_internal.h"
#include "lang/parse/lexer.h"
#include "lang/parse/lexer_input.h"
#include "lang/parse/token.h"

namespace tmr {

namespace {

int fault_chapter = 0;
int fault_number = 0;

constexpr const char* kTooLong = "LEX Error: input string too long to fit in yywtext[].";

// Byte classes of the token rules.
constexpr uint8_t kLexLetter = 1;
constexpr uint8_t kLexDigit = 2;
constexpr uint8_t kLexWordOnly = 4;  // "_"
constexpr uint8_t kLexBlank = 8;     // " "
constexpr uint8_t kLexWord = kLexLetter | kLexDigit | kLexWordOnly;

constexpr std::array<uint8_t, 256> lex_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLexLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLexLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] = kLexDigit;
  t['_'] = kLexWordOnly;
  t[' '] = kLexBlank;
  return t;
}
constexpr std::array<uint8_t, 256> kLexClass = lex_classes();

// True when c (a byte or kLexEnd) is of one of the classes.
bool lex_is(int c, uint8_t classes) {
  return static_cast<unsigned>(c) < 256 && (kLexClass[static_cast<unsigned>(c)] & classes) != 0;
}

// Moves past the bytes of the classes from the next one on.
void skip_all(uint8_t classes) {
  for (;;) {
    const unsigned char* q = g_lexin.p;
    const unsigned char* lim = g_lexin.lim;
    while (q < lim && (kLexClass[*q] & classes) != 0) ++q;
    g_lexin.p = q;
    if (q < lim || lexin_more(0) == kLexEnd) return;
  }
}

// The current token: its start in the input and its length so far.
int64_t tok_at = 0;

int tok_len() {
  int64_t n = lexin_offset() - tok_at;
  return n < kLexMaxToken ? static_cast<int>(n) : kLexMaxToken;
}

// The token's bytes. REQUIRES: tok_len() < kLexMaxToken.
const unsigned char* tok_bytes() { return g_lexin.tok; }

int refuse(int chapter, int number) {
  fault_chapter = chapter;
  fault_number = number;
  return -E_SYNTAX;
}

// A word: a keyword's token, or an identifier.
int lex_word(CodeUnit* u, LexValue* out) {
  skip_all(kLexWord);
  int n = tok_len();
  if (n >= kLexMaxToken) return refuse(0, 0);
  char upper[kLexMaxToken + 2];
  const unsigned char* w = tok_bytes();
  for (int i = 0; i < n; ++i) {
    unsigned char c = w[i];
    upper[i] = static_cast<char>((kLexClass[c] & kLexLetter) != 0 ? c & 0xDF : c);
  }
  int row = -1;
  if (lexin_peek(0) == '$' && n + 1 < kLexMaxToken) {
    upper[n] = '$';
    row = kw_row_n(upper, n + 1);
    if (row >= 0) lexin_skip(1);
  }
  if (row < 0) row = kw_row_n(upper, n);
  if (row >= 0) {
    out->value = static_cast<uint16_t>(kw_table[row].number);
    return kw_table[row].token;
  }
  upper[n] = '\0';
  int off = stfide(u, upper);
  if (off < 0) return off;
  out->value = static_cast<uint16_t>(off);
  return TK_IDENT;
}

// Digits, then an optional point (not one followed by a point) with digits,
// then an optional exponent. A text of digits alone is an integer below
// 2147483647; anything else a decimal.
int lex_number(CodeUnit* u, LexValue* out) {
  bool integer = true;
  skip_all(kLexDigit);
  if (lexin_peek(0) == '.' && lexin_peek(1) != '.') {
    integer = false;
    lexin_skip(1);
    skip_all(kLexDigit);
  }
  int e = lexin_peek(0);
  if (e == 'e' || e == 'E') {
    int s = lexin_peek(1);
    int k = (s == '+' || s == '-') ? 2 : 1;
    if (lex_is(lexin_peek(k), kLexDigit)) {
      integer = false;
      lexin_skip(k);
      skip_all(kLexDigit);
    }
  }
  int n = tok_len();
  if (n >= kLexMaxToken) return refuse(0, 0);
  const unsigned char* text = tok_bytes();
  if (integer) {
    int64_t v = 0;
    for (int i = 0; i < n && v < 2147483647; ++i) v = v * 10 + (text[i] - '0');
    if (v < 2147483647) {
      int idx = stfint(u, static_cast<int32_t>(v));
      if (idx < 0) return idx;
      out->value = static_cast<uint16_t>(idx);
      return TK_INTEGER;
    }
  }
  char number[kLexMaxToken + 1];
  std::memcpy(number, text, static_cast<size_t>(n));
  number[n] = '\0';
  Decimal d;
  if (dcbasc(&d, number) < 0) return refuse(kMessChapterError, 51);
  int idx = stfdcb(u, &d);
  if (idx < 0) return idx;
  out->value = static_cast<uint16_t>(idx);
  return TK_DECIMAL;
}

// The offset of the first byte of `text` (n bytes) that does not start a
// character of its own in strict UTF-8 (a zero byte, a bad or cut
// sequence, a form longer than needed such as C0 80), or -1 when every
// character is sound. A quoted text ends at its first zero once stored, so
// such a byte would cut it silently.
int bad_text_byte(const char* text, int n) {
  for (int at = 0; at < n;) {
    char16_t c = 0;
    int len = text[at] == '\0' ? -1 : u8getn(&c, text + at, n - at);
    if (len < 0 || c == 0 || (len == 2 && c < 0x80) || (len == 3 && c < 0x800)) return at;
    at += len;
  }
  return -1;
}

// A quoted text whose closing quote is on the same line: its string-pool
// offset. Without a closing quote the quote is a byte of its own (0 back).
int lex_string(CodeUnit* u, LexValue* out) {
  int q = lexin_peek(0);
  int k = 1;
  for (;; ++k) {
    int c = k < kLexLookahead ? lexin_peek(k) : kLexEnd;
    if (c == q) break;
    if (c == '\n' || c == kLexEnd) {
      if (k < kLexLookahead) return 0;
      break;  // the window ends inside a quoted text: far too long
    }
  }
  if (k < kLexLookahead) {
    lexin_skip(k + 1);
  } else {
    lexin_skip(1);
    for (;;) {
      int c = lexin_peek(0);
      if (c == q) {
        lexin_skip(1);
        break;
      }
      if (c == '\n' || c == kLexEnd) break;
      lexin_skip(1);
    }
  }
  int n = tok_len();
  if (n >= kLexMaxToken) return refuse(0, 0);
  char text[kLexMaxToken + 1];
  std::memcpy(text, tok_bytes() + 1, static_cast<size_t>(n - 2));  // without the quotes
  text[n - 2] = '\0';
  int bad = bad_text_byte(text, n - 2);
  if (bad >= 0) {
    out->col = static_cast<uint16_t>(out->col + 1 + bad);
    return refuse(kMessChapterError, E_BOUNDS);
  }
  int off = stfstr(u, text);
  if (off == -E_BOUNDS) return refuse(kMessChapterError, E_BOUNDS);
  if (off < 0) return off;
  out->value = static_cast<uint16_t>(off);
  return TK_STRING;
}

// A comment: "#" through its line end (or the end of the input).
int lex_comment() {
  for (;;) {
    const unsigned char* q = g_lexin.p;
    size_t held = static_cast<size_t>(g_lexin.lim - q);
    const void* nl = std::memchr(q, '\n', held);
    if (nl != nullptr) {
      g_lexin.p = static_cast<const unsigned char*>(nl) + 1;
      lexin_newline();
      break;
    }
    g_lexin.p = g_lexin.lim;
    if (lexin_more(0) == kLexEnd) break;
  }
  return tok_len() >= kLexMaxToken ? refuse(0, 0) : 0;
}

}  // namespace

int lex_next(CodeUnit* u, LexValue* out) {
  LexInput& in = g_lexin;
  for (;;) {
    int c = lexin_peek(0);
    if (c == ' ') {
      skip_all(kLexBlank);
      continue;
    }
    *out = LexValue{0, 0, static_cast<uint16_t>(lexin_line()), static_cast<uint16_t>(lexin_col())};
    if (c == kLexEnd) return lexin_error();
    in.tok = in.p;
    tok_at = lexin_offset();
    if (c == '\n' || c == ':' || c == '#') {
      if (c == '#') {
        int r = lex_comment();
        if (r < 0) return r;
      } else {
        lexin_skip(1);
        if (c == '\n') lexin_newline();
      }
      if (in.item_start) continue;
      in.item_start = true;
      out->value = static_cast<uint16_t>(c == ':' ? ':' : '\n');
      return c == ':' ? ':' : static_cast<int>(TK_EOL);
    }
    in.item_start = false;
    if (lex_is(c, kLexLetter)) return lex_word(u, out);
    int c1 = lexin_peek(1);
    if (lex_is(c, kLexDigit) || (c == '.' && lex_is(c1, kLexDigit))) return lex_number(u, out);
    if (c == '.' && c1 == '.') {
      lexin_skip(2);
      return TK_RANGE;
    }
    if (c == '"' || c == '\'') {
      int r = lex_string(u, out);
      if (r != 0) return r;
    }
    lexin_skip(1);
    if (c == 0) return kLexBadChar;
    out->value = static_cast<uint16_t>(c);
    return c;
  }
}

const char* lex_fault(int* chapter, int* number) {
  if (chapter != nullptr) *chapter = fault_chapter;
  if (number != nullptr) *number = fault_number;
  if (fault_chapter == 0 && fault_number == 0) return kTooLong;
  return get_mess(0, fault_chapter, fault_number);
}

}  // namespace tmr
