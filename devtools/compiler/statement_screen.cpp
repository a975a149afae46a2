// statement_screen.cpp - the list node of the list-box statements.
#include "core/units/units.h"
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"

namespace tmr {

// Puts the variable, the items and the size in an ND_LIST node, under a node coded by the keyword
// that also holds the option and the join; returns the outer node.
int list_node(const PrcVal& kw, const PrcVal& var, const PrcVal& items,
              const PrcVal& size, const PrcVal& opt, const PrcVal& join) {
  int inner = pnode(ND_LIST, var.t.value, items.t.value, size.t.value, var.t);
  int n = pnode(kw.t.value, inner, opt.t.value, join.t.value, kw.t);
  // The type word tells a coded list (option ST_CODED) apart from a plain one.
  ty_ep(pu(), n, opt.code == ST_CODED ? ND_CODED : ND_LIST);
  return n;
}

}  // namespace tmr
