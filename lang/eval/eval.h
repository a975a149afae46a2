// eval.h - the expression evaluator: dispatch, range-checked entries,
// operand loads and the helpers every evaluator shares.
//
// `calcul` computes one node of a compiled unit into a TypedValue through
// the active node table (lang/eval/node_table.h); operator and built-in
// evaluators reach their children through `calcul` again. Statements and
// built-ins that store or pass a computed value use `calchk`, which adds the
// range check of the language's numbers.
//
// Values: the caller gives the result value; an evaluator writes its result
// there and may leave the value's text object allocated (the caller owns
// it). A temporary value starts zeroed and, after use, its text object is
// released (`tmp_free`, or an EvalTemp that does it on every path).
// Booleans are the integers 1 (true) and 0 (false).
//
// Failures: every routine returns 0 (or the value asked for) or a negative
// error number recorded with seterr; the first failing node's error comes
// back unchanged through every `calcul` above it. Nothing stays allocated
// on a failure path except in the caller's own result value.
//
// NOTES
// A unit read from a file or a channel may hold nodes whose arguments form
// a cycle or a chain deeper than the stack allows; `calcul` refuses to nest
// deeper than kEvalDepthMax (error 26 "calcul") instead of overflowing the
// stack.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/eval/node_table.h"

namespace tmr {

// Deepest nesting of calcul calls.
constexpr int kEvalDepthMax = 4096;

// ---- dispatch and entry points (eval.cpp, eval_entry.cpp) ----

// Evaluates node `node` of unit `u` into `v` through the active table.
// Returns 0 or the evaluator's negative error; error 26 "calcul" when node
// is below 1 or above the unit's node count, or the nesting passes
// kEvalDepthMax. Inline (below): every node of every expression passes here.
int calcul(TypedValue* v, CodeUnit* u, int node);

// The nesting depth of calcul, counted inline.
extern int g_eval_depth;

// calcul's refusal of a node or a nesting: records error 26 "calcul" and
// returns it.
int calcul_bad();

inline int calcul(TypedValue* v, CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr ||
      g_eval_depth >= kEvalDepthMax) [[unlikely]] {
    return calcul_bad();
  }
  const ExprNode* n = gtep(u, node);
  NodeFn fn = n->code < kNodeCodes ? g_node_active->fn[n->code] : nullptr;
  if (fn == nullptr) [[unlikely]] fn = bad_node;
  ++g_eval_depth;
  int r = fn(v, u, n);
  --g_eval_depth;
  return r;
}

// Base-100 exponents beyond which calchk rejects or drops a decimal.
constexpr int kCheckExpMax = 40;
constexpr int kCheckExpMin = -40;

// calcul, then the range check: a decimal of magnitude 1e80 or more
// (base-100 exponent above kCheckExpMax) or a double of magnitude 1e80 or
// more (or not a number) fails with error 13; a decimal whose exponent is
// below kCheckExpMin becomes the integer 0. Returns the value's type code
// (> 0, or 0 for an empty value) or a negative error.
int calchk(TypedValue* v, CodeUnit* u, int node);

// calchk's range check of a value just computed (error 13, no name; a
// decimal below the range becomes the integer 0), for a caller that
// evaluated the node itself. Returns the value's type code or the error.
int val_range(TypedValue* v);

// calchk into a temporary, then `exintg` into *out. *out is 0 before the
// conversion and keeps 0 on failure. Returns 0, calchk's error, or 50
// "exintg" when the value does not fit 32 bits (10 or 26 for a type
// without integer form).
int calint(CodeUnit* u, int node, int32_t* out);

// calchk into a temporary; the result must be a text (error 10, no name).
// Copies its low bytes into `buf`: at most n - 1 characters, terminated
// (n < 1 writes nothing). Returns 0 or a negative error.
int calstr(char* buf, int n, CodeUnit* u, int node);

// ---- values handed to the evaluator (eval_hand.cpp) ----

// A way that computed part of an expression (a func called, variables
// read before it) and leaves the rest to the evaluator hands it those
// values: eval_hand_begin, then eval_hand for each, in the order the
// evaluator meets their nodes; the evaluator takes each for its own node
// (a variable or a func node) instead of evaluating it. eval_hand: false
// when no more can be handed (kHandMax) or none is begun. eval_hand_end
// drops whatever was not taken and puts the node table back; the caller
// calls it when its evaluation is over (the table comes back by itself
// when the last value is taken).
constexpr int kHandMax = 32;
void eval_hand_begin();
bool eval_hand(const CodeUnit* u, const ExprNode* node, TypedValue* v);
extern int g_handed_count;  // values handed (0: the node table is the one in use)
void eval_hand_drop();      // eval_hand_end's out-of-line part
inline void eval_hand_end() {
  if (g_handed_count != 0) eval_hand_drop();
}

