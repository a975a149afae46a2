// assign_flat.cpp - the flat way of an implicit assignment NAME = e whose
// expression holds only Integer and Decimal variables (whole, or elements
// of one index), constants, +, -, *, unary minus, parentheses and the
// built-ins mod, abs, min and max, and whose target is a whole Integer or
// raw Decimal variable or an element of one index of such a variable.
//
// The expression is translated once into a list of steps over a small
// stack of decoded operands (32-bit integers and Decimals in working form,
// core/values/decimal_work.h) and run from that list each time: no
// evaluator dispatch, no temporaries, no digit runs. Raw Decimal fields
// are read from and stored into the working forms' slots (assign_work.h):
// a Decimal read twice is decoded once, a Decimal target is encoded only
// when the slots are written back.
//
// NOTES
// - It gives what the general way gives or declines, with nothing written:
//   whatever would round, overflow, change type on the way (an Integer sum
//   past 32 bits, a difference or product that becomes a Decimal), raise
//   an error (an index out of range, a stored Decimal the load would
//   reject) or leave the range check of computed values declines at run
//   time, and the general way then evaluates the whole expression again
//   and decides (its operands have no side effects, so nothing is seen
//   twice). A Decimal result always stands for the exact value the digit
//   runs make, so rounding and every error stay theirs.
// - What the translation found (fields of whole variables, the first
//   element and bounds of indexed ones, the constants) is kept per
//   instruction in a memo under the same guard as the totals' memos
//   (assign_sum.cpp): the unit as loaded, the node table, the symbol
//   generation and the zones of the fields' classes. An expression the
//   flat way cannot take is remembered as such under the same guard, so
//   it costs one look of the memo.
// - A raw Decimal field is read through its slot (taken clean from the
//   bytes when not held) and a Decimal target's value put into its slot
//   (dirty), so the totals and the flat way share one working form per
//   field; Integer fields are never held. A translation taken anew writes
//   the slots back first (the fields it finds may have moved).
// - It runs only well below the nesting limits of the evaluator and of
//   references (the general way would refuse a nesting beyond them).
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/decimal_work.h"
#include "core/values/values.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_work.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

enum FlatOp : uint8_t {
  kFlatInt,      // push the Integer n
  kFlatDec,      // push the Decimal constant of rank n
  kFlatIntVar,   // push the Integer field p
  kFlatDecVar,   // push the raw Decimal field p
  kFlatIntElem,  // pop an index; push that element of the Integer array p
  kFlatDecElem,  // the same for a raw Decimal array
  kFlatAdd,
  kFlatSub,
  kFlatMul,
  kFlatNeg,
  kFlatMod,
  kFlatAbs,
  kFlatMin,  // argc values
  kFlatMax,
};

// Where a binary step finds its right operand.
enum : uint8_t { kRightStack, kRightInt, kRightField };

struct FlatStep {
  uint8_t op;
  uint8_t argc;    // min, max: the arguments; +, -, *, mod: kRight*
  uint16_t count;  // elements: the element count
  int32_t n;       // kFlatInt, kRightInt: the value; kFlatDec: the rank;
                   // elements: the lower bound
  uint8_t* p;      // a whole variable's field (kRightField: an Integer's), an
                   // array's first element
  ZoneHandle zone;  // the class's zone of p (Decimal fields: their slots')
};

constexpr int kFlatSteps = 32;   // steps of a translated expression at most
constexpr int kFlatConsts = 6;   // Decimal constants
constexpr int kFlatStack = 16;   // operands on the stack at once
constexpr int kFlatZones = 4;    // classes of the fields
constexpr int kFlatDepthRoom = 128;  // the nesting below which it runs

// The translation of one instruction.
struct FlatPlan {
  FlatStep steps[kFlatSteps];
  DecWork consts[kFlatConsts];
  ZoneHandle zones[kFlatZones];  // 0: none
  uint8_t* target;               // whole target's field, or the first element
  ZoneHandle target_zone;        // its class's zone
  int32_t lower;                 // element target: lower bound
  uint16_t count;                //   and element count
  uint8_t nsteps;
  uint8_t nconsts;
  uint8_t nzones;
  uint8_t index_steps;  // element target: the index's steps come first
  bool elem;            // the target is an element
  bool ints;            // every step is on Integers (flat_run_int)
  bool dec_target;      // the target is a raw Decimal (else an Integer)
};

