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

bool inside(const CodeUnit* u, int k) { return k >= 1 && k <= gc_len(&u->ins); }

// 1 when one of the values of the node list `first` equals `value`, 0 when
// none does, or an error.
int any_equal(CodeUnit* u, int first, const TypedValue& value) {
  int steps = 0;
  for (int node = first; node != 0; node = gtep(u, node)->next) {
    if (++steps > gc_len(&u->exp)) return seterr(E_INVALID, "case_i");
    EvalTemp x;
    int r = calchk(&x.v, u, node);
    if (r < 0) return r;
    TypedValue a = value;  // compared as a copy: cmpval converts in place
    int c = 0;
    r = cmpval(&a, &x.v, &c);
    if (r < 0) return r;
    if (c == 0) return 1;
  }
  return 0;
}

// A Case's value as its When values' constants are compared with it: an
// Integer n, or a text (text not null), as cmpval compares them.
struct CaseValue {
  int32_t n;
  const char16_t* text;
};

// Whether constant node n equals v: 1 or 0; -1 when n is no constant of
// v's type (`pool`: whether the unit's pool of such constants is there and
// the runtime's own evaluator loads them).
inline int const_equal(const CodeUnit* u, const ExprNode* n, const CaseValue& v, bool pool) {
  if (v.text == nullptr) {
    if (n->code != ND_INT || !pool || n->oper < 1 || n->oper > u->ints.count) return -1;
    return gtint(u, n->oper) == v.n ? 1 : 0;
  }
  if ((n->code != ND_STR && n->code != ND_STR16) || !pool || n->oper < 1 || n->oper > u->stu.count)
    return -1;
  return stucmp(v.text, static_cast<const char16_t*>(gc_item(&u->stu, n->oper))) == 0 ? 1 : 0;
}

// Where the Case at i goes for the value v when its When values are
// constants of v's type: the first instruction of the branch whose list
// holds v (or of When Default), else the instruction after the last When;
// -1 when a value is another node, or an index lies outside the unit
// (case_i decides then).
int case_branch(const CodeUnit* u, int i, const CaseValue& v) {
  const int count = u->ins.count;
  const NodeFn* fn = g_node_active->fn;
  const bool pool = v.text == nullptr ? u->ints.buf != nullptr && fn[ND_INT] == loadint
                                      : u->stu.buf != nullptr && fn[ND_STR] == loadstu &&
                                            fn[ND_STR16] == loadstu;
  int k = gtins(u, i)->next;
  for (int steps = 0; k >= 1 && k <= count && gtins(u, k)->opcode == ST_WHEN; ++steps) {
    if (steps > count) return -1;
    const InstrRec* when = gtins(u, k);
    bool hit = when->op1 == 0;  // When Default
    int nodes = 0;
    for (int node = when->op1; node != 0 && !hit; node = gtep(u, node)->next) {
      if (++nodes > u->exp.count || node < 1 || node > u->exp.count) return -1;
      const int eq = const_equal(u, gtep(u, node), v, pool);
      if (eq < 0) return -1;
      hit = eq != 0;
    }
    if (hit) return when->op2 >= 1 && when->op2 <= count ? when->op2 : -1;
    k = when->next;
  }
  return k >= 1 && k <= count ? k : -1;
}

}  // namespace

int case_held(const CodeUnit* u, int i) {
  CaseValue v{0, nullptr};
  if (flat_int_pass(u, i, &v.n) == 0) return 0;
  const int to = case_branch(u, i, v);
  return to > 0 ? to : 0;
}

int val_true(const TypedValue* v) {
  int z = val_zero(v);
  if (z < 0) return z;
  return z == 0 ? 1 : 0;
}

int cond_true(CodeUnit* u, int node) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  return val_true(&t.v);
}

namespace {

// The truth of condition `node` of instruction i: the flat way's when it
// takes it (reading Decimals held in working form through their slots),
// else the general way's on the stored bytes.
int cond_of(CodeUnit* u, int i, int node) {
  if (g_exec_short) {
    const int t = flat_cond(u, i, node);
    if (t >= 0) return t;
  }
  if ((g_sum_work & kSumDecimalBits) != 0) sum_work_flush();
  return cond_true(u, node);
}

}  // namespace

