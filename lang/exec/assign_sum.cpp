// assign_sum.cpp - the short way of the commonest assignment: a whole
// Integer or Decimal variable given its own value plus or minus an Integer
// variable or constant, or the mod of two Integer variables or constants
// (NAME = NAME + e, NAME = NAME - e, NAME += e, NAME -= e), the way totals
// and counters are kept. (A Decimal operand is the flat way's.)
//
// The sum is made from the variable's field and written back to it: no
// temporaries, no pass through the evaluator's dispatch and the variable
// loads and stores. It gives what the general way gives: the same
// arithmetic routines on the same operands, the range check that computed
// values pass, the same stored bytes.
//
// NOTES
// - Whatever could make the two ways differ leaves the field untouched and
//   lets the general way decide (it records the error itself): an indexed
//   or unresolved reference, a variable served by an accessor, a node table
//   other than the runtime's own for the nodes involved, an operand of
//   another type, a stored decimal the general load would reject, an
//   arithmetic error, a result the range check would change or refuse, an
//   Integer target given a Decimal or a sum beyond 32 bits.
// - The operands have no side effects (variables and constants), so that
//   reading the target before or after the operand makes no difference.
// - What the checks find (the target's field, the operand's constant or
//   field) is kept per instruction in a memo, found by the unit's address
//   and the instruction: it holds while the unit is as loaded (same zone,
//   same node pool), the node table is the same, the symbol generation is
//   the one it was taken in and the zones of the fields' classes are live
//   (a declaration that moves a data area, a variable killed, a call's new
//   local class all give a new generation). A memo that does not hold is
//   taken again by the checks; a slot shared by two instructions only
//   costs the checks.
#include <array>
#include <cstring>
#include <utility>

#include "core/mem/mem.h"
#include "core/values/decimal_work.h"
#include "core/values/values.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_work.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Where the Integer operand comes from.
// kFromModBy: mod of an Integer field by a constant other than 0 and -1
// (n2), which is the remainder of the division alone.
enum : uint8_t { kFromInt, kFromIntField, kFromMod, kFromModBy };

// What the checks found: the target's field and the operand's source.
struct SumPlan {
  uint8_t* p;         // the target's field
  ZoneHandle pzone;   // its class's zone (var_zone)
  const uint8_t* q;   // the operand's field (kFrom*Field; kFromMod*: the
  ZoneHandle qzone;   // dividend's, null for the constant n)
  const uint8_t* q2;  // kFromMod: the divisor's field, null for n2
  ZoneHandle q2zone;
  bool dec;           // the target is a raw Decimal (else an Integer)
  bool sub;
  bool checked;       // NAME = NAME + e (the sum goes through the range check)
  uint8_t from;
  int32_t n;          // kFromInt, kFromMod
  int32_t n2;         // kFromMod*
  uint8_t op;         // from | kOpSub when sub | kOpDec when dec
  WorkSlot* slot;     // dec: the slot of p's working form (work_slot_of)
  int (*run)(const SumPlan&);  // apply_op<op>
};

constexpr uint8_t kOpSub = 8;
constexpr uint8_t kOpDec = 16;

// apply_op of each kind of plan, by its op (defined with apply_op).
extern const std::array<int (*)(const SumPlan&), 32> kApply;

// (A power of two in size: a memo is found by a shift.)
struct alignas(256) SumMemo {
  const CodeUnit* u;
  ZoneHandle zones[2];  // the operand's zones other than the target's (0: none)
  ZoneHandle uzone;
  const void* exp;
  const NodeTable* table;
  int32_t instr;
  uint32_t gen;  // 0: empty
  bool none;     // no sum of its own target in generation gen: the other
                 // ways decide
  SumPlan plan;
  uint64_t seen;  // the pass stamp its guard last held in (0: none)
};

constexpr size_t kMemoSlots = 64;
SumMemo g_memos[kMemoSlots];

SumMemo& memo_of(const CodeUnit* u, int i) {
  return g_memos[((reinterpret_cast<uintptr_t>(u) >> 6) + static_cast<uint32_t>(i)) %
                 kMemoSlots];
}

