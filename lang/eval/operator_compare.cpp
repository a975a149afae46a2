// operator_compare.cpp - the six comparisons.
//
// Both operands are compared with `cmpval` (core/values/typed_value.h): numbers
// are promoted, doubles compare within a relative 1e-9, dates by day
// number, texts by UCS-2 character, binaries by length then bytes; other
// pairs fail with error 10. The result is the integer 1 or 0. Decimal
// operands (and an Integer against a Decimal) are compared in working form
// (lang/eval/eval_work.h), an operator's result as it comes.
#include "core/values/decimal_small.h"
#include "lang/eval/eval.h"
#include "lang/eval/eval_work.h"
#include "lang/eval/operator.h"

namespace tmr {

namespace {

enum class Test { kGt, kGe, kLt, kLe, kEq, kNe };

bool holds(Test t, int c) {
  switch (t) {
    case Test::kGt: return c > 0;
    case Test::kGe: return c >= 0;
    case Test::kLt: return c < 0;
    case Test::kLe: return c <= 0;
    case Test::kEq: return c == 0;
    case Test::kNe: return c != 0;
  }
  return false;
}

// The working form of a compared operand: its own or an Integer's.
bool compared_work(int is_work, DecWork* w, const TypedValue* v) {
  if (is_work != 0) return true;
  if (v->type != VT_INT) return false;
  *w = intwork(v->integer);
  return true;
}

// The order of two magnitudes below 100^16 at their scales.
int work_magcmp(const DecWork* a, const DecWork* b) {
  DecMag am = a->mag, bm = b->mag;
  if (a->scale > b->scale) {
    const int k = a->scale - b->scale;
    if (k >= kDecDigits || am >= kDecPow100Wide.p[kDecDigits - k]) return 1;  // am x 100^k >= 100^16 > bm
    am *= kDecPow100Wide.p[k];
  } else if (b->scale > a->scale) {
    const int k = b->scale - a->scale;
    if (k >= kDecDigits || bm >= kDecPow100Wide.p[kDecDigits - k]) return -1;
    bm *= kDecPow100Wide.p[k];
  }
  return am < bm ? -1 : am > bm ? 1 : 0;
}

int compare(TypedValue* v, CodeUnit* u, const ExprNode* n, Test t) {
  DecWork a, b;
  const int left = calwork(&a, v, u, n->first);
  if (left < 0) return left;
  EvalTemp right;
  const int second = calwork(&b, &right.v, u, n->second);
  if (second < 0) return second;
  int c = 0;
  if ((left | second) != 0 && compared_work(left, &a, v) && compared_work(second, &b, &right.v)) {
    c = workcmp(&a, &b);
  } else {
    if (left != 0) work_value(&a, v);
    if (second != 0) work_value(&b, &right.v);
    const int r = cmpval(v, &right.v, &c);
    if (r < 0) return r;
  }
  v->type = VT_INT;
  v->integer = holds(t, c) ? 1 : 0;
  return 0;
}

}  // namespace

int workcmp(const DecWork* a, const DecWork* b) {
  const int sa = a->mag == 0 ? 0 : a->sign != 0 ? 1 : -1;
  const int sb = b->mag == 0 ? 0 : b->sign != 0 ? 1 : -1;
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  const int m = work_magcmp(a, b);
  return sa > 0 ? m : -m;
}

int gt_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kGt); }
int ge_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kGe); }
int lt_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kLt); }
int le_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kLe); }
int eq_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kEq); }
int ne_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kNe); }

}  // namespace tmr
