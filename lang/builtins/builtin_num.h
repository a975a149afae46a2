// builtin_num.h - the numeric built-in functions: constants and random
// numbers, the elementary functions in the language's angle unit, integer
// parts and rounding, remainders, factorials, permutations and
// combinations.
//
// Each is an evaluator of the node table (node_table_list.h) and
// follows the frame of lang/builtins/builtin_frame.h: arguments through calcul,
// errors named by the built-in's keyword unless said otherwise.
//
// Angle unit: the system variable `tmrmda` (0 degrees, 1 radians, 2
// grads) gives the factor by which sin, cos and tan multiply their
// argument and asin, acos, atan and atan2 divide their result.
//
// Limits: a double result stays below 1e80 in magnitude (error 13).
//
// Errors: 10 an argument of a type the built-in does not take; 11 (no
// name) sqr of a negative number; 12 asin, acos outside -1..1; 13 out of
// range (sh, ch, th, exp, ash, ach, fac); 14 log, ln of a negative number;
// 15 ach, ath outside their domain; 50 sin, cos, tan of a magnitude above
// 1e9, atan2(0, 0), fac, anp, cnp arguments outside their range; 52 log,
// ln of 0; 53 a division by zero inside arr; 26 named by the shared
// routine ("sin_f", "asin_f", "sh_f", "ash_f", "log_f", "roundf") for a
// node code it does not serve.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// Storage of `tmrmda` (0, 1 or 2); its accessor is the start-up's.
extern uint8_t sv_tmrmda;

// The factor of the angle unit of `tmrmda`: pi / 180, 1.0 or pi / 200.
double angle_factor();

// pi: the Decimal 3.1415926535897932384626433832795.
int pi_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// rnd(x): the double draw x x / 32767 (0 to x, both included).
int rnd_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// sqr(x): the square root; error 11 (no name) below 0.
int sqr_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// sin, cos, tan (codes 11, 12, 13) of x times the angle factor; error 50
// for a magnitude above 1e9.
int sin_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// asin, acos (14, 15) divided by the angle factor; error 12 outside -1..1.
int asin_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// atan(x) divided by the angle factor.
int atan_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// atan2(y, x): the angle of the point (x, y) divided by the angle factor;
// error 50 when both are 0.
int atan2_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// sh, ch, th (17, 18, 19): hyperbolic functions; error 13 for a magnitude
// above 184.89995462 or a result of 1e80 or more.
int sh_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ash, ach (20, 21): inverse hyperbolic sine and cosine; error 13 for a
// magnitude above 1e40, ach error 15 for a magnitude below 1 (ach(-x) =
// ach(x)).
int ash_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ath(x): inverse hyperbolic tangent; error 15 for a magnitude of 1 or
// more.
int ath_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// log, ln (25, 26): base-10 and natural logarithms; error 14 below 0, 52
// at 0.
int log_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// exp(x): error 13 above ln(1e80) (the result would be 1e80 or more);
// below -181.904222346 (a result under 1e-79) the double 0.
int exp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// fix(x): the integer part toward zero; int(x): toward minus infinity.
// Integers stay; a double or decimal whose part lies strictly within
// -2147483647..2147483647 becomes an integer, otherwise it keeps its type.
int fix_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int int_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// sgn(x): the integer -1, 0 or 1 (a double below 1e-10 in magnitude is 0).
int sgn_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// abs(x): the magnitude in the same type; the integer -2147483648 gives
// the Decimal 2147483648.
int abs_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ar2(x): rounded to two decimal places; a Decimal half away from zero, a
// double half toward plus infinity, an integer unchanged.
int ar2_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// mod(a, b): the remainder with the sign of a; a zero divisor (integer,
// double or Decimal) leaves a unchanged.
int mod_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// What mod gives for two Integers (the short ways of statements use it).
inline int32_t mod_int(int32_t a, int32_t b) {
  if (b == 0) return a;
  if (b == -1) return 0;  // also -2147483648 by -1, which overflows a / b
  return a % b;
}

// arr(x, s): x rounded half away from zero to a multiple of |s|; s = 0 or a
// quotient x / s of 10^30 or more leaves x unchanged.
int roundf(TypedValue* v, CodeUnit* u, const ExprNode* n);

// fac(n): n! as an integer up to 12!, as a Decimal from 13! to 58!; error
// 50 for a negative or fractional n, 13 from 59 on.
int fac_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// anp(n, k), cnp(n, k): permutations n (n - 1) ... (n - k + 1) and the
// binomial coefficient, integers while they fit, else Decimals; error 50
// when n or k is negative or k exceeds n.
int anp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int cnp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