// A live zone, seen first in the zone layer's mirror of live handles.
[[gnu::always_inline]] inline bool live(ZoneHandle z) {
  return g_zone_live[z & (kZoneCount - 1)] == z || tmg_index(z) != 0;
}

[[gnu::always_inline]] inline bool holds(const SumMemo& m, const CodeUnit* u, int i) {
  return m.gen == symgen() && !m.none && m.u == u && m.instr == i && m.uzone == u->zone &&
         m.exp == u->exp.buf && m.table == g_node_active && live(m.plan.pzone) &&
         (m.zones[0] == 0 || live(m.zones[0])) && (m.zones[1] == 0 || live(m.zones[1]));
}

const ExprNode* node_in(const CodeUnit* u, int i) {
  return i >= 1 && i <= u->exp.count ? gtep(u, i) : nullptr;
}

// A node of a whole variable (no index).
bool whole_node(const ExprNode* n) { return n != nullptr && n->code == ND_VAR && n->first == 0; }

// An Integer or raw Decimal variable (what load_field reads).
bool sum_type(const VarDesc* d) {
  return d->type == VT_INT || (d->type == VT_DECIMAL && d->sizecode == 0);
}

// An Integer constant node's value (*n), as loadint gives it.
bool int_const(const CodeUnit* u, const ExprNode* a, int32_t* n) {
  if (g_node_active->fn[ND_INT] != loadint || u->ints.buf == nullptr || a->oper < 1 ||
      a->oper > u->ints.count) {
    return false;
  }
  *n = gtint(u, a->oper);
  return true;
}

// An argument of mod that gives an Integer as the general way loads it:
// an Integer constant (*n) or a whole Integer variable (*q, *zone).
bool int_source(const CodeUnit* u, int node, int32_t* n, const uint8_t** q, ZoneHandle* zone) {
  const ExprNode* a = node_in(u, node);
  if (a == nullptr) return false;
  if (a->code == ND_INT) return int_const(u, a, n);
  if (!whole_node(a) || g_node_active->fn[ND_VAR] != ld_vref) return false;
  const VarDesc* d = vref_hit(u, a->oper);
  if (d == nullptr || d->type != VT_INT) return false;
  *q = var_field(d);
  *zone = var_zone(d);
  return *q != nullptr;
}

// The operand node's source when it is an Integer variable or constant,
// or mod of two Integers.
bool plan_operand(const CodeUnit* u, const ExprNode* n, SumPlan* plan) {
  const NodeTable& t = *g_node_active;
  if (n->code == FN_MOD) {
    // mod(a, b): its two arguments as mod_f finds them.
    if (t.fn[FN_MOD] != mod_f || !int_source(u, n->first, &plan->n, &plan->q, &plan->qzone)) {
      return false;
    }
    plan->from = kFromMod;
    if (!int_source(u, gtep(u, n->first)->next, &plan->n2, &plan->q2, &plan->q2zone)) return false;
    if (plan->q != nullptr && plan->q2 == nullptr && plan->n2 != 0 && plan->n2 != -1) {
      plan->from = kFromModBy;
    }
    return true;
  }
  if (n->code == ND_INT) {
    plan->from = kFromInt;
    return int_const(u, n, &plan->n);
  }
  if (!whole_node(n) || t.fn[ND_VAR] != ld_vref) return false;
  const VarDesc* d = vref_hit(u, n->oper);
  if (d == nullptr || d->type != VT_INT) return false;
  plan->q = var_field(d);
  plan->qzone = var_zone(d);
  plan->from = kFromIntField;
  return plan->q != nullptr;
}

