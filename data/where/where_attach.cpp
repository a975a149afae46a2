// where_attach.cpp - where conditions attached to open tables on their
// servers, and the Where / Order By pair of a statement (fil_wher).
#include <cstring>

#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "data/where/where_internal.h"
#include "lang/eval/eval.h"

namespace tmr {

int whr_unit(int slot, CodeUnit* nu) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  std::memset(static_cast<void*>(nu), 0, sizeof *nu);
  nu->zone = d->zone;
  ini_ctx(nu);
  return 0;
}

void whr_unit_free(CodeUnit* nu) {
  if (nu->zone != 0) fre_ctx(nu);
}

namespace {

// Frees the unit's pools on every path.
struct UnitGuard {
  CodeUnit* u;
  ~UnitGuard() { whr_unit_free(u); }
};

// The always-false condition: a constant unequal to itself.
int always_false(CodeUnit* nu) {
  TypedValue z{};
  z.type = VT_INT;
  int a = whr_cst(nu, &z);
  int b = a < 0 ? a : whr_cst(nu, &z);
  if (b < 0) return b;
  return newep(nu, ND_NE, 0, a, b, 0, 0);
}

// Builds a unit for table `slot` (build: unit, table -> the root node, 0
// for nothing to attach, or an error) and attaches it on the table's
// server. Returns the formula number, 0 or an error.
template <class Build>
int attach(int slot, Build build) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  CodeUnit nu;
  int r = whr_unit(slot, &nu);
  if (r < 0) return r;
  UnitGuard guard{&nu};
  int root = build(&nu, d);
  if (root <= 0) return root;
  return att_frm(d, whr_handle(slot), &nu, root);
}

}  // namespace

int snd_wher(int slot, CodeUnit* src, int node) {
  if (node == 0) return 0;
  return attach(slot, [&](CodeUnit* nu, FilDesc*) {
    EvalTemp t;
    int root = ana_wher(nu, slot, src, node, &t.v);
    if (root != 0) return root;
    TypedValue c{};
    int r = cpyval(&c, &t.v);
    if (r >= 0) r = tobool(&c);
    tmp_free(&c);
    if (r < 0) return r;
    if (r == 0) return 0;  // always true: nothing to attach
    return always_false(nu);
  });
}

int snd_curr(int slot) {
  return attach(slot, [&](CodeUnit* nu, FilDesc* d) {
    int base = d->base > 0 ? d->base : slot;
    int kn = newep(nu, ND_KEYPART, 0, 0, 0, 0, 0);
    return kn < 0 ? kn : newep(nu, ND_KEYCMP, RM_CURRENT, 0, kn, whr_handle(base), 0);
  });
}

int del_wher(int slot, int number) {
  if (number < 1) return 0;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int r = det_frm(d, whr_handle(slot), number);
  return r < 0 ? r : 0;
}

int fil_wher(int slot, CodeUnit* src, int where, int order, int16_t* where_out,
             int16_t* key_out) {
  *where_out = 0;
  *key_out = 0;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int result = 0;
  const ExprNode* w = whr_node(src, where);
  if (w != nullptr && w->code != ND_NONE) {
    int r = snd_wher(slot, src, where);
    if (r < 0) return r;
    *where_out = static_cast<int16_t>(r);
    result = r;
  }
  const ExprNode* o = whr_node(src, order);
  if (o != nullptr && o->code != ND_NONE) {
    int k = grakey(slot, src, order);
    if (k < 0) return k;
    *key_out = static_cast<int16_t>(k);
    result = k;
    d = gt_fil(slot);
    int unit_slot = (d != nullptr && k > 0) ? d->kstate[k] : 0;
    if (unit_slot > 0) {
      TabBody tb;
      int r = tab_keysel(&tb, d->kind, unit_slot, d->lnkno);
      if (r >= 0) r = w_req(d->conn, whr_handle(slot), tb.b, tb.n);
      if (r >= 0) r = fsrsta(d->conn, d->kind);
      if (r < 0) return r;
    }
  }
  return result;
}

int whr_drop(int slot) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int w = d->fil_where, k = d->fil_key;
  d->fil_where = 0;
  d->fil_key = 0;
  int r = del_wher(slot, w);
  int r2 = k > 0 ? del_grakey(slot, k) : 0;
  return r < 0 ? r : r2;
}

}  // namespace tmr
