// lexer.h - the language's lexer: program text into parser tokens.
//
// One lexer serves every parser of the language: the run-time expression
// parser (expr_parser.h) and the compilers' statement grammars. It reads
// either an 8-bit text held by the caller (followed by one line end) or a
// source file through a sequential-file slot (after its header line), and
// hands out one token at a time with its value and position. Constants and
// identifiers go into the pools of the compile context given to lex_next.
//
// Tokens (numbers of lang/parse/token.h; longest match, at equal length the
// earlier line):
//   a line end                          10, skipped at the start of an item
//   ":"                                 ':', skipped at the start of an item
//   "#" and the rest of its line        10 (a comment, its line end included)
//   a blank                             skipped
//   a letter, then letters, digits, "_" a keyword's token (value: its
//                                       number), else TK_IDENT (value: the
//                                       upper-cased name's identifier offset);
//                                       a "$" that makes a keyword belongs to
//                                       the word ("time$")
//   digits                              TK_INTEGER (integer-pool index), or
//                                       TK_DECIMAL when 2147483647 or more
//   digits with a point and/or exponent TK_DECIMAL (decimal-pool index):
//   (1.5  .5  1e5  1.5E+30  1.)         a point followed by a point is not
//                                       taken ("12..5" is 12, "..", 5)
//   ".."                                TK_RANGE
//   "text" or 'text' on one line        TK_STRING (string-pool offset of the
//                                       text without its quotes, from UTF-8)
//   any other byte (tab, CR included)   the byte itself (value: the byte)
// A line end or ":" after another token is returned and starts a new item,
// so empty lines and repeated separators reach the parser once.
//
// Positions: lines from 1 (a source file numbers on after its header
// lines), columns from 1, one per byte.
//
// NOTES
// - A token of 255 bytes or more is refused (kLexMaxToken): the lexer
//   fails with error 5 instead of ending the process.
// - A NUL byte in a source file is returned as kLexBadChar, a number no
//   grammar accepts, so that the parse fails instead of ending early.
// - One input at a time per process: the lexer's state is process-wide.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct CodeUnit;
struct FileRef;

// A token's value as the parsers keep it: four 16-bit words.
struct LexValue {
  uint16_t value;   // keyword number, pool index or offset, or the byte
  uint16_t second;  // left 0 by the lexer; free for the grammars
  uint16_t line;    // where the token starts
  uint16_t col;
};

constexpr int kLexMaxToken = 255;    // a token of this many bytes is refused
constexpr int kLexBadChar = 0x7FFF;  // token of a NUL byte of a source file

// Makes the 8-bit text the lexer's input, read from byte `start` on (the
// bytes before it count for the columns), followed by one line end. The
// text is not copied: the caller keeps it alive and unchanged until the
// parse ends. Position: line 1, column start + 1; at the start of an item.
// Closes nothing: a source file opened before stays open (cls_src).
void lex_text(const char* text, int start);

// Opens a source file for reading ("r") in `zone`, reads its header
// (rd_hdr) and makes it the lexer's input, the first line after the header
// numbered on from the header lines. The header's type letter must be
// `type` or "?". Returns 0. Errors: 19 named by the file's path for another
// type letter (the file is closed) or for a file that is not a regular
// file (a FIFO, a device: never opened); the open and header errors (a
// failed open or refusal frees `zone` unless it is the default zone, as
// tmf_open does).
// A source opened before is closed first.
int opn_src(ZoneHandle zone, const FileRef& file, int type);

// Closes the source file opened by opn_src, if any; the input becomes
// empty. Never fails.
void cls_src();

// Back to line 1, column 1, at the start of an item, nothing looked ahead;
// the input itself (text or file) is kept.
void lex_reset();

// Reads the next token into *out (value, second 0, line, column) and
// returns its number (> 0), or 0 at the end of the input (out holds the
// end's position). Constants and identifiers are stored in u's pools
// (stfint, stfdcb, stfstr, stfide).
// Errors:
//   -5 (E_SYNTAX) a token the lexer refuses; out holds its position and
//      lex_fault tells the message: a token of kLexMaxToken bytes or more,
//      a number that the decimal parser refuses (message 13/51), a string
//      that is not strict UTF-8 or holds a zero byte (13/50; out then
//      holds the position of its first faulty byte). The lexer records nothing itself (the
//      decimal and UTF-8 conversions record their own errors).
//   the pools' errors (31 "gc_ext", memory), recorded by the pools;
//   a source file's read error.
// The token is consumed in every case.
int lex_next(CodeUnit* u, LexValue* out);

// The message of the last -5 of lex_next: its chapter and number in the
// message file (written when not null; both 0 for a text of the lexer's
// own, which is then returned), and the text: the message file's text, or
// the lexer's own ("LEX Error: input string too long to fit in yywtext[].")
// when chapter and number are 0. Never null.
const char* lex_fault(int* chapter, int* number);

// The current position: the line and column of the next byte to read.
void lex_pos(int* line, int* col);

}  // namespace tmr
