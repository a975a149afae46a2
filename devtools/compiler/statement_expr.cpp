// statement_expr.cpp - index and dimension lists, variable nodes and
// operator nodes of the process grammar, shaped as the run-time
// expression parser shapes them.
//
// NOTES
// - An index list keeps its single indexes and lower bounds in one chain
//   and, once an item is a range, its upper bounds in a second chain, in
//   which the items without an upper bound get a code-0 node (the items
//   before the first range too).
#include "core/units/units.h"
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

namespace tmr {

PrcVal idx_first(const PrcVal& item) {
  PrcVal l = item;
  l.count = 1;
  if (!item.range) l.aux = 0;
  return l;
}

void idx_add(PrcVal& list, const PrcVal& item) {
  CodeUnit* u = pu();
  lk_ep(u, list.t.value, item.t.value);
  ++list.count;
  if (item.range && !list.range) {
    for (int i = 1; i < list.count; ++i) {
      int z = pnode(ND_NONE, 0, 0, 0, item.t);
      if (list.aux == 0) list.aux = static_cast<uint16_t>(z);
      else lk_ep(u, list.aux, z);
    }
    list.range = 1;
  }
  if (!list.range) return;
  int hi = item.range ? item.aux : pnode(ND_NONE, 0, 0, 0, item.t);
  if (list.aux == 0) list.aux = static_cast<uint16_t>(hi);
  else lk_ep(u, list.aux, hi);
}

PrcVal var_node(const PrcVal& var, const PrcVal* idx) {
  int first = idx != nullptr ? idx->t.value : 0;
  int second = idx != nullptr && idx->range ? idx->aux : 0;
  int n = pnode(var.code, var.t.value, first, second, var.t);
  if (var.aux != 0) ty_ep(pu(), n, var.aux);
  PrcVal v = pv(n, var.t);
  v.code = var.code;
  return v;
}

PrcVal bin_node(int code, const PrcVal& l, const LexValue& op, const PrcVal& r) {
  PrcVal v = pv(pnode(code, 0, l.t.value, r.t.value, op), l.t);
  v.lead = l.lead;
  return v;
}

PrcVal class_call(const PrcVal& f, int first, int second, int vtype) {
  int n = pnode(f.t.value, 1, first, second, f.t);
  ty_ep(pu(), n, vtype);
  return pv(n, f.t);
}

}  // namespace tmr
