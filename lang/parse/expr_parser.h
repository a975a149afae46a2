// expr_parser.h - compiling text into expression trees at run time.
//
// The runtime compiles texts (the built-ins evalue and parse, debugger
// conditions, screen expressions, the start-up files' assignment lines)
// into ExprNode trees in a compile context, a CodeUnit whose pools receive
// the nodes, their positions and the constants; the evaluator then runs
// them like compiled code. The first character of a text picks what it
// holds:
//
//   "@"  one expression                      root: the expression's node
//   "*"  order list: expressions separated   root: the first item (chained);
//        by ";", each optionally followed    Desc gives a node 332 over the
//        by Asc or Desc                      expression
//   "<"  key description: parts separated    root: the first part
//        by "+" or "-"
//   "%"  class references separated by ","   root: the first (0 when empty)
//   "#"  references separated by ",": a      root: the first item
//        variable, a class reference, or
//        "=" expression
//   ">"  call target: "{" string "}",        root: the node (353, 354, 355)
//        "$" identifier, End or Return
//   else assignment lines separated by ":"   root: the first line's node
//        or line ends: system variable
//        [ "(" index ")" ] "=" expression,
//        or empty
//
// The node shapes are listed in expr_grammar.y. A failed parse leaves its
// message (the text recorded last), the message's chapter and number in the
// message file, and the line and column of the fault for the caller.
//
// NOTES
// - A fresh context has predefined identifiers and class references: the
//   kind letters V S C M F G L at identifier offsets 1 3 5 9 11 13 15 (7 is
//   the empty name of kind 4) and class references 1..8 over them, so that
//   "[V]" and "[v]" name the kind V and "[X]" a class.
// - Parsing is not re-entrant: one parse at a time per process.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct CodeUnit;
struct FileRef;

// Predefined entries of a fresh compile context.
constexpr int kCmpIdeBytes = 16;  // identifier-pool bytes
constexpr int kCmpClaCount = 8;   // class references

// Clears the context (a zone it held is not freed: its owner frees it),
// takes `zone` (0: a new kept zone), sets up its pools (ini_ctx) and adds
// the predefined identifiers and class references. Returns 0. Errors: 31
// when no zone can be had; the pools' memory errors (the context then has
// no zone: a new zone is freed, a given one is freed too by the zone layer
// unless it is the default zone).
// REQUIRES: a given zone belongs to the context alone (an aborted parse
// frees it), never the default zone.
int ini_cmp(CodeUnit* u, ZoneHandle zone);

// Prepares a context for the next parse: the string, integer, decimal,
// variable-reference, node, node-position, instruction, instruction-
// position and label pools become empty; the identifier pool keeps its 16
// predefined bytes and the class-reference pool its 8 records. Returns 0.
int raz_cmp(CodeUnit* u);

// Parses `text` (8-bit, UTF-8 inside strings) into u: the first character
// selects the mode above. Returns the root node (the unit's entry word; 0
// for an empty class list), or a negative error:
//   5  a syntax error, a wrong argument count, a bad date, a repeated sign,
//      a refused token (the message and position are kept: cmp_errtxt ...);
//   31 a pool that cannot grow;
//   26 "cmp_str" for a null unit or text.
// After an error 5 from the grammar the context keeps what was built; after
// an abort (a failing builder, a refused token, a pool) its zone is freed
// and its pools emptied (raz_ctx): ini_cmp it again before reuse.
// REQUIRES: u set up by ini_cmp (or raz_cmp) and the keyword table usable.
int cmp_str(CodeUnit* u, const char* text);

// Parse function of a grammar: 0 when the input was accepted, else not 0.
using CmpParseFn = int (*)();

// Runs `parse` (null: the expression grammar, in the mode cmp_str chose,
// assignment lines when none) on the lexer's current input with u as the
// compile context: clears the error flag, text and position, runs the
// parse, then resets the lexer (lex_reset). Returns 0; error 5 (empty name)
// when the parse returned non-zero or recorded any error; after an abort
// (cmp_abort) error 5 when a fault position was recorded, else error 31.
int cmp_run(CodeUnit* u, CmpParseFn parse);

// The parse's outcome, kept until the next cmp_run:
// the message recorded last ("" when none);
const char* cmp_errtxt();
// its chapter and number in the message file (0, 0 for the parser's own
// texts "syntax error" and "yacc stack overflow");
void cmp_errmsg(int* chapter, int* number);
// what the syntax error met and what was wanted there ("" when nothing was
// recorded: a refusal of a grammar action, a lexer fault);
const char* cmp_errwhat();
// the line and column of the fault (0, 0 when none was recorded); returns 1
// when a position was recorded, else 0.
int cmp_errpos(int* line, int* col);

}  // namespace tmr
