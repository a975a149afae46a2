// lexer.cpp - the token rules of the language's lexer.
//
// lex_next skips blanks and the separators at the start of an item, then
// reads one token by its first byte: a letter starts a word (keyword or
// identifier), a digit or a point before a digit a number, a point before a
// point the range "..", a quote a quoted text when the closing quote is on
// the same line; every other byte is its own token. Each token's bytes are
// counted; a token of kLexMaxToken bytes or more is consumed and refused.
//
// NOTES
// - Words are upper-cased (ASCII letters) before the keyword lookup and
//   before they go into the identifier pool.
// - Integers from 2147483647 up are decimal constants, as are numbers with
//   a point or an exponent; an exponent needs at least one digit ("1e" is
//   the integer 1 and the word E).
#include <cstring>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/parse/keyword.h"
#include "lang/parse/lexer.h"
#include "lang/parse/lexer_input.h"
#include "lang/parse/token.h"

namespace tmr {

namespace {

// The current token's first bytes (enough to look it up or convert it: a
// longer one is refused) and its full length.
char tok[kLexMaxToken + 2];
int tok_len = 0;

int fault_chapter = 0;
int fault_number = 0;

constexpr const char* kTooLong = "LEX Error: input string too long to fit in yywtext[].";

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word(int c) { return is_letter(c) || is_digit(c) || c == '_'; }

void tok_start() { tok_len = 0; }

// Takes the next byte into the token.
void tok_take() {
  int c = lexin_peek(0);
  if (c == kLexEnd) return;
  if (tok_len <= kLexMaxToken) tok[tok_len] = static_cast<char>(c);
  ++tok_len;
  lexin_take();
}

// The token's text, terminated. REQUIRES: tok_len < kLexMaxToken.
const char* tok_text() {
  tok[tok_len] = '\0';
  return tok;
}

int refuse(int chapter, int number) {
  fault_chapter = chapter;
  fault_number = number;
  return -E_SYNTAX;
}

bool too_long() { return tok_len >= kLexMaxToken; }

// A word: a keyword's token, or an identifier.
int lex_word(CodeUnit* u, LexValue* out) {
  tok_start();
  while (is_word(lexin_peek(0))) tok_take();
  if (too_long()) return refuse(0, 0);
  char upper[kLexMaxToken + 2];
  for (int i = 0; i < tok_len; ++i) {
    char c = tok[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  int n = tok_len;
  upper[n] = '\0';
  int number = 0;
  int token = 0;
  if (lexin_peek(0) == '$' && n + 1 < kLexMaxToken) {
    upper[n] = '$';
    upper[n + 1] = '\0';
    if (kw_srch(upper, &number, &token) == 1) {
      lexin_take();
      out->value = static_cast<uint16_t>(number);
      return token;
    }
    upper[n] = '\0';
  }
  if (kw_srch(upper, &number, &token) == 1) {
    out->value = static_cast<uint16_t>(number);
    return token;
  }
  int off = stfide(u, upper);
  if (off < 0) return off;
  out->value = static_cast<uint16_t>(off);
  return TK_IDENT;
}

// Digits, then an optional point (not one followed by a point) with digits,
// then an optional exponent. A text of digits alone is an integer below
// 2147483647; anything else a decimal.
int lex_number(CodeUnit* u, LexValue* out) {
  tok_start();
  bool integer = true;
  while (is_digit(lexin_peek(0))) tok_take();
  if (lexin_peek(0) == '.' && lexin_peek(1) != '.') {
    integer = false;
    tok_take();
    while (is_digit(lexin_peek(0))) tok_take();
  }
  int e = lexin_peek(0);
  if (e == 'e' || e == 'E') {
    int s = lexin_peek(1);
    int k = (s == '+' || s == '-') ? 2 : 1;
    if (is_digit(lexin_peek(k))) {
      integer = false;
      for (int i = 0; i < k; ++i) tok_take();
      while (is_digit(lexin_peek(0))) tok_take();
    }
  }
  if (too_long()) return refuse(0, 0);
  const char* text = tok_text();
  if (integer) {
    int64_t v = 0;
    for (const char* p = text; *p != '\0' && v < 2147483647; ++p) v = v * 10 + (*p - '0');
    if (v < 2147483647) {
      int idx = stfint(u, static_cast<int32_t>(v));
      if (idx < 0) return idx;
      out->value = static_cast<uint16_t>(idx);
      return TK_INTEGER;
    }
  }
  Decimal d;
  if (dcbasc(&d, text) < 0) return refuse(kMessChapterError, 51);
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
  tok_start();
  tok_take();
  for (;;) {
    int c = lexin_peek(0);
    if (c == q) {
      tok_take();
      break;
    }
    if (c == '\n' || c == kLexEnd) break;
    tok_take();
  }
  if (too_long()) return refuse(0, 0);
  int bad = bad_text_byte(tok + 1, tok_len - 2);
  if (bad >= 0) {
    out->col = static_cast<uint16_t>(out->col + 1 + bad);
    return refuse(kMessChapterError, E_BOUNDS);
  }
  tok[tok_len - 1] = '\0';  // drop the closing quote
  int off = stfstr(u, tok + 1);
  if (off == -E_BOUNDS) return refuse(kMessChapterError, E_BOUNDS);
  if (off < 0) return off;
  out->value = static_cast<uint16_t>(off);
  return TK_STRING;
}

// A comment: "#" through its line end (or the end of the input).
int lex_comment() {
  tok_start();
  for (;;) {
    int c = lexin_peek(0);
    if (c == kLexEnd) break;
    tok_take();
    if (c == '\n') break;
  }
  return too_long() ? refuse(0, 0) : 0;
}

}  // namespace

int lex_next(CodeUnit* u, LexValue* out) {
  for (;;) {
    *out = LexValue{0, 0, static_cast<uint16_t>(lexin_line()),
                    static_cast<uint16_t>(lexin_col())};
    int c = lexin_peek(0);
    if (c == kLexEnd) return lexin_error();
    if (c == ' ') {
      lexin_take();
      continue;
    }
    if (c == '\n' || c == ':' || c == '#') {
      if (c == '#') {
        int r = lex_comment();
        if (r < 0) return r;
      } else {
        lexin_take();
      }
      if (lexin_item_start()) continue;
      lexin_set_item_start(true);
      out->value = static_cast<uint16_t>(c == ':' ? ':' : '\n');
      return c == ':' ? ':' : static_cast<int>(TK_EOL);
    }
    lexin_set_item_start(false);
    if (is_letter(c)) return lex_word(u, out);
    int c1 = lexin_peek(1);
    if (is_digit(c) || (c == '.' && is_digit(c1))) return lex_number(u, out);
    if (c == '.' && c1 == '.') {
      lexin_take();
      lexin_take();
      return TK_RANGE;
    }
    if (c == '"' || c == '\'') {
      int r = lex_string(u, out);
      if (r != 0) return r;
    }
    lexin_take();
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
