// front_end.h - compiling one process source into the compile context.
//
// The compile driver runs the process grammar (process_grammar.y) over one
// source with the language's lexer, building into the tool's compile
// context (compile_context.h):
//
//   ini_cmp        a fresh zone, empty pools, the predefined class entries
//   ini_lab        the parser value stack
//   pool_rsv       every pool owns its slot 0 before the parse
//   opn_src        the source and its header (type letter checked)
//   cmp_run        trt_parse under the parse runner (lang/parse/expr_parser.h)
//   cls_src        in every case
//   raz_ctx        after any failure: the context is emptied
//
// After success the context's entry word is the first instruction of the
// process, its instructions still in the parser's tree form (bodies hanging
// off their block instruction, loop ends on the value stack, labels by
// name) for the post-parse pass. After a failure the parse's message is
// kept by the parse runner (cmp_errtxt, cmp_errmsg) and the current
// statement position (stmt_getpos) holds the line and column of the fault
// (0, 0 when none was recorded).
//
// NOTES
// - One compilation at a time per process.
#pragma once

#include "core/units/units.h"

namespace tmr {

struct FileRef;

// Header type letters of the sources.
constexpr int kSrcProcess = 'T';
constexpr int kSrcScreen = 'V';

// Compiles the source file `path` (a full name built by the caller) into
// the compile context. `type` is the header type letter the source must
// carry ('T' processes, parsed by trt_parse; 'V' screens, parsed by
// msk_parse; '?' in the header is accepted too).
// Returns 0. Errors, with the context emptied (raz_ctx):
//   5  (empty name) a syntax error or a refusal of the grammar; the
//      message, its chapter and number and the fault's position are kept;
//   31 (empty name) a pool that cannot grow during the parse; "gc_ext" or
//      the zone's memory error before it;
//   19 named by the path, a header of another type; the open and header
//      errors of the source.
int cmp_file(const FileRef& path, int type);

// The same steps with an 8-bit program text as the source (line 1 is the
// text's first line), for tools and tests that compile a text held in
// memory; `type` chooses the parser as for cmp_file. The text must stay
// alive until the call returns.
int cmp_text(const char* text, int type = kSrcProcess);

// The header lines of the source last compiled by cmp_file (0 when it had
// none, or after cmp_text).
int cmp_src_lines();

// The current statement position (stmt_getpos) with the line counted as
// the runtime counts it: from 1 after the header lines of the source last
// compiled by cmp_file, so that the compiler and the runtime's error lines
// name the same line.
void stmt_srcpos(int* line, int* col);

// Makes the positions of the compiled unit `u` (after the post-parse pass)
// count lines as the runtime reads them: the runtime takes the compiled
// file's one header line off every instruction line and then counts the
// source's lines after its header, so a source with `src_lines` header
// lines has every non-zero line moved by 1 - src_lines (a source without a
// header: one down, its first line giving 1).
void cmp_unit_lines(CodeUnit* u, int src_lines);

// Grows every pool of u by one element (gc_ext) in the order int, dcb, stu,
// ide, cla, cid, exp, ins, lab, ist, est, so that each owns its slot 0.
// Returns 0 or the first failure.
int pool_rsv(CodeUnit* u);

// The process grammar's parse function, for cmp_run: 0 when the whole
// input was accepted, 1 otherwise. Builds into cmp_unit().
int trt_parse();

// The screen parser (the same grammar, started on its screen rules): a
// screen source into cmp_unit() in the tree form msk_flat reorganises
// (core/screens/screens.h); the entry word is the screen's own box. 0 when
// the whole input was accepted, 1 otherwise. A statement that a screen's
// actions do not accept records message 21/25 at its position.
int msk_parse();

// The first instruction of u whose statement a screen's actions do not
// accept (0 when every one is accepted).
int scr_stmt_bad(const CodeUnit* u);

}  // namespace tmr
