// builtin_frame.h - the frame every built-in function follows: reaching
// and converting its arguments, writing its result, naming its errors.
//
// A call of built-in number n is an ExprNode whose code is n (the
// function's keyword number, lang/parse/keyword_list.h); its evaluator has the
// evaluator signature of lang/eval/node_table.h. The call node's words:
//   vtype   0, except for `pat` (exclusive-or'ed with the match) and the
//           built-ins taking a class (lang/eval/node_table.h)
//   oper    the number of arguments the compiler wrote; the built-ins
//           whose forms differ by argument count read it (`bi_nargs`)
//   first   the node of the first argument; each argument's next word
//           names the following one, 0 ends the list
//
// The frame's rules:
// - The first argument is evaluated straight into the result value, the
//   others into temporaries (EvalTemp, lang/eval/eval.h) whose text zones are
//   freed on every path out of the built-in, error paths included.
// - A text result goes into the result value's own text object (made with
//   room for 255 characters when it has none: `bi_settext`).
// - Errors the built-in raises itself are named by its keyword
//   (`bi_err`); errors of calcul and of the conversions of
//   core/values/typed_value.h pass through unchanged.
// - An argument the call does not have (a unit not written by the
//   compiler, or a form that needs more arguments) is error 5 named by
//   the keyword.
// - An argument may add nodes to the unit (evalue, parse) and so move its
//   node pool: an evaluator copies its call node before it evaluates any
//   argument and passes the copy to the routines below.
//
// NOTES
// Argument lists come from compiled units, possibly read from a file or a
// channel: walking them is bounded by the unit's node count, so a list
// whose next words form a cycle ends instead of looping.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"

namespace tmr {

// ---- names and errors ----

// The keyword of the call's built-in ("sin"); "" for a code that is no
// function number.
const char* bi_name(const ExprNode* n);

// Records error `number` named by the call's keyword and returns it
// negated (seterr).
int bi_err(int number, const ExprNode* n);

// ---- arguments ----

// The number of arguments the compiler wrote (the operand word).
int bi_nargs(const ExprNode* n);

// The node number of argument `i` (1 = first) of the call, or 0 when the
// list is shorter (or a link leaves the unit's node pool, or the list is
// longer than the pool: a damaged unit).
int bi_arg(const CodeUnit* u, const ExprNode* n, int i);

// Evaluates argument `i` into `v` with calcul. Returns calcul's result
// (0 or its negative error), or error 5 named by the keyword when the call
// has no argument i (v untouched).
int bi_eval(TypedValue* v, CodeUnit* u, const ExprNode* n, int i);

// Evaluates argument `i` into a temporary and converts it to a 32-bit
// integer (exintg: a double or decimal truncated toward zero, a text
// parsed, a date its day number). *out is written only on success.
// Returns 0, error 5 as bi_eval, calcul's error, or the conversion's (50
// "exintg" when it does not fit, 26 for a type without integer form).
int bi_int(CodeUnit* u, const ExprNode* n, int i, int32_t* out);

// Evaluates the first argument into `v` and converts it to a double in
// place (integers and decimals convert; other types fail with error 10
// without a name). Returns 0 or a negative error.
int argdbl(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Evaluates the first argument into `v` and the second into a temporary;
// each must be a number (integer, decimal or double; another type fails
// with error 10 named by the keyword) and is converted to a 32-bit
// integer (error 50 "exintg" when it does not fit). On success v holds the
// first as an integer (VT_INT) and *second the second. Returns 0 or a
// negative error (*second untouched then).
int arg2int(TypedValue* v, CodeUnit* u, const ExprNode* n, int32_t* second);

// Evaluates argument `i` into `v` as a text: a text is taken as it is, a
// date becomes its compact text yyyymmdd ("00000000" for the empty date);
// another type fails with error 10 named by the keyword. Returns 0 or a
// negative error (error 5 as bi_eval; a memory error of the text object).
int bi_argtext(TypedValue* v, CodeUnit* u, const ExprNode* n, int i);

// The value v of the call's argument as a text, in place: a text stays
// (its text object made when missing), a date becomes its compact text;
// another type fails with error 10 named by the keyword. Returns 0 or a
// negative error.
int bi_astext(TypedValue* v, const ExprNode* n);

// ---- results ----

// The value setters are core/values/typed_value.h's val_set*.

// ---- the random generator (builtin_num_random.cpp) ----

// One 32-bit state per process. Each draw sets state = state x 214013 +
// 2531011 (modulo 2^32) and yields bits 16 to 30 of the new state.
constexpr int kRndMax = 32767;
constexpr uint32_t kRndTestSeed = 314;

// Sets the generator's state.
void rnd_seed(uint32_t seed);

// Evaluator set-up: seeds with kRndTestSeed in test mode (date_test()),
// else with the current time in seconds. Returns 0.
int ini_rnd();

// The next draw, 0 to kRndMax.
int rnd_draw();

}  // namespace tmr
