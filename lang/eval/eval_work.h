// eval_work.h - the Decimal operators' working form (operator_arith.cpp, operator_compare.cpp,
// operator_unary.cpp).
//
// The arithmetic operators and the comparisons hand Decimals to one
// another in their working form (core/values/decimal_work.h: the digits
// as one binary integer and the power of 100 of the last digit) instead
// of the digit runs: a tree such as a + b * 2 - 1 decodes each Decimal
// operand once and encodes the result once, when the outermost operator
// gives its value. Every working-form result is the very Decimal the
// digit-run operation gives (rounded at the 17th base-100 digit where it
// rounds); what the working form cannot give within the exponents of the
// range check (kCheckExpMin..kCheckExpMax) goes back to the digit runs
// with the same operands, which make the value or raise the error.
#pragma once

#include "core/values/decimal_work.h"
#include "lang/eval/eval.h"

namespace tmr {

// Evaluates node `node` for a Decimal operator: 1 when *w holds its value
// (a Decimal whose working form keeps the range check's exponents; v's
// contents are then undefined), 0 when v holds it (any other value), or
// the negative error calcul gives. The arithmetic operators and unary
// minus among its descendants pass their results on in *w.
int calwork(DecWork* w, TypedValue* v, CodeUnit* u, int node);

// The arithmetic operators' and unary minus's evaluation for calwork:
// the same results, a Decimal one in *w (1) when it keeps the working
// form, else in v (0); or the negative error. arith is 0 +, 1 -, 2 x, 3 /.
int arith_work(DecWork* w, TypedValue* v, CodeUnit* u, const ExprNode* n, int arith);
int neg_work(DecWork* w, TypedValue* v, CodeUnit* u, const ExprNode* n);

// The Decimal of w into v.
inline void work_value(const DecWork* w, TypedValue* v) {
  workdcb(w, &v->decimal);
  v->type = VT_DECIMAL;
}

}  // namespace tmr
