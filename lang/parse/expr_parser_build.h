// expr_parser_build.h - what the language's grammars build with.
//
// The expression grammar (expr_grammar.y) and the compilers' statement
// grammars run under cmp_run (expr_parser.h) and share these helpers: the
// token source with its fault handling, the recording of messages, the
// abort back into cmp_run, and the builders of nodes and references. The
// grammar actions never return errors: a builder that fails records a
// message and aborts the parse (cmp_abort), which unwinds to cmp_run.
//
// Messages are recorded by chapter and number of the message file (13 the
// error texts, 21 the parser's own) or as a text of the parser's own; a
// message recorded with a position makes an abort a syntax failure (error
// 5), one without a pool failure (error 31).
//
// NOTES
// - cmp_abort unwinds with a C++ exception caught by cmp_run only; the
//   grammars' generated parsers keep no resources on the way (their stacks
//   are fixed arrays).
#pragma once

#include <cstdint>

#include "lang/parse/lexer.h"

namespace tmr {

struct CodeUnit;

// The message-file chapter of the parser's messages (chapter 13, the error
// texts, is kMessChapterError of core/files/message_file.h).
constexpr int kMessChapterParser = 21;

// The compile context of the running parse (null outside cmp_run).
CodeUnit* cmp_unit();

// Records `text` (cut to 255 bytes) as the parse's message, chapter and
// number 0, and raises the error flag. Keeps the recorded position.
void cmp_err(const char* text);

// Records message `number` of `chapter` of the message file (slot 0; its
// text, empty when missing) and raises the error flag. With `at` not null,
// also records its line and column as the fault's position.
void cmp_errm(int chapter, int number, const LexValue* at);

// Records the parser generator's message: "memory exhausted" (its stack
// is full) becomes "yacc stack overflow", anything else "syntax error";
// the position is that of the token read last (cmp_lex). Unless an error
// was already recorded in this parse.
void cmp_yyerror(const char* msg);

// Records what a syntax error met and, where the grammar knows it, what it
// wanted there ("trouvé : ... ; attendu : ..."), kept beside the message
// (cmp_errwhat). Only the first one of a parse is kept.
void cmp_errwhat(const char* text);

// Frees the context's zone and empties its pools (raz_ctx), then unwinds
// to cmp_run. Never returns. REQUIRES: inside cmp_run.
[[noreturn]] void cmp_abort(CodeUnit* u);

// The next token for a grammar: lex_next on the running context. A token
// the lexer refuses records its message at its position and aborts; a
// pool or read failure records message 13/n (n the error) and aborts.
// The value is also kept as the last token (cmp_yyerror's position).
int cmp_lex(LexValue* out);

// ---- builders (each aborts on failure with message 13/n, n the error;
// node and reference numbers are returned > 0) ----

// A node (code, operand, first, second; value type and next 0) with the
// position of `at` appended to the node-position pool.
int mk_ep(CodeUnit* u, int code, int oper, int first, int second,
          const LexValue& at);

// Links node b at the end of the list starting at node a (upepnx).
// Failure: message 13/26.
void lk_ep(CodeUnit* u, int a, int b);

// Set a node's value-type word, first or second argument.
// Failure: message 13/26.
void ty_ep(CodeUnit* u, int node, int vtype);
void st_first(CodeUnit* u, int node, int first);
void st_second(CodeUnit* u, int node, int second);

// A variable reference (class reference number or 0, identifier offset of
// the name) and a class reference (identifier offsets of its two names,
// the second 0 when absent); an equal record is reused.
int mk_vref(CodeUnit* u, int cla, int name);
int mk_clref(CodeUnit* u, int first, int second);

// A date constant: the day number of year/month/day stored in the integer
// pool; returns its index. A year from 1 to 99, or a date that does not
// exist, records message 13/56 at `at` and aborts.
int mk_date(CodeUnit* u, int year, int month, int day, const LexValue& at);

// Checks the argument count of a call of function `number` (the keyword
// number of a general function call) whose arguments are the list starting
// at node `args` (0: none). Returns the count when the function takes it,
// else records message 21/31 at `at` and returns -1.
int ck_narg(CodeUnit* u, int number, int args, const LexValue& at);

}  // namespace tmr
