// operator_unary.cpp - unary minus and logical not.
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"

namespace tmr {

int neg_op(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  return neg_val(v);
}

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
