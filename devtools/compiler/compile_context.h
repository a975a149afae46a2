// compile_context.h - the compilers' compile context and the operations
// with which grammar actions add instructions, labels and positions.
//
// A development tool compiles one source after another into one compile
// context: a CodeUnit (core/units/code_unit.h) that lives for the whole run and
// whose eleven pools receive the constants, identifiers, references,
// expression nodes (lang/parse/expr_parser_build.h builds them) and the process's
// instructions, labels and positions (built here). Beside it:
//
//   current statement position  line and column of the statement being
//                               compiled, or of the fault after a failed
//                               compilation; the error exit prints them
//   parser value stack          16-bit words numbered from 1 (entry 0 reads
//                               0), in the context's zone; a loop reserves
//                               one word, which receives the index of the
//                               loop's end instruction when it closes, and
//                               the instructions that must reach that end
//                               (Break, the end of an enclosing loop) carry
//                               the entry's number; the post-parse pass
//                               reads the words back
//
// An instruction (InstrRec) is six words: operation code (a statement
// keyword's number, 254 a label line, 255 an assignment, 0 an empty
// statement), flag word, next instruction, operands 1 to 3. The `ist` pool
// holds one position (line, column) per instruction, numbered as the
// instructions. A label (LabelRec) is its name's identifier offset and its
// instruction; labels are numbered from 1 in order of definition.
//
// Two families of routines:
//   pool primitives   return a result or a negative error number (usable
//                     outside a parse: the post-parse pass, the mail sender)
//   grammar helpers   run inside a parse (cmp_run): a failure records a
//                     parser message and aborts the parse (cmp_abort), so
//                     they never return an error
//
// NOTES
// - Process-wide state, one compilation at a time.
// - The value stack lives in the context's zone: it is valid from ini_lab
//   until the context is emptied (raz_ctx, ini_cmp).
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/exec/exec.h"

namespace tmr {

// Operation codes that are not statement keywords.
constexpr int kOpEmpty = 0;     // empty statement, removed by the post-pass
constexpr int kOpMax = 255;     // largest operation code

// The tool's compile context (a static CodeUnit, zeroed at start).
CodeUnit* cmp_ctx();

// ---- current statement position ----

// Sets, reads and clears (line 0, column 0) the current statement position.
void stmt_setpos(int line, int col);
void stmt_getpos(int* line, int* col);
void stmt_clrpos();

// ---- parser value stack ----

// Allocates the value stack in `zone`: 32 zeroed entries, count 0.
// Returns 0; the zone's memory error (31) when it cannot be had.
int ini_lab(ZoneHandle zone);

// Pushes `word` and returns its entry number (1 upward). Inside a parse
// only: when the stack is full (65503 words pushed) records message 21/32
// at `at` (no position when null) and aborts; an allocation failure of the
// growth (by 32 entries) records message 13/31 and aborts.
int vstk_push(int word, const LexValue* at);

// Word of entry i; 0 for entry 0 and for any entry outside 1..count.
int vstk_word(int i);

// Stores `word` in entry i (1..count; nothing otherwise).
void vstk_set(int i, int word);

// Number of words pushed since ini_lab.
int vstk_count();

// ---- pool primitives (indexes from 1) ----

// Appends an instruction. Returns its index (>= 1), or the pool's growth
// error (31 "gc_ext" beyond 65535 instructions, the zone's memory error).
int add_ins(CodeUnit* u, int op, int a1, int a2, int a3, int flags, int next);

// Sets the flag word of instruction n. Returns 0; error 26 "upiflg" when n
// is 0 or above the instruction count (nothing changed).
int upiflg(CodeUnit* u, int n, int flags);

// Sets the next word of the last instruction of the chain that starts at
// instruction n (the first whose next is 0) to a. Walks at most as many
// steps as there are instructions. Returns 0; error 26 "upinxt" when n is
// 0, when n or a is above the instruction count, or when the chain leaves
// the pool or does not end within that many steps (nothing changed).
int upinxt(CodeUnit* u, int n, int a);

// Number of the first label (in order of definition) whose name is the
// identifier offset `name`; 0 when none.
int lab_find(const CodeUnit* u, int name);

// Appends a label record (no uniqueness test). Returns its number; the
// pool's growth error.
int lab_add(CodeUnit* u, int name, int ins);

// Words of node or instruction i; error 26 named by the routine when i is
// below 1 or above the pool's count.
int gtepcod(const CodeUnit* u, int i);  // node code
int gtephe(const CodeUnit* u, int i);   // node's first argument
int gtepta(const CodeUnit* u, int i);   // node's second argument
int gticod(const CodeUnit* u, int i);   // instruction's operation code

// ---- grammar helpers (inside a parse; a failure aborts it) ----

// Appends the instruction (op, flags 0, next 0, a1, a2, a3) and the
// position of `at` to the `ist` pool; returns the instruction's index.
// An operation code above 255 records message 13/26 at `at`; a pool
// failure n records message 13/n (no position).
int ins_stmt(CodeUnit* u, int op, int a1, int a2, int a3, const LexValue& at);

// Defines label `name` (identifier offset) at instruction `ins`: returns
// the new label's number, or minus the number of the label that already
// has this name (nothing added). A pool failure records 13/n and aborts.
int lab_def(CodeUnit* u, int name, int ins);

// Links instruction `next` after the last instruction of the chain that
// starts at `first` (upinxt). Failure: message 13/26.
void ins_chain(CodeUnit* u, int first, int next);

// Sets the flag word of an instruction (upiflg). Failure: message 13/26.
void ins_flag(CodeUnit* u, int ins, int flags);

// The storage type (ValueType) of a declaration keyword: Integer 302,
// Double 305, Char 378, Shortint 301, Libelle 300, Date 307, Timeval 307,
// Decimal 303, Float 304, Blbfile 380, Clbfile 381, Schar 306; 255 for any
// other number.
int dcl_type(int keyword);

}  // namespace tmr