struct FlatMemo {
  const CodeUnit* u;
  ZoneHandle uzone;
  const void* exp;
  const NodeTable* table;
  int32_t instr;
  uint32_t gen;  // 0: empty
  bool ok;       // false: the flat way does not take this instruction
  FlatPlan plan;
};

FlatMemo g_flat_memos[kFlatMemoSlots];

FlatMemo& flat_memo_of(const CodeUnit* u, int i) { return g_flat_memos[flat_slot(u, i)]; }

// The slot's key while it keeps a translation, else none.
void flat_key(const FlatMemo& m, int slot) {
  g_flat_keys[slot] = m.ok ? FlatKey{m.u, m.instr} : FlatKey{nullptr, 0};
}

bool flat_holds(const FlatMemo& m, const CodeUnit* u, int i) {
  if (m.gen != symgen() || m.u != u || m.instr != i || m.uzone != u->zone ||
      m.exp != u->exp.buf || m.table != g_node_active) {
    return false;
  }
  for (int k = 0; k < m.plan.nzones; ++k)
    if (tmg_index(m.plan.zones[k]) == 0) return false;
  return true;
}

// ---- translation ----

enum FlatType : uint8_t { kTypeInt, kTypeDec };

class FlatBuilder {
 public:
  FlatBuilder(const CodeUnit* u, FlatPlan* plan) : u_(u), plan_(plan) {}

  // A reference met was not resolved in this generation (the general way
  // resolves it: the translation is tried again then).
  bool unresolved = false;

  // Appends the steps of node i; its type into *type. False when the flat
  // way cannot take it.
  bool node(int i, FlatType* type, int depth) {
    if (depth > kFlatSteps || i < 1 || i > u_->exp.count) return false;
    const ExprNode n = *gtep(u_, i);
    const NodeTable& t = *g_node_active;
    if (n.code >= kNodeCodes) return false;
    NodeFn fn = t.fn[n.code];
    switch (n.code) {
      case ND_INT:
        if (fn != loadint || u_->ints.buf == nullptr || n.oper < 1 || n.oper > u_->ints.count)
          return false;
        *type = kTypeInt;
        return step(kFlatInt, gtint(u_, n.oper));
      case ND_DCB: {
        if (fn != loaddcb || u_->dcb.buf == nullptr || n.oper < 1 || n.oper > u_->dcb.count ||
            plan_->nconsts == kFlatConsts)
          return false;
        const Decimal d = *static_cast<const Decimal*>(gc_item(&u_->dcb, n.oper));
        if (!dcbwork(&d, &plan_->consts[plan_->nconsts], kCheckExpMin, kCheckExpMax)) return false;
        *type = kTypeDec;
        return step(kFlatDec, plan_->nconsts++);
      }
      case ND_VAR:
        return fn == ld_vref && variable(n, type, depth);
      case ND_SUBEXP:
        return fn == loadexp && node(n.oper, type, depth + 1);
      case ND_NEG:
        return fn == neg_op && node(n.first, type, depth + 1) && step(kFlatNeg, 0);
      case ND_ADD:
      case ND_SUB:
      case ND_MUL: {
        NodeFn want = n.code == ND_ADD ? add_op : n.code == ND_SUB ? sub_op : mul_op;
        FlatType a, b;
        if (fn != want || !node(n.first, &a, depth + 1) || !node(n.second, &b, depth + 1))
          return false;
        *type = a == kTypeInt && b == kTypeInt ? kTypeInt : kTypeDec;
        return binary(n.code == ND_ADD ? kFlatAdd : n.code == ND_SUB ? kFlatSub : kFlatMul);
      }
      case FN_MOD: {
        FlatType a, b;
        int first = n.first;
        if (fn != mod_f || first < 1 || first > u_->exp.count) return false;
        int second = gtep(u_, first)->next;
        if (second < 1 || second > u_->exp.count || gtep(u_, second)->next != 0) return false;
        if (!node(first, &a, depth + 1) || !node(second, &b, depth + 1)) return false;
        *type = kTypeInt;
        return a == kTypeInt && b == kTypeInt && binary(kFlatMod);
      }
      case FN_ABS:
        if (fn != abs_f || n.first < 1 || n.first > u_->exp.count ||
            gtep(u_, n.first)->next != 0)
          return false;
        return node(n.first, type, depth + 1) && step(kFlatAbs, 0);
      case FN_MIN:
      case FN_MAX:
        return fn == (n.code == FN_MIN ? min_f : max_f) && extreme(n, type, depth);
      default:
        return false;
    }
  }

