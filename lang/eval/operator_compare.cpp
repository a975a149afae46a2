// operator_compare.cpp - the six comparisons.
//
// Both operands are compared with `cmpval` (core/values/typed_value.h): numbers
// are promoted, doubles compare within a relative 1e-9, dates by day
// number, texts by UCS-2 character, binaries by length then bytes; other
// pairs fail with error 10. The result is the integer 1 or 0. Decimal
// operands (and an Integer against a Decimal) are compared in working form
// (lang/eval/eval_work.h), an operator's result as it comes.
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

int gt_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kGt); }
int ge_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kGe); }
int lt_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kLt); }
int le_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kLe); }
int eq_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kEq); }
int ne_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return compare(v, u, n, Test::kNe); }

}  // namespace tmr
