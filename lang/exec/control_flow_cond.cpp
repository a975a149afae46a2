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

}  // namespace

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
