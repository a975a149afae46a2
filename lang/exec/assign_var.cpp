// assign_var.cpp - the implicit assignment: NAME = value, NAME += value
// (and -, *, /), and class-to-class assignment.
//
// A plain assignment resolves its target with the value's type, so that an
// undeclared name is declared by it in the current declaration class; an
// operator assignment reads the target first, so its target must exist.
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
    case '/':
      return val_div(cur, value);
    default:
      return seterr(E_INVALID, "assign_i");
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

// Stores `value` (of type t, as calchk gave it) into the target of
// instruction ins, a plain or an operator assignment: the target's indexes
// evaluated, its name resolved (a plain assignment may declare it with the
// value's type), then the store or the operator's combination.
int store_target(CodeUnit* u, const InstrRec& ins, TypedValue* value, int t) {
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  VarDesc* d = nullptr;
  int n = 0, r = 0;
  if (u->exp.buf != nullptr && ins.op1 >= 1 && ins.op1 <= u->exp.count) {
    const ExprNode* target = gtep(u, ins.op1);
    if (target->code == ND_VAR && target->first == 0) d = vref_hit(u, target->oper);
  }
  if (d == nullptr) {
    // Indexes to evaluate, or a name to resolve (and maybe declare).
    n = ev_vref(u, ins.op1, &clarg, &ref, idx);
    if (n < 0) return n;
    // An element of a variable still resolved in this generation (the
    // indexes' evaluation may have changed it) needs no search.
    if (clarg == 0) d = vref_hit(u, ref);
    if (d == nullptr) {
      r = res_vref(u, clarg, ref, &d, ins.variant == 0 ? t : 0);
      if (r < 0) return r;
    }
  }
  if (ins.variant == 0) {
    r = st_var(d, idx, n, value);
    return r < 0 ? r : ins.next;
  }
  EvalTemp cur;
  r = ld_var(d, idx, n, &cur.v);
  if (r < 0) return r;
  r = combine(ins.variant, &cur.v, value);
  if (r < 0) return r;
  r = st_var(d, idx, n, &cur.v);
  return r < 0 ? r : ins.next;
}

// Every implicit assignment that no short way made.
[[gnu::noinline]] int assign_general(CodeUnit* u, int i) {
  if (g_sum_work != 0) sum_work_flush();  // the fields' bytes are read and stored here
  const InstrRec ins = *gtins(u, i);
  if (ins.variant == VW_CLASSASSIGN) return assign_class(u, ins);
  if (ins.variant != 0 && ins.variant != '+' && ins.variant != '-' && ins.variant != '*' &&
      ins.variant != '/') {
    return seterr(E_INVALID, "assign_i");
  }
  EvalTemp value;
  int t = calchk(&value.v, u, ins.op2);
  eval_hand_end();  // (what the flat way handed it is taken)
  if (t < 0) return t;
  return store_target(u, ins, &value.v, t);
}

// The guard of a slot's kWayGeneral key: what the memos that said no
// short way takes the instruction were taken under.
struct GeneralGuard {
  uint32_t gen;
  ZoneHandle uzone;
  const void* exp;
  const void* stu;
  const NodeTable* table;
};
GeneralGuard g_general_guards[kFlatMemoSlots];

// Whether slot's kWayGeneral key still holds for u: the same generation,
// the unit as loaded, the same node table.
inline bool general_holds(size_t slot, const CodeUnit* u) {
  const GeneralGuard& k = g_general_guards[slot];
  return k.gen == symgen() && k.uzone == u->zone && k.exp == u->exp.buf && k.stu == u->stu.buf &&
         k.table == g_node_active;
}

// The func way's memo of a slot whose key is kWayFunc: the target's
// field when the target is a whole Integer variable (var_field: good while
// the generation it was found in holds and its class's zone lives).
struct FuncTarget {
  uint8_t* field;
  ZoneHandle zone;
  uint32_t gen;  // 0: none found
};
FuncTarget g_func_targets[kFlatMemoSlots];

