// control_flow_cond.cpp - the conditional statements: If, While, Wend,
// Until and Case, and the truth test they share.
//
// The compiler links the blocks: an If's `next` is its first Elsif or Else
// (or its Endif), each branch head's op2 the first instruction of its
// branch; a Case's `next` is its first When, each When's `next` the next
// When (or the Endcase). These executors walk those links and return the
// index where execution goes on; an index outside the unit is returned as
// it is, for the loop to refuse; a chain that loops back on itself (a
// damaged unit) fails with error 26 named by the executor.
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/wstring.h"
#include "core/values/values.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_text.h"
#include "lang/exec/control_flow.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

bool inside(const CodeUnit* u, int k) { return k >= 1 && k <= u->ins.count; }

// Where a Case goes from When k on, its values from node `node` (0: the
// When's first): the branch of the first When with a value that `equal`
// finds equal to the Case's (equal(node, When): 1, 0 not, or an error),
// When Default's branch, else the instruction after the last When.
template <class Equal>
int when_walk(const CodeUnit* u, int k, int node, Equal equal) {
  for (int steps = 0; inside(u, k) && gtins(u, k)->opcode == ST_WHEN; ++steps, node = 0) {
    if (steps > gc_len(&u->ins)) return seterr(E_INVALID, "case_i");
    const InstrRec when = *gtins(u, k);
    if (when.op1 == 0) return when.op2;
    for (int nodes = 0, x = node != 0 ? node : when.op1; x != 0; x = gtep(u, x)->next) {
      if (++nodes > gc_len(&u->exp)) return seterr(E_INVALID, "case_i");
      const int r = equal(x, k);
      if (r != 0) return r < 0 ? r : when.op2;
    }
    k = when.next;
  }
  return k;
}

// A Case's value as its When values' constants are compared with it: an
// Integer n, or (text) the text t, as cmpval compares them.
struct CaseValue {
  int32_t n;
  bool text;
  TextValue t;
};

// Whether text constant cs (n characters) is the text t (cmpval's
// equality: the same characters, as many), past its first `from`.
inline bool text_is(const char16_t* cs, int n, const TextValue& t, int from) {
  if (n != t.len) return false;
  int j = from;
  if (t.p != nullptr) {
    while (j < n && cs[j] == wire_get16u(t.p + 2 * j)) ++j;
  } else {
    while (j < n && cs[j] == t.c[j]) ++j;
  }
  return j >= n;
}

