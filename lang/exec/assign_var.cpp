// assign_var.cpp - the implicit assignment: NAME = value, NAME += value
// (and -, *, /), and class-to-class assignment.
//
// A plain assignment resolves its target with the value's type, so that an
// undeclared name is declared by it in the current declaration class; an
// operator assignment reads the target first, so its target must exist.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_text.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int combine(int op, TypedValue* cur, TypedValue* value) {
  switch (op) {
    case '+':
      return val_add(cur, value);
    case '-':
      return val_sub(cur, value);
    case '*':
      return val_mul(cur, value);
    default:  // '/' (assign_general refused any other operator before the value)
      return val_div(cur, value);
  }
}

int assign_class(CodeUnit* u, const InstrRec& ins) {
  int dst = res_clref(u, ins.op1, 0);
  if (dst < 0) return dst;
  int src = res_clref(u, ins.op2, 0);
  if (src < 0) return src;
  int r = trans_classe(dst, src, 0, 0);
  return r < 0 ? r : ins.next;
}

// Stores `value` (of type t, as calchk gave it) into the target of instruction
// ins, a plain or an operator assignment: unless d is the whole variable already
// found, the target's indexes evaluated and its name resolved (a plain assignment
// may declare it with the value's type); then the store or the combination. Out
// of the frame that holds a call.
[[gnu::noinline]] int store_target(CodeUnit* u, const InstrRec& ins, TypedValue* value, int t, VarDesc* d) {
  int n = 0, r = 0;
  int16_t idx[kVarMaxDims] = {};
  if (d == nullptr) {
    // Indexes to evaluate, or a name to resolve (and maybe declare).
    n = ev_vdesc(u, ins.op1, ins.variant == 0 ? t : 0, &d, idx);
    if (n < 0) return n;
  }
  EvalTemp cur;  // (an operator assignment's combination, stored as a plain one's value)
  if (ins.variant != 0) {
    r = ld_var(d, idx, n, &cur.v);
    if (r >= 0) r = combine(ins.variant, &cur.v, value);
    if (r < 0) return r;
    value = &cur.v;
  }
  r = st_var(d, idx, n, value);
  return r < 0 ? r : ins.next;
}

// Gives record r the general way when every short way's translation
// declined its instruction under the record's guard.
[[gnu::noinline]] void key_general(KeptRec* r, const InstrRec& ins) {
  const uint8_t never = ins.variant == VW_CLASSASSIGN ? kNeverText : kNeverText | kNeverFlat;
  if (g_exec_short && (r->never & never) == never && guard_holds(r->guard)) r->way = kWayGeneral;
}

}  // namespace

[[gnu::noinline]] int assign_general(CodeUnit* u, int i) {
  if (g_sum_work != 0) sum_work_flush();  // the fields' bytes are read and stored here
  const InstrRec ins = *gtins(u, i);
  if (ins.variant == VW_CLASSASSIGN) return assign_class(u, ins);
  if (ins.variant != 0 && ins.variant != '+' && ins.variant != '-' && ins.variant != '*' &&
      ins.variant != '/') {
    return seterr(E_INVALID, "assign_i");
  }
  EvalTemp value;
  // (calchk in this frame: NAME = func F(...) reaches the func a frame nearer)
  int t = calcul(&value.v, u, ins.op2);
  if (t >= 0) t = val_range(&value.v);
  eval_hand_end();  // (what the flat way handed it is taken)
  return t < 0 ? t : store_target(u, ins, &value.v, t, vnode_hit(u, ins.op1));
}

uint32_t g_kept_epoch = 1;

namespace {

constexpr size_t kKeptMargin = 4096;  // left below the memory limit

// n bytes cleared from u's zone when the memory limit leaves room for them
// (a failed allocation would free the zone), chained to its plans after
// block `after` (null: first). A cached process's zone is locked: its pools
// do not grow; the plans are the runtime's.
void* kept_block(const CodeUnit* u, size_t n, void* after) {
  if (tmg_index(u->zone) == 0 ||
      int64_t{tmg_limit()} - int64_t{tmg_used()} < static_cast<int64_t>(n + kKeptMargin))
    return nullptr;
  const bool locked = tmg_islocked(u->zone) != 0;
  if (locked) tmg_unlock(u->zone);
  void* b = tmg_malloc(u->zone, n);
  if (locked && b != nullptr) tmg_lock(u->zone);
  if (b == nullptr) return nullptr;
  std::memset(b, 0, n);
  void** link = after != nullptr ? static_cast<void**>(after) : &const_cast<CodeUnit*>(u)->plans;
  *static_cast<void**>(b) = *link;
  *link = b;
  return b;
}

}  // namespace

KeptRec* kept_make(const CodeUnit* u, int i) {
  if (i < 1 || i > u->ins.count) return nullptr;
  auto* t = static_cast<KeptTable*>(u->plans);
  if (t != nullptr && t->epoch != g_kept_epoch) {
    // The short ways turned off or on: every memo made anew.
    for (int k = 0; k < t->count; ++k) t->rec[k] = KeptRec{};
    if (t->nodes != nullptr) std::memset(t->nodes, 0, sizeof(uint32_t) * t->nnodes);
    t->epoch = g_kept_epoch;
    if (i < t->count) return &t->rec[i];
  }
  // A first table. (A unit's instructions stay as loaded: a table made for
  // fewer, were they to grow, is only put behind a new one, whose records,
  // empty, make their memos anew.)
  const int count = u->ins.count + 1;
  auto* n = static_cast<KeptTable*>(kept_block(u, sizeof(KeptTable) + sizeof(KeptRec) * count, nullptr));
  if (n == nullptr) return nullptr;
  n->epoch = g_kept_epoch;
  n->count = count;
  n->rec = reinterpret_cast<KeptRec*>(n + 1);
  return &n->rec[i];
}

uint32_t* kept_node_make(const CodeUnit* u, int node) {
  if (node < 1 || node > u->exp.count || kept_rec(u, 1) == nullptr) return nullptr;
  auto* t = static_cast<KeptTable*>(u->plans);
  if (node >= t->nnodes) {
    const int count = u->exp.count + 1;
    auto* b = static_cast<uint32_t*>(kept_block(u, sizeof(void*) + sizeof(uint32_t) * count, t));
    if (b == nullptr) return nullptr;
    t->nodes = b + 2;  // (after the chain's word)
    t->nnodes = count;
    unit_spare(const_cast<CodeUnit*>(u), t, b, &t->nodes, &t->nnodes);  // (memory short, it goes)
  }
  return &t->nodes[node];
}

int assign_i(CodeUnit* u, int i) {
  // The kept ways first, apart from the general way's frame.
  const InstrRec& ins = *gtins(u, i);
  const int next = ins.next;
  KeptRec* r = kept_rec(u, i);
  if (r == nullptr) return assign_general(u, i);
  if (r->way == kWayFlat || r->way == kWayFlatCall) {
    const int d = assign_flat_held(u, r);
    if (d != kFlatStale) return d > 0 ? next : d < 0 ? d : assign_general(u, i);
  } else if (r->way == kWayGeneral && guard_holds(r->guard)) {
    return assign_general(u, i);
  }
  // (A join of texts has a sum's shape: the text way goes first.)
  if (assign_text(u, i, r) != 0) return next;
  if (ins.variant != VW_CLASSASSIGN) {
    if (const int d = assign_flat(u, ins, r); d != 0) return d > 0 ? next : d;
  }
  key_general(r, ins);
  return assign_general(u, i);
}

}  // namespace tmr
