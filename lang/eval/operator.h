// operator.h - the evaluators of the language's operators.
//
// Each is a node-table evaluator (lang/eval/node_table.h): it evaluates its
// operands with `calcul` (the left one, or the only one, into the result
// value; the right one into a zeroed temporary whose text zone is freed on
// every path) and combines them. The arithmetic's type rules (which operand
// becomes which type, integer overflow into Decimal, dates and texts) are
// those of the typed-value arithmetic (core/values/value_arith.h); comparisons are
// those of `cmpval` (core/values/typed_value.h).
//
// Errors: an operand's error comes back unchanged (a left operand's at once,
// a right operand's after its temporary is freed); 10 (no name) for an
// operand of the wrong type; 13 out of range; 53 division by zero; 56 a date
// out of range; 50 "0^0" and a negative base with a fractional exponent; 53
// "0^-n"; 26 "dpow" for a type the power does not handle.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// ---- unary (operator_unary.cpp) ----

// 256: the operand, negated (`neg_val`).
int neg_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
// 257: the integer 1 when the operand is zero, else 0 (`val_zero`; error 10
// for a type other than integer, decimal, double).
int not_op(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- arithmetic (operator_arith.cpp) ----
// 258 to 261: val_add, val_sub, val_mul, val_div with the left operand as
// first operand and destination.
int add_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int sub_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int mul_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int div_op(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- logical (operator_logic.cpp); truth by `tobool` ----

// 264: 1 when the left operand is true (the right one is then not
// evaluated), else the truth of the right operand.
int or_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
// 266: 0 when the left operand is false (the right one is then not
// evaluated), else the truth of the right operand.
int and_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
// 265: both operands always evaluated; 1 when exactly one is true.
int xor_op(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- comparisons (operator_compare.cpp) ----
// 267 to 272: the integer 1 or 0 from cmpval's sign c: > c > 0, >= c >= 0,
// < c < 0, <= c <= 0, = c = 0, <> c != 0. Values that cannot be compared
// fail with error 10.
int gt_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int ge_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int lt_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int le_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int eq_op(TypedValue* v, CodeUnit* u, const ExprNode* n);
int ne_op(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- power (operator_power.cpp) ----

// 262 and 263: base (first argument) ^ exponent (second argument), both
// integer, decimal or double (else error 10).
// - Zero base: exponent 0 fails with 50 "0^0", a negative one with 53
//   "0^-n", otherwise the integer 0.
// - A negative base with a fractional exponent fails with error 50.
// - A whole exponent within 32 bits: square and multiply, in doubles for a
//   double base, in Decimals for an integer or decimal base. An integer
//   base gives an integer when the result is whole and fits 32 bits, else a
//   decimal (always a decimal for a negative exponent); a decimal base a
//   decimal; a double base a double. Overflow fails with error 13 for a
//   positive exponent and gives the integer 0 for a negative one.
// - A larger whole exponent: e^(ln|base| x exponent) as a double (error 13
//   above e^184.89995462, the integer 0 below e^-181.904222346); an integer
//   base of magnitude 1 gives the integer 1 or -1.
// - A fractional exponent: the whole part as above, times base^fraction, a
//   double.
int dpow(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