  // The target and its index's steps.
  bool target(int i) {
    if (i < 1 || i > u_->exp.count) return false;
    const ExprNode n = *gtep(u_, i);
    if (n.code != ND_VAR || n.second != 0) return false;
    VarDesc* d = hit(n.oper);
    if (d == nullptr || !flat_type(d) || !zone(var_zone(d))) return false;
    plan_->dec_target = d->type == VT_DECIMAL;
    plan_->target_zone = var_zone(d);
    if (n.first == 0) {
      plan_->target = var_field(d);
      return plan_->target != nullptr;
    }
    FlatType t;
    if (!array(d) || gtep(u_, n.first)->next != 0 || !node(n.first, &t, 1) || t != kTypeInt)
      return false;
    plan_->elem = true;
    plan_->target = var_field(d);
    plan_->lower = d->lower;
    plan_->count = d->dim;
    plan_->index_steps = plan_->nsteps;
    return true;
  }

 private:
  bool step(uint8_t op, int32_t n, uint8_t* p = nullptr, uint16_t count = 0, uint8_t argc = 0,
            ZoneHandle zone = 0) {
    if (plan_->nsteps == kFlatSteps) return false;
    plan_->steps[plan_->nsteps++] = FlatStep{op, argc, count, n, p, zone};
    return true;
  }

  // A binary step: an Integer constant or field just pushed as its right
  // operand is taken by the step itself.
  bool binary(uint8_t op) {
    FlatStep& last = plan_->steps[plan_->nsteps - 1];
    if (last.op == kFlatInt || last.op == kFlatIntVar) {
      last.argc = last.op == kFlatInt ? kRightInt : kRightField;
      last.op = op;
      return true;
    }
    return step(op, 0, nullptr, 0, kRightStack);
  }

  VarDesc* hit(int ref) {
    VarDesc* d = vref_hit(u_, ref);
    if (d == nullptr) unresolved = true;
    return d;
  }

  // An Integer or raw Decimal variable (what the steps load and store).
  static bool flat_type(const VarDesc* d) {
    return d->type == VT_INT || (d->type == VT_DECIMAL && d->sizecode == 0);
  }

  // A variable of one dimension in its class's data area (elements found
  // by their index alone).
  static bool array(const VarDesc* d) {
    return d->acc == nullptr && d->ndims == 1 && (d->flags & kVarOutside) == 0 &&
           var_field(d) != nullptr;
  }

  bool zone(ZoneHandle z) {
    if (z == 0) return false;
    for (int k = 0; k < plan_->nzones; ++k)
      if (plan_->zones[k] == z) return true;
    if (plan_->nzones == kFlatZones) return false;
    plan_->zones[plan_->nzones++] = z;
    return true;
  }

  bool variable(const ExprNode& n, FlatType* type, int depth) {
    if (n.second != 0) return false;  // a range
    VarDesc* d = hit(n.oper);
    if (d == nullptr || !flat_type(d) || !zone(var_zone(d))) return false;
    *type = d->type == VT_INT ? kTypeInt : kTypeDec;
    if (n.first == 0) {
      uint8_t* p = var_field(d);
      return p != nullptr && step(*type == kTypeInt ? kFlatIntVar : kFlatDecVar, 0, p, 0, 0,
                                  var_zone(d));
    }
    FlatType t;
    if (!array(d) || n.first > u_->exp.count || gtep(u_, n.first)->next != 0 ||
        !node(n.first, &t, depth + 1) || t != kTypeInt)
      return false;
    return step(*type == kTypeInt ? kFlatIntElem : kFlatDecElem, d->lower, var_field(d), d->dim,
                0, var_zone(d));
  }

  // min or max of Integer arguments, each one value (no whole array, no
  // range: those give every element).
  bool extreme(const ExprNode& n, FlatType* type, int depth) {
    int argc = 0;
    for (int a = n.first; a != 0; ++argc) {
      if (argc == kFlatStack - 1 || a < 1 || a > u_->exp.count) return false;
      const ExprNode arg = *gtep(u_, a);
      if (arg.code == ND_SYSVAR) return false;
      if (arg.code == ND_VAR && arg.first == 0) {
        const VarDesc* d = hit(arg.oper);
        if (d == nullptr || d->ndims != 1 || d->dim != 1) return false;
      }
      FlatType t;
      if (!node(a, &t, depth + 1) || t != kTypeInt) return false;
      a = arg.next;
    }
    *type = kTypeInt;
    return argc > 0 && step(n.code == FN_MIN ? kFlatMin : kFlatMax, 0, nullptr, 0,
                            static_cast<uint8_t>(argc));
  }