int if_held(const CodeUnit* u, int i) {
  // The walk of if_i; a chain that loops back on itself, and an index
  // outside the unit, are left to it.
  const int count = u->ins.count;
  int k = i;
  for (int steps = 0; steps <= count; ++steps) {
    const InstrRec* ins = gtins(u, k);
    if (ins->op1 != 0) {
      // (The text way's memos read no Decimal held in working form: only
      // with none held.)
      int t = flat_cond_pass(u, k);
      if (t < 0 && (g_sum_work & kSumDecimalBits) != 0) return 0;
      if (t < 0) t = text_cond_pass(u, k);
      if (t == 2) return 0;
      if (t != 0) return ins->op2 >= 1 && ins->op2 <= count ? ins->op2 : 0;
    } else if (k != i) {
      return ins->op2 >= 1 && ins->op2 <= count ? ins->op2 : 0;  // Else
    }
    k = ins->next;
    if (k < 1 || k > count) return 0;
    const int op = gtins(u, k)->opcode;
    if (op != ST_ELSIF && op != ST_ELSE) return k;
  }
  return 0;
}

int if_i(CodeUnit* u, int i) {
  int k = i;
  for (int steps = 0;; ++steps) {
    if (steps > gc_len(&u->ins)) return seterr(E_INVALID, "if_i");
    const InstrRec ins = *gtins(u, k);
    if (ins.op1 != 0) {
      // The flat way first; texts in working form stay only through a
      // condition that reads them through their slots (the loop lets an If
      // keep them); a comparison of Integers and text lengths is decided
      // from its memo.
      int t = g_exec_short ? flat_cond(u, k, ins.op1) : -1;
      if (t < 0) {
        if ((g_sum_work & kSumDecimalBits) != 0) sum_work_flush();
        t = g_exec_short ? text_cond(u, k, ins.op1) : 2;
        if (t == 2) t = cond_true(u, ins.op1);
        if (t < 0) return t;
      }
      if (t != 0) return ins.op2;
    } else if (k != i) {
      return ins.op2;  // Else
    }
    k = ins.next;
    if (!inside(u, k)) return k;
    int op = gtins(u, k)->opcode;
    if (op != ST_ELSIF && op != ST_ELSE) return k;
  }
}

int while_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int t = cond_of(u, i, ins.op1);
  if (t < 0) return t;
  return t != 0 ? ins.next : ins.op2;
}

int wend_i(CodeUnit* u, int i) { return gtins(u, i)->op3; }

int until_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int t = cond_of(u, i, ins.op1);
  if (t < 0) return t;
  return t != 0 ? ins.next : ins.op3;
}

int case_i(CodeUnit* u, int i) {
  EvalTemp value;
  const int op1 = gtins(u, i)->op1;
  if (!g_exec_short || flat_value(u, i, op1, &value.v) <= 0) {
    if ((g_sum_work & kSumDecimalBits) != 0) sum_work_flush();
    int r = calchk(&value.v, u, op1);
    if (r < 0) return r;
  }
  if (value.v.type == VT_INT || value.v.type == VT_LONGTEXT) {
    const WString* t = value.v.text;
    const CaseValue v{value.v.integer, value.v.type == VT_INT                 ? nullptr
                                       : t != nullptr && t->text != nullptr ? t->text
                                                                            : u""};
    const int to = case_branch(u, i, v);
    if (to > 0) return to;
  }
  int r = 0;
  int k = gtins(u, i)->next;
  for (int steps = 0; inside(u, k) && gtins(u, k)->opcode == ST_WHEN; ++steps) {
    if (steps > gc_len(&u->ins)) return seterr(E_INVALID, "case_i");
    const InstrRec when = *gtins(u, k);
    if (when.op1 == 0) return when.op2;
    r = any_equal(u, when.op1, value.v);
    if (r < 0) return r;
    if (r != 0) return when.op2;
    k = when.next;
  }
  return k;
}

}  // namespace tmr
