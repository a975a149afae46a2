// statement_screen.cpp - the list node of the list-box statements.
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kNodeList = 334;   // a list and its arguments
constexpr int kNodeCoded = 325;  // type word of a list with Coded

}  // namespace

int list_node(const PrcVal& kw, const PrcVal& var, const PrcVal& items,
              const PrcVal& size, const PrcVal& opt, const PrcVal& join) {
  int inner = pnode(kNodeList, var.t.value, items.t.value, size.t.value, var.t);
  int n = pnode(kw.t.value, inner, opt.t.value, join.t.value, kw.t);
  ty_ep(pu(), n, opt.code == ST_CODED ? kNodeCoded : kNodeList);
  return n;
}

}  // namespace tmr