// Gives instruction i the general way's key when every short way's memo
// says it does not take it, under the guard those memos were taken under;
// the func way's key when its value is a func node.
[[gnu::noinline]] void key_general(const CodeUnit* u, int i, const InstrRec& ins) {
  if (!g_exec_short || !text_never(u, i) || (ins.variant != VW_CLASSASSIGN && !flat_never(u, i)))
    return;
  const size_t slot = flat_slot(u, i);
  g_general_guards[slot] = GeneralGuard{symgen(), u->zone, u->exp.buf, u->stu.buf, g_node_active};
  const bool func = func_shape(u, ins);
  if (func) g_func_targets[slot] = FuncTarget{};
  g_kept_keys[slot] = KeptKey{u, i, func ? kWayFunc : kWayGeneral, 0, nullptr};
}

// The func way's memo of the target of ins, after a store of the general
// way: its field when it is a whole Integer variable resolved in this
// generation, else none.
[[gnu::noinline]] void func_target(FuncTarget* m, const CodeUnit* u, const InstrRec& ins) {
  *m = FuncTarget{};
  if (ins.op1 < 1 || ins.op1 > u->exp.count) return;
  const ExprNode* target = gtep(u, ins.op1);
  if (target->code != ND_VAR || target->first != 0) return;
  const VarDesc* d = vref_hit(u, target->oper);
  if (d == nullptr || d->type != VT_INT) return;
  uint8_t* field = var_field(d);
  const ZoneHandle zone = var_zone(d);
  if (field != nullptr && zone != 0) *m = FuncTarget{field, zone, symgen()};
}

// The func way of instruction i (key kWayFunc of `slot`, its guard
// holding): NAME = func F(...) with any target. The func node's evaluator
// is called as calcul would call it (the guard holds the node table and
// the unit as loaded), its value range-checked as calchk does; an Integer
// goes straight into the field of a whole Integer target found by an
// earlier run, any other value or target is stored by the general way's
// store, with the value made once. The func may change anything (declare,
// free classes): the target's field is taken only while its generation
// holds and its zone lives.
[[gnu::noinline]] int assign_func(CodeUnit* u, int i, size_t slot) {
  const NodeFn fn = g_node_active->fn[FN_FUNC];
  if (fn == nullptr || g_eval_depth >= kEvalDepthMax) return assign_general(u, i);
  if (g_sum_work != 0) sum_work_flush();  // the func reads the fields' bytes
  EvalTemp value;
  ++g_eval_depth;
  int t = fn(&value.v, u, gtep(u, gtins(u, i)->op2));
  --g_eval_depth;
  if (t < 0) return t;
  t = value.v.type == VT_INT ? VT_INT : val_range(&value.v);
  if (t < 0) return t;
  // (The unit's instructions stay where they are while it runs.)
  const InstrRec& ins = *gtins(u, i);
  FuncTarget* m = &g_func_targets[slot];
  if (t == VT_INT && m->gen == symgen() && g_zone_live[m->zone & (kZoneCount - 1)] == m->zone) {
    wire_put32(m->field, static_cast<uint32_t>(value.v.integer));
    return ins.next;
  }
  int r = store_target(u, ins, &value.v, t);
  if (r >= 0) func_target(m, u, ins);
  return r;
}

}  // namespace

KeptKey g_kept_keys[kFlatMemoSlots];

void kept_forget() {
  for (KeptKey& k : g_kept_keys) k = KeptKey{};
}

int assign_i(CodeUnit* u, int i) {
  // The kept ways first, apart from the general way's frame.
  const InstrRec& ins = *gtins(u, i);
  const int next = ins.next;
  const size_t slot = flat_slot(u, i);
  const KeptKey& k = g_kept_keys[slot];
  if (k.u == u && k.instr == i) {
    if (k.way == kWayFlat || k.way == kWayFlatCall) {
      const int r = assign_flat_held(u, i);
      if (r != kFlatStale) return r > 0 ? next : r < 0 ? r : assign_general(u, i);
    } else if (k.way == kWayGeneral && general_holds(slot, u)) {
      return assign_general(u, i);
    } else if (k.way == kWayFunc && general_holds(slot, u)) {
      return assign_func(u, i, slot);
    }
  }
  // (A join of texts has a sum's shape: the text way goes first.)
  if (assign_text(u, i, ins) != 0) return next;
  if (ins.variant != VW_CLASSASSIGN) {
    if (const int r = assign_flat(u, i, ins); r != 0) return r > 0 ? next : r;
  }
  key_general(u, i, ins);
  return assign_general(u, i);
}

}  // namespace tmr