// The Integer values of a func's arguments that its caller's flat way made
// before the call (hand_func, eval_hand.h): those of the arguments whose
// filling of the call's records (lang/calls) asks the flat way for them,
// each value that is no variable (passed by reference) nor a constant (the
// evaluator's own load): func_arg_made. The filling takes them in order
// (func_arg_take), as it meets them, in place of the flat way's runs.
// They name the unit and the evaluation's depth of that call (its callee's
// statements run at that depth too: the count ends them).
struct FuncArgs {
  const CodeUnit* u;
  int depth;  // g_eval_depth at the call
  int n;      // the values left
  const int32_t* v;
};
extern FuncArgs g_func_args;
inline bool func_arg_made(int code) {
  return code != ND_VAR && code != ND_SYSVAR && code != ND_INT && code != ND_DCB && code != ND_STR;
}
// (Out of line but its first test: the fillings of Calls' records pass here.)
bool func_arg_taken(const CodeUnit* u, TypedValue* v);
inline bool func_arg_take(const CodeUnit* u, TypedValue* v) { return g_func_args.n != 0 && func_arg_taken(u, v); }

// ---- value helpers (eval_value.cpp) ----

// Negates an integer, decimal or double in place (the integer -2147483648
// becomes the decimal 2147483648). Returns 0, or error 10 (no name) for any
// other type.
int neg_val(TypedValue* v);

// Truth conversion in place: an integer, decimal or double becomes the
// integer 1 when it is not zero, 0 when it is. Returns 1 when the value was
// false (zero), 0 when true, or error 10 (no name) for any other type
// (value unchanged).
int tobool(TypedValue* v);

// Releases the value's text object, when it has one (wst_give: its zone is
// freed or kept for a next text), and clears the pointer; nothing else.
// Inline: only a value with a text calls the out-of-line part.
void tmp_free_text(TypedValue* v);  // the out-of-line part: text not null
inline void tmp_free(TypedValue* v) {
  if (v->text != nullptr) tmp_free_text(v);
}

// A temporary value: zeroed at construction, its text released (tmp_free)
// when it goes out of scope.
struct EvalTemp {
  TypedValue v{};
  EvalTemp() = default;
  EvalTemp(const EvalTemp&) = delete;
  EvalTemp& operator=(const EvalTemp&) = delete;
  ~EvalTemp() { tmp_free(&v); }
};

// Makes sure the value has a text object (created with room for `room`
// characters when missing). Returns 0, or the pending memory error negated
// when it cannot be created (value unchanged).
int val_text(TypedValue* v, int room);

// ---- operand loads (eval_load.cpp) ----
// Evaluators of the operand nodes; the operand word indexes a pool of the
// unit (elements from 1, texts by offset).

// 302: integer constant. Error 26 "loadint" for element 0 or above the
// integer pool's count.
int loadint(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Whether node `node` of u is an Integer constant that the active table
// loads with loadint: its value (what calint gives it) into *out, with
// nothing evaluated.
inline bool int_const(const CodeUnit* u, int node, int32_t* out) {
  if (node < 1 || node > u->exp.count || u->exp.buf == nullptr) return false;
  const ExprNode* e = gtep(u, node);
  if (e->code != ND_INT || g_node_active->fn[ND_INT] != loadint || u->ints.buf == nullptr ||
      e->oper < 1 || e->oper > u->ints.count)
    return false;
  *out = gtint(u, e->oper);
  return true;
}

// 307: date constant from the integer pool. Error 26 "loaddte" as loadint.
int loaddte(TypedValue* v, CodeUnit* u, const ExprNode* n);

// 303: decimal constant. Error 26 "loaddcb" for element 0 or above the
// decimal pool's count.
int loaddcb(TypedValue* v, CodeUnit* u, const ExprNode* n);

// 306 and 378: the UCS-2 text at the operand's offset in the string pool
// becomes the value's text (type 381; text object made with room for 255
// characters when missing). Error 26 "loadstu" for an offset above the
// pool's count or a pool without buffer; the pending memory error.
int loadstu(TypedValue* v, CodeUnit* u, const ExprNode* n);

// 313: the 8-bit identifier at the operand's offset in the identifier pool,
// widened, becomes the value's text (type 381; room for 256 characters when
// made). Error 26 "liden" for an offset above the pool's byte count or a
// pool without buffer; the pending memory error.
int liden(TypedValue* v, CodeUnit* u, const ExprNode* n);

// 312: calcul of the node named by the operand word.
int loadexp(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr

// The rest of the room's public interface.
#include "lang/eval/node_table.h"