  const CodeUnit* u_;
  FlatPlan* plan_;
};

// 1 when the plan was made, 0 when the flat way cannot take the
// instruction, -1 when it cannot yet (a reference still to resolve).
int flat_translate(const CodeUnit* u, const InstrRec& ins, FlatPlan* plan) {
  if (u->exp.buf == nullptr || ins.variant != 0 || sum_may_take(u, ins)) return 0;
  *plan = FlatPlan{};
  FlatBuilder b(u, plan);
  FlatType t;
  if (b.target(ins.op1) && b.node(ins.op2, &t, 1)) {
    plan->ints = true;
    for (int k = 0; k < plan->nsteps; ++k) {
      uint8_t op = plan->steps[k].op;
      if (op == kFlatDec || op == kFlatDecVar || op == kFlatDecElem) plan->ints = false;
    }
    return plan->dec_target || t == kTypeInt;
  }
  return b.unresolved ? -1 : 0;
}

// ---- running the steps ----

struct FlatVal {
  DecWork w;  // dec
  int32_t i;  // !dec
  bool dec;
};

inline bool fits32(int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; }

// v as a working form.
inline void to_work(FlatVal* v) {
  if (!v->dec) {
    v->w = intwork(v->i);
    v->dec = true;
  }
}

// The raw Decimal field p (zone z) as the working form of its slot, taken
// from its bytes when it is not held: false when they do not load or do
// not fit the form.
inline bool load_dec(uint8_t* p, ZoneHandle z, FlatVal* v) {
  const WorkSlot* s = work_find(p);
  if (s == nullptr && (s = work_take(p, z)) == nullptr) return false;
  v->dec = true;
  v->w = s->w;
  return true;
}

// An element's address, or null when the index is outside the variable
// (the general way raises the error).
inline uint8_t* flat_element(const FlatStep& s, const FlatVal& index, int size) {
  const int64_t pos = int64_t{index.i} - s.n;
  if (index.dec || index.i < -32768 || index.i > 32767 || pos < 0 || pos >= s.count)
    return nullptr;
  return s.p + pos * size;
}

// a op b into a: false when the flat way must decline.
bool arith(uint8_t op, FlatVal* a, FlatVal* b) {
  if (!a->dec && !b->dec) {
    int64_t x = a->i, y = b->i, r;
    if (op == kFlatAdd) {
      r = x + y;
    } else if (op == kFlatSub) {
      r = x - y;
    } else {
      r = x * y;
      if (r == INT32_MIN) return false;  // the general way makes it a Decimal
    }
    if (!fits32(r)) return false;
    a->i = static_cast<int32_t>(r);
    return true;
  }
  to_work(a);
  to_work(b);
  if (op == kFlatMul) return workmul(&a->w, &b->w, kCheckExpMin, kCheckExpMax);
  return workadd(&a->w, &b->w, op == kFlatSub ? 1 : 0, kCheckExpMin);
}

// An element's address for an Integer index, or null when the index is
// outside the variable.
inline uint8_t* int_element(const FlatStep& s, int32_t index, int size) {
  const int64_t pos = int64_t{index} - s.n;
  if (index < -32768 || index > 32767 || pos < 0 || pos >= s.count) return nullptr;
  return s.p + pos * size;
}

// The right operand of a binary step on Integers: popped from the stack
// (whose new top is then the left operand) or the step's own.
inline int32_t right_int(const FlatStep& s, const int32_t* st, int* sp) {
  if (s.argc == kRightInt) return s.n;
  if (s.argc == kRightField) return static_cast<int32_t>(wire_get32u(s.p));
  return st[--*sp];
}

