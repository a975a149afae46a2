// operator_arith.cpp - the four arithmetic operators.
//
// The left operand is evaluated into the result, the right one into a
// temporary; the typed-value arithmetic (core/values/value_arith.h) combines them
// with the result as first operand and destination, and decides every type
// rule, promotion and error.
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"

namespace tmr {

namespace {

using ArithFn = int (*)(TypedValue* a, TypedValue* b);

int binary(TypedValue* v, CodeUnit* u, const ExprNode* n, ArithFn op) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  EvalTemp right;
  r = calcul(&right.v, u, n->second);
  if (r < 0) return r;
  return op(v, &right.v);
}

}  // namespace

int add_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return binary(v, u, n, val_add);
}

int sub_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return binary(v, u, n, val_sub);
}

int mul_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return binary(v, u, n, val_mul);
}

int div_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return binary(v, u, n, val_div);
}

}  // namespace tmr