// A Case's When values translated once, when they are all constants of
// one type (Integers, or texts of the string pool), or for an Integer
// Case, among its first kCaseArms, values the flat way takes (a variable,
// a sum: its plan of the node's value), and its links lie in the unit:
// each value with the branch it opens, in order (case_rest reads the
// constants past kCaseArms), then where no When holds (When Default's
// branch, or the instruction after the last When). Kept per Case while the
// world count stands, with plans the generation too (README.md, Conditions).
constexpr int kCaseArms = 12;
struct CaseArm {
  const char16_t* cs;  // a text's characters (n of them), or null: the Integer n
  int32_t n;
  int32_t to;
  uint64_t head;     // the text's head (core/text stuhead)
  const void* plan;  // an Integer value's flat plan (flat_node_plan), null: n
};
// The When values of a Case (its record's `other`), with the guard words
// they were taken in.
struct CaseArms {
  uint32_t handle;  // (MemoPool)
  GuardWords guard;  // (0: to take again, a plan not made yet)
  bool text;
  int8_t count;  // -1: the Case's When values are not all such values
  bool plans;    // an arm has a plan
  int32_t other;
  int32_t more, node;  // the When and node of the constant after arm[] (more 0: none)
  CaseArm arm[kCaseArms];
};
MemoPool<CaseArms, kMemoPool> g_case_arms;
// (Plans are made when `make`, not in a pass; a translation made moves
// the world count, so the guard is taken last.)
[[gnu::noinline]] void case_arms_take(CaseArms& a, const CodeUnit* u, int i, bool text, bool make) {
  const int count = u->ins.count;
  const NodeFn* fn = g_node_active->fn;
  const Container& pool = text ? u->stu : u->ints;
  a = CaseArms{a.handle, {}, text, -1, false, 0, 0, 0, {}};
  bool unmade = false;
  if (pool.buf == nullptr || (text ? fn[ND_STR] != loadstu || fn[ND_STR16] != loadstu : fn[ND_INT] != loadint))
    return void(a.guard = g_guard);
  int n = 0;
  const int other = when_walk(u, gtins(u, i)->next, 0, [&](int node, int k) {
    const int to = gtins(u, k)->op2;
    const ExprNode* e = node >= 1 && node <= u->exp.count ? gtep(u, node) : nullptr;
    if (to < 1 || to > count || e == nullptr) return -1;
    const bool konst = e->oper >= 1 && e->oper <= pool.count &&
                       (text ? e->code == ND_STR || e->code == ND_STR16 : e->code == ND_INT);
    const void* plan = nullptr;
    const int made = konst || text || n >= kCaseArms ? 0 : flat_node_plan(u, node, make, &plan);
    if (!konst && made != 1) {
      unmade = made < 0;
      return -1;
    }
    if (n < kCaseArms) {
      const auto* cs = text ? static_cast<const char16_t*>(gc_item(&pool, e->oper)) : nullptr;
      const int len = text ? stulen(cs) : konst ? gtint(u, e->oper) : 0;
      a.arm[n++] = CaseArm{cs, len, to, text ? stuhead(cs, len) : 0, plan};
      a.plans = a.plans || plan != nullptr;
    } else if (a.more == 0) {  // the first past the arms: case_rest reads on from it
      a.more = k;
      a.node = node;
    }
    return 0;
  });
  if (!unmade) a.guard = g_guard;
  if (other < 1 || other > count)  // (else no arm, none past them, no plan: the Case goes to 0)
    return void(a = CaseArms{a.handle, a.guard, text, -1, false, 0, 0, 0, {}});
  a.other = other;  // (When Default's branch, or the instruction after the last When)
  a.count = static_cast<int8_t>(n);
}

// Where the Case of arms a goes for v by its constants past a.arm (read from
// node a.node of When a.more on, as case_arms_take checked them), else a.other.
[[gnu::noinline]] int case_rest(const CodeUnit* u, const CaseArms& a, const CaseValue& v) {
  return when_walk(u, a.more, a.node, [&](int node, int) {
    const int c = gtep(u, node)->oper;
    const auto* cs = a.text ? static_cast<const char16_t*>(gc_item(&u->stu, c)) : nullptr;
    return a.text ? text_is(cs, stulen(cs), v.t, 0) : gtint(u, c) == v.n;
  });
}

// case_branch's walk of the arms a of an Integer Case, some of them plans:
// in order, as the general walk compares them (a plan has no call, its
// run no effect); -1 when a plan declines.
[[gnu::noinline]] int case_values(const CodeUnit* u, const CaseArms& a, const CaseValue& v) {
  for (int k = 0; k < a.count; ++k) {
    int32_t n = a.arm[k].n;
    if (a.arm[k].plan != nullptr && flat_index_run(a.arm[k].plan, &n) == 0) return -1;
    if (n == v.n) return a.arm[k].to;
  }
  return a.more != 0 ? case_rest(u, a, v) : a.other;
}

