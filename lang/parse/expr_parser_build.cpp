// expr_parser_build.cpp - the builders of the grammar actions.
//
// Nodes, references and date constants made in the running compile
// context. A builder that fails records message n of the error texts
// (chapter 13, n the error number; 26 for a bad node number) and aborts the
// parse, so the actions never test results.
//
// NOTES
// - mk_ep keeps the node-position pool numbered as the node pool: the
//   position of node n is element n.
#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/parse/expr_parser_build.h"

namespace tmr {

namespace {

[[noreturn]] void fail(CodeUnit* u, int error) {
  cmp_errm(kMessChapterError, error < 0 ? -error : error, nullptr);
  cmp_abort(u);
}

}  // namespace

int mk_ep(CodeUnit* u, int code, int oper, int first, int second,
          const LexValue& at) {
  int n = newep(u, code, oper, first, second, 0, 0);
  if (n < 0) fail(u, n);
  SrcPos zero = {0, 0};
  while (gc_len(&u->est) < n - 1) {
    int r = gc_add(&u->est, &zero, 1);
    if (r < 0) fail(u, r);
  }
  SrcPos pos = {at.line, at.col};
  if (gc_len(&u->est) >= n) {
    *static_cast<SrcPos*>(gc_item(&u->est, n)) = pos;
  } else {
    int r = gc_add(&u->est, &pos, 1);
    if (r < 0) fail(u, r);
  }
  return n;
}

void lk_ep(CodeUnit* u, int a, int b) {
  if (upepnx(u, a, b) < 0) fail(u, E_INVALID);
}

void ty_ep(CodeUnit* u, int node, int vtype) {
  if (upetyp(u, node, vtype) < 0) fail(u, E_INVALID);
}

void st_first(CodeUnit* u, int node, int first) {
  if (upephe(u, node, first) < 0) fail(u, E_INVALID);
}

void st_second(CodeUnit* u, int node, int second) {
  if (upepta(u, node, second) < 0) fail(u, E_INVALID);
}

int mk_vref(CodeUnit* u, int cla, int name) {
  VarRef r{};
  r.cla = static_cast<uint16_t>(cla);
  r.ide = static_cast<uint16_t>(name);
  int n = stfcid(u, &r);
  if (n < 0) fail(u, n);
  return n;
}

int mk_clref(CodeUnit* u, int first, int second) {
  ClassRef r{static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
  int n = stfcla(u, &r);
  if (n < 0) fail(u, n);
  return n;
}

int mk_date(CodeUnit* u, int year, int month, int day, const LexValue& at) {
  DateNum d = 0;
  if ((year >= 1 && year <= 99) || ymd_date(&d, year, month, day, 0) < 0) {
    cmp_errm(kMessChapterError, E_DATE, &at);
    cmp_abort(u);
  }
  int n = stfint(u, d);
  if (n < 0) fail(u, n);
  return n;
}

}  // namespace tmr