// The checks of the shape, the node table and the references: true with
// *plan filled when the short way may take the instruction.
bool make_plan(CodeUnit* u, const InstrRec& ins, SumPlan* plan) {
  if (u->exp.buf == nullptr) return false;
  const ExprNode* target = node_in(u, ins.op1);
  if (!whole_node(target)) return false;
  const ExprNode* left = nullptr;
  const ExprNode* operand;
  bool sub;
  if (ins.variant == 0) {
    // NAME = NAME + e: the sum's left operand is the target itself.
    const ExprNode* sum = node_in(u, ins.op2);
    if (sum == nullptr || (sum->code != ND_ADD && sum->code != ND_SUB)) return false;
    sub = sum->code == ND_SUB;
    left = node_in(u, sum->first);
    operand = node_in(u, sum->second);
    if (!whole_node(left) || operand == nullptr) return false;
    if (g_node_active->fn[sum->code] != (sub ? sub_op : add_op)) return false;
  } else if (ins.variant == '+' || ins.variant == '-') {
    sub = ins.variant == '-';
    operand = node_in(u, ins.op2);
    if (operand == nullptr) return false;
  } else {
    return false;
  }
  int code = operand->code;
  if (code != ND_INT && code != FN_MOD && !whole_node(operand)) return false;
  if (g_node_active->fn[ND_VAR] != ld_vref) return false;
  VarDesc* d = vref_hit(u, target->oper);
  if (d == nullptr || (left != nullptr && vref_hit(u, left->oper) != d) || !sum_type(d)) {
    return false;
  }
  *plan = SumPlan{};
  plan->p = var_field(d);
  if (plan->p == nullptr) return false;
  plan->pzone = var_zone(d);
  plan->dec = d->type == VT_DECIMAL;
  plan->sub = sub;
  plan->checked = ins.variant == 0;
  plan->slot = &work_slot_of(plan->p);
  if (!plan_operand(u, operand, plan)) return false;
  plan->op = static_cast<uint8_t>(plan->from | (sub ? kOpSub : 0) | (plan->dec ? kOpDec : 0));
  plan->run = kApply[plan->op];
  return true;
}

// ---- Decimal totals in working form (assign_work.h) ----

// The sum of a plan on a Decimal target in working form, n its operand:
// true when done. The target's slot stays in use, dirty; a sum the form
// refuses puts it out (false), so that the stored form's way below starts
// from the field.
[[gnu::always_inline]] inline bool apply_work(const SumPlan& plan, int32_t n) {
  WorkSlot* s = work_find(plan.p);
  if (s == nullptr && (s = work_take(plan.p, plan.pzone)) == nullptr) return false;
  const bool done = work_addl(s, n, plan.sub ? 1 : 0);
  if (!done) work_drop(s);
  return done;
}

int apply_dec(const SumPlan& plan);
int apply_held(const SumPlan& plan, WorkSlot* s);

// The value of a plan's mod (kFromMod).
[[gnu::always_inline]] inline int32_t mod_of(const SumPlan& plan) {
  return mod_int(plan.q != nullptr ? static_cast<int32_t>(wire_get32u(plan.q)) : plan.n,
                 plan.q2 != nullptr ? static_cast<int32_t>(wire_get32u(plan.q2)) : plan.n2);
}

// The operand of a plan.
[[gnu::always_inline]] inline int32_t int_operand(const SumPlan& plan) {
  switch (plan.from) {
    case kFromIntField: return static_cast<int32_t>(wire_get32u(plan.q));
    case kFromModBy: return static_cast<int32_t>(wire_get32u(plan.q)) % plan.n2;
    case kFromInt: return plan.n;
    default: return mod_of(plan);
  }
}

// The Integer total at p given n (sub: minus n): 1, or 0 with the field
// untouched past 32 bits.
[[gnu::always_inline]] inline int int_total(uint8_t* p, int32_t n, bool sub) {
  int32_t s;
  if (sub ? __builtin_sub_overflow(static_cast<int32_t>(wire_get32u(p)), n, &s)
          : __builtin_add_overflow(static_cast<int32_t>(wire_get32u(p)), n, &s)) {
    return 0;
  }
  wire_put32(p, s);
  return 1;
}