// Where the Case at i goes for the value v when its When values are
// constants of v's type (or an Integer Case's flat plans, made when
// `make`): the first instruction of the branch whose list holds v (or of
// When Default), else the instruction after the last When; 0 or -1 when
// a value is another node, a plan declines, or an index lies outside the
// unit (case_i decides then).
int case_branch(const CodeUnit* u, int i, KeptRec* r, const CaseValue& v, bool make) {
  if (r == nullptr) return -1;
  CaseArms* m = g_case_arms.of(r->other);
  const bool fresh = m == nullptr;
  CaseArms& a = fresh ? g_case_arms.take(&r->other) : *m;
  const bool text = v.text;
  if (fresh || a.text != text || a.guard.world != g_guard.world || (a.plans && a.guard.gen != g_guard.gen))
    case_arms_take(a, u, i, text, make);
  if (!text) {
    if (a.plans) return case_values(u, a, v);
    for (int k = 0; k < a.count; ++k)
      if (a.arm[k].n == v.n) return a.arm[k].to;
    return a.more != 0 ? case_rest(u, a, v) : a.other;
  }
  // (Their heads tell most constants apart at once.)
  for (int k = 0; k < a.count; ++k) {
    const CaseArm& arm = a.arm[k];
    if (arm.head == v.t.head && text_is(arm.cs, arm.n, v.t, 4)) return arm.to;
  }
  return a.more != 0 ? case_rest(u, a, v) : a.other;
}

}  // namespace

int val_true(const TypedValue* v) {
  const int z = val_zero(v);
  return z < 0 ? z : z == 0 ? 1 : 0;
}

int cond_true(CodeUnit* u, int node) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  eval_hand_end();  // (what a flat run handed and the evaluator did not take)
  return r < 0 ? r : val_true(&t.v);
}

namespace {

// The truth of condition `node` of instruction i: the text way's memo's
// first when its record says it decides it; the flat way's when it takes
// it (Decimals held in working form read through their slots; a func's
// error is the condition's), else the text way's memo's (Integers and
// text lengths compared too), else the general way's on the stored
// bytes (cond_true takes what a flat run that called a func handed). Out
// of line: its frame is no part of a call level's.
[[gnu::noinline]] int cond_of(CodeUnit* u, int i, int node) {
  if (const KeptRec* r = g_exec_short ? kept_rec(u, i) : nullptr; r != nullptr && r->way == kWayTextCond)
    if (const int t = text_cond_pass(r); t != 2) return t;
  TypedValue v{};
  if (const int r = g_exec_short ? flat_value(u, i, node, &v, true) : 0; r != 0)
    return r < 0 ? r : v.type == VT_INT ? (v.integer != 0 ? 1 : 0) : val_true(&v);
  if ((g_sum_work & kSumDecimalBits) != 0) sum_work_flush();
  const int t = g_exec_short ? text_cond(u, i, node) : 2;
  return t != 2 ? t : cond_true(u, node);
}

int loop_test(CodeUnit* u, int i, bool until) {
  const InstrRec ins = *gtins(u, i);
  const int t = cond_of(u, i, ins.op1);
  if (t < 0) return t;
  return t != 0 ? ins.next : until ? ins.op3 : ins.op2;
}

}  // namespace

int if_i(CodeUnit* u, int i) {
  int k = i;
  for (int steps = 0;; ++steps) {
    if (steps > u->ins.count) return seterr(E_INVALID, "if_i");
    const InstrRec ins = *gtins(u, k);
    bool taken = k != i && ins.op1 == 0;  // (an Else)
    if (ins.op1 != 0) {
      // (Texts in working form stay only through a condition that reads
      // them through their slots: the loop lets an If keep them.)
      const int t = cond_of(u, k, ins.op1);
      if (t < 0) return t;
      taken = t != 0;
    }
    if (taken) return ins.op2;
    k = ins.next;
    if (!inside(u, k)) return k;
    const int op = gtins(u, k)->opcode;
    if (op != ST_ELSIF && op != ST_ELSE) return k;
  }
}