// flat_run for a plan on Integers alone.
bool flat_run_int(const FlatPlan& plan, int from, int to, int32_t* out) {
  int32_t st[kFlatStack];
  int sp = 0;
  for (const FlatStep* s = plan.steps + from; s < plan.steps + to; ++s) {
    switch (s->op) {
      case kFlatInt:
        if (sp == kFlatStack) return false;
        st[sp++] = s->n;
        break;
      case kFlatIntVar:
        if (sp == kFlatStack) return false;
        st[sp++] = static_cast<int32_t>(wire_get32u(s->p));
        break;
      case kFlatIntElem: {
        const uint8_t* p = int_element(*s, st[sp - 1], 4);
        if (p == nullptr) return false;
        st[sp - 1] = static_cast<int32_t>(wire_get32u(p));
        break;
      }
      case kFlatAdd: {
        int32_t b = right_int(*s, st, &sp);
        int64_t r = int64_t{st[sp - 1]} + b;
        if (!fits32(r)) return false;
        st[sp - 1] = static_cast<int32_t>(r);
        break;
      }
      case kFlatSub: {
        int32_t b = right_int(*s, st, &sp);
        int64_t r = int64_t{st[sp - 1]} - b;
        if (!fits32(r)) return false;
        st[sp - 1] = static_cast<int32_t>(r);
        break;
      }
      case kFlatMul: {
        int32_t b = right_int(*s, st, &sp);
        int64_t r = int64_t{st[sp - 1]} * b;
        if (r < -INT32_MAX || r > INT32_MAX) return false;  // the general way makes a Decimal
        st[sp - 1] = static_cast<int32_t>(r);
        break;
      }
      case kFlatNeg:
        if (st[sp - 1] == INT32_MIN) return false;
        st[sp - 1] = -st[sp - 1];
        break;
      case kFlatMod: {
        int32_t b = right_int(*s, st, &sp);
        st[sp - 1] = mod_int(st[sp - 1], b);
        break;
      }
      case kFlatAbs:
        if (st[sp - 1] == INT32_MIN) return false;
        if (st[sp - 1] < 0) st[sp - 1] = -st[sp - 1];
        break;
      case kFlatMin:
      case kFlatMax: {
        sp -= s->argc;
        int32_t best = st[sp];
        for (int a = 1; a < s->argc; ++a) {
          int32_t x = st[sp + a];
          if (s->op == kFlatMin ? x < best : x > best) best = x;
        }
        st[sp++] = best;
        break;
      }
      default:
        return false;
    }
  }
  if (sp != 1) return false;
  *out = st[0];
  return true;
}

// The plan's value into *out: false when the flat way must decline.
bool flat_run(const FlatPlan& plan, int from, int to, FlatVal* out) {
  FlatVal st[kFlatStack];
  int sp = 0;
  for (int k = from; k < to; ++k) {
    const FlatStep& s = plan.steps[k];
    switch (s.op) {
      case kFlatInt:
        if (sp == kFlatStack) return false;
        st[sp].dec = false;
        st[sp++].i = s.n;
        break;
      case kFlatDec:
        if (sp == kFlatStack) return false;
        st[sp].dec = true;
        st[sp++].w = plan.consts[s.n];
        break;
      case kFlatIntVar:
        if (sp == kFlatStack) return false;
        st[sp].dec = false;
        st[sp++].i = static_cast<int32_t>(wire_get32u(s.p));
        break;
      case kFlatDecVar:
        if (sp == kFlatStack || !load_dec(s.p, s.zone, &st[sp])) return false;
        ++sp;
        break;
      case kFlatIntElem: {
        const uint8_t* p = flat_element(s, st[sp - 1], 4);
        if (p == nullptr) return false;
        st[sp - 1].i = static_cast<int32_t>(wire_get32u(p));
        break;
      }
      case kFlatDecElem: {
        uint8_t* p = flat_element(s, st[sp - 1], kDecRawSize);
        if (p == nullptr || !load_dec(p, s.zone, &st[sp - 1])) return false;
        break;
      }
      case kFlatAdd:
      case kFlatSub:
      case kFlatMul: {
        FlatVal b;
        if (s.argc == kRightStack) {
          b = st[--sp];
        } else {
          b.dec = false;
          b.i = s.argc == kRightInt ? s.n : static_cast<int32_t>(wire_get32u(s.p));
        }
        if (!arith(s.op, &st[sp - 1], &b)) return false;
        break;
      }
      case kFlatNeg: {
        FlatVal& v = st[sp - 1];
        if (v.dec) {
          if (v.w.mag != 0) v.w.sign = v.w.sign != 0 ? 0 : 1;
        } else {
          if (v.i == INT32_MIN) return false;
          v.i = -v.i;
        }
        break;
      }
      case kFlatMod: {
        int32_t b = s.argc == kRightInt     ? s.n
                    : s.argc == kRightField ? static_cast<int32_t>(wire_get32u(s.p))
                                            : st[--sp].i;
        st[sp - 1].i = mod_int(st[sp - 1].i, b);
        break;
      }
      case kFlatAbs: {
        FlatVal& v = st[sp - 1];
        if (v.dec) {
          v.w.sign = 1;
        } else {
          if (v.i == INT32_MIN) return false;
          if (v.i < 0) v.i = -v.i;
        }
        break;
      }
      case kFlatMin:
      case kFlatMax: {
        // The first of the extreme values, as the aggregate keeps it.
        sp -= s.argc;
        int32_t best = st[sp].i;
        for (int a = 1; a < s.argc; ++a) {
          int32_t x = st[sp + a].i;
          if (s.op == kFlatMin ? x < best : x > best) best = x;
        }
        st[sp++].i = best;
        break;
      }
      default:
        return false;
    }
  }
  if (sp != 1) return false;
  *out = st[0];
  return true;
}

