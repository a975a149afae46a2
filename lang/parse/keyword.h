// keyword.h - the keyword table: lookups by word, names by number, and the
// tokenised program texts.
//
// One static table (`kw_table`) holds every keyword of keyword_list.h with
// its kind, number and parser token, sorted by upper-case name, with a
// table of hash slots over it for lookups; three arrays indexed by number
// turn numbers back into words for messages and listings. All are built
// when the program is compiled, so nothing here can fail and every lookup
// works before `ini_kw`; they hold offsets into one store of the words'
// texts (`kw_text`), so that they lie in read-only data as they are.
//
// Tokenised text: a keyword stored as two characters, its kind (1 to 5)
// then its number (never 0). It occurs in 8-bit and in UCS-2 texts: a
// character of value 1 to 5 followed by a non-zero character is always such
// a token. Kinds 4 and 5 have no words here and expand to nothing.
//
// Identifier characters: ASCII letters, digits, "_" and "$"; in 8-bit texts
// the accented Latin-1 letters too. Upper-casing subtracts 32 from a
// lower-case letter; in UCS-2 texts only characters below 128 take part.
//
// NOTES
// - Keyword comparisons are byte comparisons of the upper-case names
//   (NUL-terminated, unsigned bytes).
// - Output texts carry a capacity: a count that includes the terminator,
//   as in core/text/text.h.
#pragma once

#include <array>
#include <cstdint>

#include "lang/parse/keyword_list.h"

namespace tmr {

// The keywords' texts, one store: an empty text at offset 0, then for each
// keyword of the lists, in their order, its name as written and its name in
// capitals, each ended by a NUL. Rows and name arrays hold offsets into it,
// not pointers: the tables are constants the loader never relocates.
#define TMR_KW_TEXT_SIZE(id, name, number, token) + 2 * sizeof(name)
constexpr int kKwTextSize = 1 TMR_KW_FUNCTIONS(TMR_KW_TEXT_SIZE)
    TMR_KW_SYSVARS(TMR_KW_TEXT_SIZE) TMR_KW_STATEMENTS(TMR_KW_TEXT_SIZE);
#undef TMR_KW_TEXT_SIZE
static_assert(kKwTextSize < 0xffff, "the offsets are 16 bits");
extern const std::array<char, kKwTextSize> kw_text;

// The offset of the end row's texts (none).
constexpr uint16_t kKwNoText = 0xffff;

struct KeywordRow {
  uint16_t name_at;   // kw_text offset of the name as written: functions and
                      // system variables in lower case, statements
                      // capitalised; kKwNoText on the end row
  uint16_t upper_at;  // of the same in capitals: the key of the table's order
  uint8_t kind;       // KW_FUNCTION, KW_SYSVAR, KW_STATEMENT
  uint8_t number;     // 1..146, 1..123, 1..214 by kind
  uint8_t zero[2];    // two zero bytes
  int32_t token;      // the parser token the lexer returns (lang/parse/token.h)

  // The name as written; null on the end row.
  constexpr const char* name() const {
    return name_at == kKwNoText ? nullptr : kw_text.data() + name_at;
  }
  // The name in capitals; null on the end row.
  constexpr const char* upper() const {
    return upper_at == kKwNoText ? nullptr : kw_text.data() + upper_at;
  }
};

// The table: kKwRows rows sorted by upper(), then an end row whose name is
// null. kKwLast is the index of the last keyword row.
extern const std::array<KeywordRow, kKwRows + 1> kw_table;
constexpr int kKwLast = kKwRows - 1;

// Longest keyword, in characters.
constexpr int kKwLongest = 10;

// Start-up step of the runtime and the development tools (before the
// classes). The table and the name arrays are built at compile time, so
// this has nothing left to allocate. Returns 0.
int ini_kw();

// The keyword of `number` in `kind` (1 to 3): the empty text for a number
// without keyword or above the kind's maximum, and for any other kind. Where
// two keywords share a number, the later in the table's order
// (Stability for statement 176). Never null.
const char* kw_name(int kind, int number);

// Looks up an upper-case word. Returns 1 when it is a keyword, writing its
// number and parser token (either pointer may be null); 0 when not (nothing
// written). A null word is not a keyword.
int kw_srch(const char* upper_word, int* number, int* token);

// 1 when the identifier characters at the start of `word` (upper-cased,
// accented letters included) are a keyword, else 0. Null or empty: 0.
int kw_find(const char* word);

// Reads the word (identifier characters) at the start of `text`.
// - When it is a keyword of kind `wanted` (any kind when 0) with a non-zero
//   number: writes its two-character token and a terminator into out and
//   returns the number of characters read (positive).
// - Otherwise: copies the upper-cased word into out (at most cap - 1
//   characters, terminated) and returns minus its full length (0 when text
//   starts with no identifier character).
// REQUIRES: cap >= 3 (a smaller cap writes nothing).
int kw_word(const char16_t* text, char16_t* out, int cap, int wanted);

// The 3-byte token {kind, number, 0} in a static buffer that the next call
// overwrites (the name of a system variable in its class). Only the low
// byte of each argument is kept.
const char* kw_tok(int kind, int number);

// Copies the 8-bit text `in` into out with every keyword token replaced by
// its keyword. Returns the length written; when the result does not fit in
// cap characters (terminator included) out holds what fits, terminated, and
// the call fails with error 50 "kw_exp8". Null in gives the empty text.
int kw_exp8(char* out, int cap, const char* in);

// Rewrites a UCS-2 program text for display: keyword tokens become their
// keywords; texts in double quotes or apostrophes (through the matching
// quote or the end) and everything from a "#" on are copied unchanged; a
// word starting with an ASCII letter becomes the keyword's own spelling when
// it is a keyword (ABS, Abs and abs all become abs), else it is upper-cased;
// every other character is copied. Returns the length written; when the
// result does not fit in cap characters (terminator included) out holds
// what fits, terminated, and the call fails with error 50 "exp_kwu".
int exp_kwu(char16_t* out, int cap, const char16_t* in);

}  // namespace tmr
