// operator_logic.cpp - or, and, exclusive or.
//
// Truth is `tobool`: an integer, decimal or double, converted in place into
// the integer 1 or 0; any other type fails with error 10. Or and and do not
// evaluate their right operand when the left one decides; exclusive or
// evaluates both.
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"

namespace tmr {

namespace {

// Evaluates node `i` into v and converts it to 1 or 0. Returns 1 when the
// value is true, 0 when false, or a negative error.
int truth(TypedValue* v, CodeUnit* u, int i) {
  int r = calcul(v, u, i);
  if (r < 0) return r;
  r = tobool(v);
  if (r < 0) return r;
  return r == 0 ? 1 : 0;
}

}  // namespace

int or_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = truth(v, u, n->first);
  if (r != 0) return r < 0 ? r : 0;  // true: v holds 1
  r = truth(v, u, n->second);
  return r < 0 ? r : 0;
}

int and_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = truth(v, u, n->first);
  if (r <= 0) return r;  // false: v holds 0
  r = truth(v, u, n->second);
  return r < 0 ? r : 0;
}

int xor_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int left = truth(v, u, n->first);
  if (left < 0) return left;
  EvalTemp right;
  int r = truth(&right.v, u, n->second);
  if (r < 0) return r;
  v->type = VT_INT;
  v->integer = left != r ? 1 : 0;
  return 0;
}

}  // namespace tmr