// Runs the plan and stores: 1, or 0 with nothing written.
int flat_apply(const FlatPlan& plan) {
  uint8_t* p = plan.target;
  if (plan.ints) {
    int32_t x;
    if (plan.elem) {
      int32_t index;
      if (!flat_run_int(plan, 0, plan.index_steps, &index)) return 0;
      const FlatStep at{0, 0, plan.count, plan.lower, p, 0};
      p = int_element(at, index, plan.dec_target ? kDecRawSize : 4);
      if (p == nullptr) return 0;
    }
    if (!flat_run_int(plan, plan.index_steps, plan.nsteps, &x)) return 0;
    if (!plan.dec_target) {
      wire_put32(p, static_cast<uint32_t>(x));
      return 1;
    }
    work_put(p, plan.target_zone, intwork(x));
    return 1;
  }
  FlatVal v;
  if (plan.elem) {
    FlatVal index;
    if (!flat_run(plan, 0, plan.index_steps, &index)) return 0;
    const FlatStep at{0, 0, plan.count, plan.lower, p, 0};
    p = flat_element(at, index, plan.dec_target ? kDecRawSize : 4);
    if (p == nullptr) return 0;
  }
  if (!flat_run(plan, plan.index_steps, plan.nsteps, &v)) return 0;
  if (!plan.dec_target) {
    if (v.dec) return 0;
    wire_put32(p, static_cast<uint32_t>(v.i));
    return 1;
  }
  work_put(p, plan.target_zone, v.dec ? v.w : intwork(v.i));
  return 1;
}

[[gnu::noinline]] int flat_take(FlatMemo& m, CodeUnit* u, int i, const InstrRec& ins) {
  // The translation finds fields anew (a memo that no longer holds: some
  // may have moved since the slots were taken).
  if (g_sum_work != 0) sum_work_flush();
  if (!g_exec_short) return 0;
  m.u = u;
  m.uzone = u->zone;
  m.exp = u->exp.buf;
  m.table = g_node_active;
  m.instr = i;
  int made = flat_translate(u, ins, &m.plan);
  m.ok = made == 1;
  if (!m.ok) m.plan.nzones = 0;
  m.gen = made < 0 ? 0 : symgen();
  flat_key(m, static_cast<int>(&m - g_flat_memos));
  return m.ok ? flat_apply(m.plan) : 0;
}

}  // namespace

FlatKey g_flat_keys[kFlatMemoSlots];

void flat_forget() {
  for (FlatMemo& m : g_flat_memos) m.gen = 0;
  for (FlatKey& k : g_flat_keys) k = FlatKey{nullptr, 0};
}

int assign_flat_held(CodeUnit* u, int i) {
  FlatMemo& m = flat_memo_of(u, i);
  if (!flat_holds(m, u, i)) return -1;
  if (g_eval_depth >= kFlatDepthRoom) return 0;
  return flat_apply(m.plan);
}

int assign_flat(CodeUnit* u, int i, const InstrRec& ins) {
  if (g_eval_depth >= kFlatDepthRoom) return 0;
  FlatMemo& m = flat_memo_of(u, i);
  if (flat_holds(m, u, i)) return m.ok ? flat_apply(m.plan) : 0;
  return flat_take(m, u, i, ins);
}

}  // namespace tmr
