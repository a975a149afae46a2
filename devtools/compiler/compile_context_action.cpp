// compile_context_action.cpp - the grammar helpers that add instructions
// and labels: a failure records a parser message and aborts the parse.
//
// NOTES
// - ins_stmt keeps the `ist` pool numbered as the instructions: the
//   position of instruction n is element n.
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

[[noreturn]] void fail(CodeUnit* u, int error, const LexValue* at) {
  cmp_errm(kMessChapterError, error < 0 ? -error : error, at);
  cmp_abort(u);
}

}  // namespace

int ins_stmt(CodeUnit* u, int op, int a1, int a2, int a3, const LexValue& at) {
  if (op < 0 || op > kOpMax) fail(u, E_INVALID, &at);
  int n = add_ins(u, op, a1, a2, a3, 0, 0);
  if (n < 0) fail(u, n, nullptr);
  SrcPos zero = {0, 0};
  while (gc_len(&u->ist) < n - 1) {
    int r = gc_add(&u->ist, &zero, 1);
    if (r < 0) fail(u, r, nullptr);
  }
  SrcPos pos = {at.line, at.col};
  if (gc_len(&u->ist) >= n) {
    *static_cast<SrcPos*>(gc_item(&u->ist, n)) = pos;
  } else {
    int r = gc_add(&u->ist, &pos, 1);
    if (r < 0) fail(u, r, nullptr);
  }
  return n;
}

int lab_def(CodeUnit* u, int name, int ins) {
  int old = lab_find(u, name);
  if (old > 0) return -old;
  int n = lab_add(u, name, ins);
  if (n < 0) fail(u, n, nullptr);
  return n;
}

void ins_chain(CodeUnit* u, int first, int next) {
  if (upinxt(u, first, next) < 0) fail(u, E_INVALID, nullptr);
}

void ins_flag(CodeUnit* u, int ins, int flags) {
  if (upiflg(u, ins, flags) < 0) fail(u, E_INVALID, nullptr);
}

int dcl_type(int keyword) {
  switch (keyword) {
    case ST_INTEGER: return 302;
    case ST_DOUBLE: return 305;
    case ST_CHAR: return 378;
    case ST_SHORTINT: return 301;
    case ST_LIBELLE: return 300;
    case ST_DATE: return 307;
    case ST_TIMEVAL: return 307;
    case ST_DECIMAL: return 303;
    case ST_FLOAT: return 304;
    case ST_BLBFILE: return 380;
    case ST_CLBFILE: return 381;
    case ST_SCHAR: return 306;
    default: return 255;
  }
}

}  // namespace tmr
