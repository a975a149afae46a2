// operator_arith.cpp - the four arithmetic operators.
//
// The left operand is evaluated into the result, the right one into a
// temporary; the typed-value arithmetic (core/values/value_arith.h) combines them
// with the result as first operand and destination, and decides every type
// rule, promotion and error. A text joined with a text constant takes the
// constant from the unit's pool directly (join_constant).
//
// Decimal operands and results (an Integer with a Decimal too) pass between
// the operators in working form (lang/eval/eval_work.h): an operator whose
// operand is itself an operator takes that operand's working form, and
// only the outermost one makes the Decimal. Where the working form refuses
// (a result out of its exponents, a zero divisor, a Double operand) both
// operands are made Decimals again and the typed-value arithmetic decides,
// as it would have from the start.
#include <cstdint>

#include "core/text/text.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/eval/eval_work.h"
#include "lang/eval/operator.h"

namespace tmr {

namespace {

using ArithFn = int (*)(TypedValue* a, TypedValue* b);

constexpr ArithFn kArithFn[] = {val_add, val_sub, val_mul, val_div};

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

// The working form of an operand: its own (is_work 1) or an Integer's.
bool operand_work(int is_work, const DecWork* w, const TypedValue* v, DecWork* out) {
  if (is_work != 0) {
    *out = *w;
    return true;
  }
  if (v->type != VT_INT) return false;
  *out = intwork(v->integer);
  return true;
}

// a op b in working form (false, a unchanged, where the digit runs decide).
bool work_arith(DecWork* a, const DecWork* b, int arith) {
  switch (arith) {
    case 0: return workadd_any(a, b, 0, kCheckExpMin, kCheckExpMax);
    case 1: return workadd_any(a, b, 1, kCheckExpMin, kCheckExpMax);
    case 2: return workmul_any(a, b, kCheckExpMin, kCheckExpMax);
    default: return workdiv(a, b, kCheckExpMin, kCheckExpMax);
  }
}

// Two Integers a and b: a op b into a, true, while it lies within
// -2147483647..2147483647 (beyond, and for any other pair or a quotient,
// false: the typed-value arithmetic decides, an error for a sum, a
// Decimal difference or product). Apart from arith_work, whose frame
// every level of a nesting holds.
inline bool int_pair(TypedValue* a, const TypedValue* b, int arith) {
  if (a->type != VT_INT || b->type != VT_INT || arith > 2) return false;
  const int64_t x = int64_t{a->integer}, y = b->integer;
  const int64_t r = arith == 0 ? x + y : arith == 1 ? x - y : x * y;
  if (r < -INT32_MAX || r > INT32_MAX) return false;
  a->integer = static_cast<int32_t>(r);
  return true;
}

// An arithmetic operator as calcul gives it: a working-form result made
// the Decimal.
int arith_value(TypedValue* v, CodeUnit* u, const ExprNode* n, int arith) {
  DecWork w;
  int r = arith_work(&w, v, u, n, arith);
  if (r == 1) {
    work_value(&w, v);
    return 0;
  }
  return r;
}

}  // namespace

int arith_work(DecWork* w, TypedValue* v, CodeUnit* u, const ExprNode* n, int arith) {
  const int left = calwork(w, v, u, n->first);
  if (left < 0) return left;
  int r;
  if (arith == 0 && left == 0 && join_constant(v, u, n->second, &r)) return r < 0 ? r : 0;
  EvalTemp right;
  DecWork x;
  const int second = calwork(&x, &right.v, u, n->second);
  if (second < 0) return second;
  if ((left | second) == 0) {
    if (int_pair(v, &right.v, arith)) return 0;
  } else {
    // An Integer added or taken away: the working form's own sum with an
    // Integer (exact and in 64 bits when it can be).
    if (second == 0 && arith <= 1 && right.v.type == VT_INT) {
      if (workaddl_any(w, right.v.integer, arith, kCheckExpMin, kCheckExpMax)) return 1;
    } else if (left == 0 && arith == 0 && v->type == VT_INT && workaddl_short(&x)) {
      workaddl_in64(&x, v->integer, 0);
      *w = x;
      return 1;
    } else {
      DecWork a, b;
      if (operand_work(left, w, v, &a) && operand_work(second, &x, &right.v, &b) && work_arith(&a, &b, arith)) {
        *w = a;
        return 1;
      }
    }
    if (left != 0) work_value(w, v);
    if (second != 0) work_value(&x, &right.v);
  }
  r = kArithFn[arith](v, &right.v);
  return r < 0 ? r : 0;
}

int calwork(DecWork* w, TypedValue* v, CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr ||
      g_eval_depth >= kEvalDepthMax) [[unlikely]] {
    return calcul_bad();
  }
  const ExprNode* n = gtep(u, node);
  const NodeFn fn = node_get(n->code);
  int arith = -1;
  if (fn == add_op) arith = 0;
  else if (fn == sub_op) arith = 1;
  else if (fn == mul_op) arith = 2;
  else if (fn == div_op) arith = 3;
  int r;
  if (arith >= 0 || fn == neg_op) {
    ++g_eval_depth;
    r = arith >= 0 ? arith_work(w, v, u, n, arith) : neg_work(w, v, u, n);
    --g_eval_depth;
    if (r != 0) return r;
  } else {
    r = calcul(v, u, node);
    if (r < 0) return r;
  }
  return v->type == VT_DECIMAL && dcbwork(&v->decimal, w, kCheckExpMin, kCheckExpMax) ? 1 : 0;
}

int add_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return arith_value(v, u, n, 0); }

int sub_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return arith_value(v, u, n, 1); }

int mul_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return arith_value(v, u, n, 2); }

int div_op(TypedValue* v, CodeUnit* u, const ExprNode* n) { return arith_value(v, u, n, 3); }

}  // namespace tmr