// The sum of a plan made on the target's field: 1, or 0 with nothing
// changed when the general way must decide. One function a kind of plan
// (Op: its from | kOpSub | kOpDec), reached through the plan's `run`: an
// Integer total in place; a Decimal one held in its slot's 64-bit form
// grown by an Integer in place; anything else out of line (apply_held,
// apply_dec), so that the commonest sums need no frame.
template <uint8_t Op>
int apply_op(const SumPlan& plan) {
  constexpr uint8_t from = Op & 3;
  constexpr bool sub = (Op & kOpSub) != 0;
  constexpr bool dec = (Op & kOpDec) != 0;
  int32_t n;
  if constexpr (from == kFromIntField) {
    n = static_cast<int32_t>(wire_get32u(plan.q));
  } else if constexpr (from == kFromInt) {
    n = plan.n;
  } else if constexpr (from == kFromModBy) {
    n = static_cast<int32_t>(wire_get32u(plan.q)) % plan.n2;
  } else {
    n = mod_of(plan);
  }
  if constexpr (!dec) {
    return int_total(plan.p, n, sub);
  } else {
    WorkSlot* s = plan.slot;
    if (s->p != plan.p) return apply_held(plan, nullptr);
    if (work_addl_step(s, n, sub ? 1 : 0)) return 1;
    return apply_held(plan, s);
  }
}

template <size_t... K>
constexpr std::array<int (*)(const SumPlan&), sizeof...(K)> apply_table(std::index_sequence<K...>) {
  return {apply_op<static_cast<uint8_t>(K)>...};
}

const std::array<int (*)(const SumPlan&), 32> kApply = apply_table(std::make_index_sequence<32>());

// apply for a Decimal target past its commonest case (s: the target's
// slot, null when it is not held). A sum the form refuses leaves the
// slot as it was: apply_dec decides from the start.
[[gnu::noinline]] int apply_held(const SumPlan& plan, WorkSlot* s) {
  if (s != nullptr && work_addl(s, int_operand(plan), plan.sub ? 1 : 0)) return 1;
  return apply_dec(plan);
}

// apply for a Decimal target: in working form, else digit by digit on its
// field (the range check of NAME = NAME + e's sum within the bounds given).
[[gnu::noinline]] int apply_dec(const SumPlan& plan) {
  const int32_t n = int_operand(plan);
  if (apply_work(plan, n)) return 1;
  return dcbrawaddl(plan.p, n, plan.sub ? 1 : 0, plan.checked ? kCheckExpMin : kDecExpMin,
                    plan.checked ? kCheckExpMax : kDecExpMax) != 0
             ? 1
             : 0;
}

// An argument of mod that int_source may take, from its node alone: an
// Integer constant or a whole variable.
bool mod_arg_shape(const ExprNode* a) {
  return a != nullptr && (a->code == ND_INT || whole_node(a));
}

// The operand node of a sum's shape (null when missing).
const ExprNode* sum_operand(const CodeUnit* u, const InstrRec& ins) {
  const ExprNode* operand = node_in(u, ins.op2);
  return operand != nullptr && ins.variant == 0 ? node_in(u, operand->second) : operand;
}

// Whether the instruction's nodes alone rule the short way out: an
// indexed target, NAME = x + e whose x is not a whole variable, or an
// operand that is a Decimal constant, an element or a mod of other than
// constants and whole variables (the flat way's shapes), so that the memo
// keeps the answer and the checks do not run each time.
bool never_sum(const CodeUnit* u, const InstrRec& ins) {
  if (!whole_node(node_in(u, ins.op1))) return true;
  const ExprNode* sum = node_in(u, ins.op2);
  if (sum == nullptr) return false;
  if (ins.variant == 0 && !whole_node(node_in(u, sum->first))) return true;
  const ExprNode* operand = sum_operand(u, ins);
  if (operand == nullptr) return false;
  if (operand->code == ND_DCB) return true;
  if (operand->code == ND_VAR) return operand->first != 0;
  if (operand->code != FN_MOD) return false;
  const ExprNode* a = node_in(u, operand->first);
  return !mod_arg_shape(a) || !mod_arg_shape(node_in(u, a->next));
}

