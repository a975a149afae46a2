// lexer_input.h - the lexer's byte source (internal to the lexer).
//
// The lexer reads bytes through a small look-ahead window over either an
// 8-bit text in memory (followed by one line end) or a source file's slot.
// Taking a byte advances the position: a line end starts the next line at
// column 1, any other byte moves one column on.
//
// NOTES
// - A read error of the source file ends the input; lexin_error tells it.
#pragma once

namespace tmr {

constexpr int kLexEnd = -1;        // no more bytes
constexpr int kLexLookahead = 256;  // bytes that can be looked at ahead

// Byte k positions ahead (0 = the next one), 0..255, or kLexEnd.
// REQUIRES: 0 <= k < kLexLookahead.
int lexin_peek(int k);

// Takes the next byte (nothing at the end).
void lexin_take();

// Position of the next byte.
int lexin_line();
int lexin_col();

// The read error met by the source file (negative), 0 when none.
int lexin_error();

// The lexer's "at the start of an item" state, set by every change of
// input and by lex_reset.
bool lexin_item_start();
void lexin_set_item_start(bool on);

}  // namespace tmr
