// sql_keydcl.cpp - keys declared by the client (DRV_KEYDCL) and their
// release (DRV_KEYREL). A declared key keeps its compiled parts in the
// table's key units (core's FsrTable): the key queries and the order
// clauses read them from there, like the keys of the open block.
#include "servers/sql/sql_internal.h"

namespace tmr {

int sql_keydcl(int h, CodeUnit* u, const uint8_t* roots, int n, int link, uint8_t* out16) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) {
    fre_unit(u);
    return seterr(E_NOTFOUND, "tbl_ok");
  }
  if (link < 0 || link > kSqlLinks) {
    fre_unit(u);
    return seterr(E_INVALID, "link");
  }
  int slot = keydcl(st->fsr, u, roots, n, link, out16);
  if (slot < 0) {
    fre_unit(u);
    return slot;
  }
  for (int i = 0; i < n; ++i) {
    int k = out16[i];
    if (k < 1 || k > kFsrKeys) continue;
    SqlKey& key = st->keys[k];
    if (st->fsr->kparent[k] >= 0) {
      key = st->keys[st->fsr->kparent[k]];
      continue;
    }
    key = SqlKey{};
    key.nparts = st->fsr->kparts[k];
    // Its parts are read from the key unit (the key queries and orders);
    // the column table of the open block's keys has no entry for them, so
    // the pre-selection takes no bounds from its read conditions.
    key.computed = 1;
    // A part that is no field reference is computed by the database from
    // its expression's text.
    int node = st->fsr->kfirst[k];
    for (int p = 0; node != 0 && p < kKeyParts; ++p) {
      const ExprNode* e = sql_node(u, node);
      if (e == nullptr) break;
      const ExprNode* x = e->code == ND_DESC ? sql_node(u, e->first) : e;
      if (x == nullptr || x->code != ND_FIELD) key.computed = 2;
      node = e->next;
    }
  }
  return slot;
}

int sql_keyrel(int h, int slot) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  uint8_t freed[kFsrKeys] = {};
  for (int k = 1; k <= kFsrKeys; ++k)
    if (st->fsr->kunit[k] == slot) st->keys[k] = SqlKey{};
  int r = keyrel(st->fsr, slot, freed);
  if (r < 0) return r;
  if (st->fsr->opt[kOptKey] > 0 && st->fsr->kparts[st->fsr->opt[kOptKey]] == 0) sql_unposition(st, CK_READ);
  return 0;
}

}  // namespace tmr
