// operator_arith.cpp - the four arithmetic operators.
//
// The left operand is evaluated into the result, the right one into a
// temporary; the typed-value arithmetic (core/values/value_arith.h) combines them
// with the result as first operand and destination, and decides every type
// rule, promotion and error. A text joined with a text constant takes the
// constant from the unit's pool directly (join_constant).
#include "core/text/text.h"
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

// A text joined with a text constant: the constant is appended straight
// from the unit's string pool, without the temporary its load would make.
// False, with nothing done, when the right operand is not a constant that
// the active table loads with loadstu (or its offset is bad, or the join
// would pass the longest text): the general way then decides and reports.
bool join_constant(TypedValue* v, CodeUnit* u, int node, int* r) {
  if (v->type != VT_LONGTEXT || v->text == nullptr) return false;
  if (u->exp.buf == nullptr || node < 1 || node > u->exp.count) return false;
  const ExprNode* c = gtep(u, node);
  if (node_get(c->code) != loadstu) return false;
  if (u->stu.buf == nullptr || c->oper > u->stu.count) return false;
  const auto* src = static_cast<const char16_t*>(gc_item(&u->stu, c->oper));
  if (int64_t{v->text->len} + stulen(src) > kWstMax - 1) return false;
  *r = wst_cat(v->text, src);
  return true;
}

}  // namespace

int add_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  if (join_constant(v, u, n->second, &r)) return r;
  EvalTemp right;
  r = calcul(&right.v, u, n->second);
  if (r < 0) return r;
  return val_add(v, &right.v);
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