// Whether the references resolved in this generation rule the short way
// out: NAME = x + e of another variable x than NAME, or an operand of
// another type than Integer (a Decimal's sum is the flat way's).
bool resolved_never(const CodeUnit* u, const InstrRec& ins) {
  const ExprNode* sum = ins.variant == 0 ? node_in(u, ins.op2) : nullptr;
  const VarDesc* x = sum != nullptr ? vref_hit(u, node_in(u, sum->first)->oper) : nullptr;
  const VarDesc* t = x != nullptr ? vref_hit(u, node_in(u, ins.op1)->oper) : nullptr;
  if (t != nullptr && x != t) return true;
  const ExprNode* operand = sum_operand(u, ins);
  if (!whole_node(operand)) return false;
  const VarDesc* d = vref_hit(u, operand->oper);
  return d != nullptr && d->type != VT_INT;
}

// The checks, then the memo of what they found (apart from the memo's hit,
// which keeps a small frame).
[[gnu::noinline]] int take_memo(SumMemo& m, CodeUnit* u, int i, const InstrRec& ins) {
  if (!g_exec_short) return 0;
  SumPlan plan;
  if (u->exp.buf != nullptr && (never_sum(u, ins) || resolved_never(u, ins))) {
    plan = SumPlan{};
    plan.pzone = u->zone;
    m = SumMemo{u, {0, 0}, u->zone, u->exp.buf, g_node_active, i, symgen(), true, plan, 0};
    return 0;
  }
  // The checks may find fields other than those the slots hold for.
  if (g_sum_work != 0) sum_work_flush();
  if (!make_plan(u, ins, &plan)) return 0;
  // The operand's fields are most often in the target's class.
  ZoneHandle z1 = plan.q != nullptr && plan.qzone != plan.pzone ? plan.qzone : 0;
  ZoneHandle z2 =
      plan.q2 != nullptr && plan.q2zone != plan.pzone && plan.q2zone != z1 ? plan.q2zone : 0;
  m = SumMemo{u, {z1, z2}, u->zone, u->exp.buf, g_node_active, i, symgen(), false, plan, 0};
  return m.plan.run(m.plan);
}

}  // namespace

bool sum_may_take(const CodeUnit* u, const InstrRec& ins) {
  return sum_shape(u, ins) && !never_sum(u, ins) && !resolved_never(u, ins);
}

bool g_exec_short = true;

void exec_short_ways(bool on) {
  sum_work_flush();
  for (SumMemo& m : g_memos) m.gen = 0;  // none holds: the checks decide again
  flat_forget();
  kept_forget();
  g_exec_short = on;
}

bool sum_never(const CodeUnit* u, int i, const InstrRec& ins) {
  if (!sum_shape(u, ins)) return true;
  const SumMemo& m = memo_of(u, i);
  return m.none && m.gen == symgen() && m.u == u && m.instr == i && m.exp == u->exp.buf;
}

namespace {

// assign_sum_pass at the memo's first run in the pass: the guard, then
// the stamp that stands for it to the pass's end.
[[gnu::noinline]] int sum_pass_first(SumMemo& m, CodeUnit* u, int i) {
  if (g_eval_depth >= kEvalDepthMax - 2 || !holds(m, u, i)) return 0;
  m.seen = g_pass_stamp;
  return m.plan.run(m.plan);
}

}  // namespace

int assign_sum_pass(CodeUnit* u, int i) {
  SumMemo& m = memo_of(u, i);
  if (m.seen != g_pass_stamp || m.u != u || m.instr != i) return sum_pass_first(m, u, i);
  return m.plan.run(m.plan);
}

int assign_sum(CodeUnit* u, int i, const InstrRec& ins) {
  if (g_eval_depth >= kEvalDepthMax - 2) return 0;
  SumMemo& m = memo_of(u, i);
  if (holds(m, u, i)) return m.plan.run(m.plan);
  // Declining is always right: the nodes and the operand's type decided it.
  if (m.none && m.gen == symgen() && m.u == u && m.instr == i && m.exp == u->exp.buf) return 0;
  return take_memo(m, u, i, ins);
}

}  // namespace tmr
