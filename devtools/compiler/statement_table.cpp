// statement_table.cpp - the selection node and the range chain of the
// table statements.
#include "core/units/units.h"
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {


}  // namespace

int sel_node(const PrcVal& sel, const LexValue& at, bool update) {
  int cond = sel.aux;
  // A selection without a condition gets one here: an update compares on the current key
  // (ND_KEYCMP on ST_CURR), any other selection gets an empty node.
  if (cond == 0) {
    cond = update ? pnode(ND_KEYCMP, ST_CURR, 0, 0, at) : pnode(ND_NONE, 0, 0, 0, at);
  }
  return pnode(ND_SELECTION, sel.t.value, cond, sel.aux2, at);
}

int rng_chain(const PrcVal& from, const PrcVal& to, const PrcVal& cond,
              const PrcVal& max, const LexValue& at) {
  // The chain starts at the condition or at a code-0 node, and each element after it follows a
  // code-0 node.
  PrcVal chain = cond.t.value != 0 ? cond : pv(pnode(ND_NONE, 0, 0, 0, at), at);
  auto add = [&](int node) { chain = pchain(chain, pv(node, at)); };
  auto empty = [&]() { add(pnode(ND_NONE, 0, 0, 0, at)); };
  if (max.t.value != 0) {
    empty();
    add(pnode(ST_MAXROWS, 0, max.t.value, 0, max.t));
  }
  if (from.t.value != 0 && to.t.value != 0) {
    empty();
    add(from.t.value);
    empty();
    add(to.t.value);
  } else if (from.t.value != 0 || to.t.value != 0) {
    bool is_from = from.t.value != 0;
    empty();
    add(pnode(is_from ? ST_FROM : ST_TO, 0, 0, 0, is_from ? from.t : to.t));
    empty();
    add(is_from ? from.t.value : to.t.value);
  }
  return chain.t.value;
}

PrcVal item_tail(const PrcVal& item, const PrcVal& where, const PrcVal& order) {
  CodeUnit* u = pu();
  PrcVal tail = pchain(where, order);
  // An empty where-and-order chain leaves the item unchanged.
  if (tail.t.value == 0) return item;
  int second = gtep(u, item.t.value)->second;
  // The tail becomes the item's second operand, or is linked after the chain already there.
  if (second == 0) st_second(u, item.t.value, tail.t.value);
  else lk_ep(u, second, tail.t.value);
  return item;
}

int sql_node(const PrcVal& from, const PrcVal& sql, const LexValue& at) {
  int n = pnode(ND_NONE, 0, from.t.value, sql.t.value, at);
  ty_ep(pu(), n, ST_SQL);
  return n;
}

}  // namespace tmr
