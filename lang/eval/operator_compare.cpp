// operator_compare.cpp - the six comparisons.
//
// Both operands are compared with `cmpval` (core/values/typed_value.h): numbers
// are promoted, doubles compare within a relative 1e-9, dates by day
// number, texts by UCS-2 character, binaries by length then bytes; other
// pairs fail with error 10. The result is the integer 1 or 0.
#include "lang/eval/eval.h"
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

int compare(TypedValue* v, CodeUnit* u, const ExprNode* n, Test t) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  EvalTemp right;
  r = calcul(&right.v, u, n->second);
  if (r < 0) return r;
  int c = 0;
  r = cmpval(v, &right.v, &c);
  if (r < 0) return r;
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
