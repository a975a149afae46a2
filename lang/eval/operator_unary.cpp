// operator_unary.cpp - unary minus and logical not.
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/eval/eval_work.h"
#include "lang/eval/operator.h"

namespace tmr {

// A result of 1 means calwork left the operand in the DecWork, so only w's sign is flipped. Other
// non-error results are negated in v by neg_val, and errors are passed through.
int neg_work(DecWork* w, TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const int r = calwork(w, v, u, n->first);
  if (r < 0) return r;
  if (r == 1) {
    if (w->mag != 0) w->sign = w->sign != 0 ? 0 : 1;  // zero stays positive
    return 1;
  }
  return neg_val(v);
}

// A work result is turned back into v with work_value, and 0 is returned.
int neg_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  DecWork w;
  const int r = neg_work(&w, v, u, n);
  if (r == 1) {
    work_value(&w, v);
    return 0;
  }
  return r;
}

// val_zero gives 1 for a zero operand, so NOT 0 becomes the integer 1, and its errors are returned
// unchanged.
int not_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  int zero = val_zero(v);
  if (zero < 0) return zero;
  v->type = VT_INT;
  v->integer = zero;
  return 0;
}

}  // namespace tmr
