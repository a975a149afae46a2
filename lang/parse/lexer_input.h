// lexer_input.h - the lexer's byte source (internal to the lexer).
//
// The lexer scans its input in place, with a pointer, from one buffer that
// holds a window of the input: an 8-bit text in memory (followed by one
// line end) or a source file's bytes (carriage returns before line feeds
// dropped). The token rules (lexer.cpp) look at the bytes through
// lexin_peek and advance past them with lexin_skip; the buffer is refilled
// only when a look reaches its end, keeping the current token's bytes.
//
// Positions are offsets in the input: the column of a byte is its offset
// minus the offset of its line's first byte, plus 1. Only the token rules
// that take a line end (the separator and a comment) move the line on
// (lexin_newline).
//
// NOTES
// - A read error of the source file ends the input; lexin_error tells it.
// - A token's bytes stay contiguous in the buffer from its start while it
//   is shorter than kLexMaxToken (the longest the rules keep); a longer one
//   may be cut at a refill, and is refused anyway.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kLexEnd = -1;         // no more bytes
constexpr int kLexLookahead = 256;  // bytes a rule may look at ahead of the token
constexpr int kLexBuffer = 16384;   // bytes the buffer holds

struct LexInput {
  // The window: the next byte and the end of the bytes held.
  const unsigned char* p = nullptr;
  const unsigned char* lim = nullptr;
  const unsigned char* tok = nullptr;  // start of the current token
  int64_t base = 0;     // input offset of buf[0]
  int64_t line_at = 0;  // input offset of the current line's column 1
  int line = 1;
  bool item_start = true;  // at the start of an item (lexer.cpp)
  bool done = true;        // every byte of the input is in the buffer
  // The source.
  const char* text = nullptr;      // the text input's next byte, or null
  const char* text_end = nullptr;  // its terminating zero
  bool eol_sent = false;           // the line end after the text was put in
  bool cr_held = false;            // a carriage return ended the last read
  int slot = 0;                    // the source file's slot, or 0
  int error = 0;                   // read error of the source file
  unsigned char buf[kLexBuffer] = {};
};

// Set up by the compiler, not at start: a session that compiles nothing
// never touches it.
extern constinit LexInput g_lexin;

// Refills the buffer so that it holds byte k from the next one on, if the
// input has it: byte k or kLexEnd.
int lexin_more(int k);

// Byte k positions ahead (0 = the next one), or kLexEnd.
// REQUIRES: 0 <= k <= kLexLookahead.
inline int lexin_peek(int k) {
  const LexInput& in = g_lexin;
  if (in.lim - in.p > k) return in.p[k];
  return lexin_more(k);
}

// Moves past n bytes held (n <= the bytes peeked).
inline void lexin_skip(int n) { g_lexin.p += n; }

// Input offset of the next byte.
inline int64_t lexin_offset() { return g_lexin.base + (g_lexin.p - g_lexin.buf); }

// A line end was just taken: the next byte starts the next line.
inline void lexin_newline() {
  ++g_lexin.line;
  g_lexin.line_at = lexin_offset();
}

// Position of the next byte.
inline int lexin_line() { return g_lexin.line; }
inline int lexin_col() { return static_cast<int>(lexin_offset() - g_lexin.line_at + 1); }

// The read error met by the source file (negative), 0 when none.
inline int lexin_error() { return g_lexin.error; }

}  // namespace tmr