[[gnu::noinline]] int cond_walk(const CodeUnit* u, int i, KeptRec* recs) {
  KeptRec* r = recs + i;
  // (The text way's memo alone when the record says it decides the
  // condition: the flat way takes no comparison of texts.)
  int32_t v;
  const int t = r->way == kWayTextCond ? text_cond_pass(r) : flat_int_pass(u, r, &v) == 0 ? 2 : v != 0 ? 1 : 0;
  if (t == 2 || r->go[t] != 0) return t == 2 ? 0 : r->go[t];
  const InstrRec* ins = gtins(u, i);
  if (ins->opcode == ST_WHILE || ins->opcode == ST_UNTIL)
    return r->go[t] = t != 0 ? ins->next : ins->opcode == ST_UNTIL ? ins->op3 : ins->op2;
  // (An If or an Elsif: its branch, else an Else's, else the next Elsif's
  // by its own record; the links go forward but an If's, which a Funprog's
  // first If lays back to its Elsif: a damaged chain declines.)
  const int k = t != 0 ? ins->op2 : ins->next;
  const InstrRec* at = inside(u, k) ? gtins(u, k) : nullptr;
  if (at == nullptr || t != 0 || (at->opcode != ST_ELSE && at->opcode != ST_ELSIF))
    return at != nullptr ? r->go[t] = static_cast<uint16_t>(k) : 0;
  if (at->opcode == ST_ELSE) return inside(u, at->op2) ? r->go[0] = at->op2 : 0;
  return k > i || ins->opcode == ST_IF ? cond_held(u, k, recs) : 0;
}

// The Case at i (its record r) as case_i would decide it (cond_held): its
// value by the flat way's kept plan (an Integer), or the text way's memo when
// its record says so (a text), its When values constants of that type; 0: none tells.
[[gnu::noinline]] int case_held(const CodeUnit* u, int i, KeptRec* r) {
  CaseValue v;  // (what the way taken reads is set)
  v.text = r->way == kWayTextCond || flat_int_pass(u, r, &v.n) == 0;
  if (v.text && text_case_pass(r, &v.t) == 0) return 0;
  const int to = case_branch(u, i, r, v, false);
  return to > 0 ? to : 0;
}
int while_i(CodeUnit* u, int i) { return loop_test(u, i, false); }
int wend_i(CodeUnit* u, int i) { return gtins(u, i)->op3; }
int until_i(CodeUnit* u, int i) { return loop_test(u, i, true); }

int case_i(CodeUnit* u, int i) {
  EvalTemp value;
  const int op1 = gtins(u, i)->op1;
  if (!g_exec_short || flat_value(u, i, op1, &value.v) <= 0) {
    if ((g_sum_work & kSumDecimalBits) != 0) sum_work_flush();
    CaseValue v{0, true, {}};
    if (g_exec_short && text_case(u, i, op1, &v.t) != 0) {
      const int to = case_branch(u, i, kept_rec(u, i), v, true);
      if (to > 0) return to;
    }
    int r = calchk(&value.v, u, op1);
    if (r < 0) return r;
  }
  if (value.v.type == VT_INT || value.v.type == VT_LONGTEXT) {
    const WString* t = value.v.text;
    const char16_t* text = value.v.type == VT_INT                 ? nullptr
                           : t != nullptr && t->text != nullptr ? t->text
                                                                : u"";
    const int len = text != nullptr ? stulen(text) : 0;
    const CaseValue v{value.v.integer, text != nullptr, {text, nullptr, len, stuhead(text, len)}};
    const int to = case_branch(u, i, kept_rec(u, i), v, true);
    if (to > 0) return to;
  }
  return when_walk(u, gtins(u, i)->next, 0, [&](int node, int) {
    EvalTemp x;  // (a When value by the flat way's memo of its node when it takes it)
    int r = g_exec_short ? flat_value(u, -node, node, &x.v) : 0;
    if (r == 0) r = calchk(&x.v, u, node);
    if (r < 0) return r;
    TypedValue a = value.v;  // compared as a copy: cmpval converts in place
    int c = 0;
    r = cmpval(&a, &x.v, &c);
    return r < 0 ? r : c == 0 ? 1 : 0;
  });
}

}  // namespace tmr
