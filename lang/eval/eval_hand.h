// eval_hand.h - values handed to the evaluator by a way that computed
// part of an expression itself (the flat way, lang/exec assign_flat.cpp):
// the funcs it called and the variables it read before them, so that the
// evaluator, running the whole expression again, calls no func twice and
// reads no variable after a call that changed it (eval_hand.cpp NOTES).
//
//   HandLog: what the way met, in order (each value and its node)
//   hand_func(log, node, depth, want, w)
//     the func node called as calcul would at `depth` -> logged, 1
//     of another type than `want` -> recorded (func_type), all handed, 0
//   hand_over(log, at, last): the log's values (then `last` for node
//     `at`) handed: the evaluator takes each for its own node
//   eval_hand_end(): what was not taken dropped, the node table back
#pragma once

#include <cstdint>

#include "core/values/decimal_work.h"
#include "lang/eval/eval.h"
#include "lang/parse/keyword_list.h"

namespace tmr {

// A value met: an Integer (`scale`) or a Decimal in working form (its
// magnitude in two halves).
struct HandValue {
  const ExprNode* node;
  bool dec;
  uint8_t sign;
  int32_t scale;
  uint64_t lo, hi;
};
constexpr int kHandLog = 8;
struct HandLog {
  const CodeUnit* u;
  int n;        // values met
  int calls;    // funcs called
  bool handed;  // handed already (hand_func's value of another type)
  HandValue v[kHandLog];
};

// The logs, one a nesting of the runs that call funcs (a recursion
// through a func holds one a level, off the machine stack): the next one
// for a run on u, or null when kHandLogs are in use (the run then leaves
// the whole expression to the evaluator); hand_give gives it back, what
// its run met handed first when that run could not finish (r 0), and
// returns r.
constexpr int kHandLogs = 64;
extern HandLog g_hand_logs[kHandLogs];
extern int g_hand_logs_used;
inline HandLog* hand_take(const CodeUnit* u) {
  if (g_hand_logs_used == kHandLogs) return nullptr;
  HandLog* log = &g_hand_logs[g_hand_logs_used++];
  log->u = u;
  log->n = 0;
  log->calls = 0;
  log->handed = false;
  return log;
}
inline int hand_give(HandLog* log, int r);
inline void hand_int(HandLog* log, const ExprNode* node, int32_t x) {
  HandValue& h = log->v[log->n++];  // (an Integer's magnitude words are never read)
  h.node = node;
  h.dec = false;
  h.scale = x;
}
inline void hand_dec(HandLog* log, const ExprNode* node, const DecWork& w) {
  const auto lo = static_cast<uint64_t>(w.mag), hi = static_cast<uint64_t>(w.mag >> 64);
  log->v[log->n++] = HandValue{node, true, w.sign, w.scale, lo, hi};
}

// Hands the evaluator the log's values, then `last` (null: none) for node
// `at`.
void hand_over(HandLog* log, const ExprNode* at, TypedValue* last);
inline int hand_give(HandLog* log, int r) {
  if (r == 0 && log->calls != 0 && !log->handed) hand_over(log, nullptr, nullptr);
  --g_hand_logs_used;
  return r;
}

// hand_func's value taken as the log would take it (log null: a func whose
// caller met nothing before it, so the value alone is handed): 1 when v,
// the value of func node `node` of u (`given`: a Decimal its callee's flat
// way left in working form in *w), is an Integer for `want` VT_INT, or a
// Decimal within the working form (*w) for VT_DECIMAL; else 0, its type
// recorded for func_type and v handed to the evaluator.
int hand_value(HandLog* log, const CodeUnit* u, const ExprNode* node, int want, bool given, TypedValue* v,
               DecWork* w);
// v, the value of func node `node` of u (w not null: the Decimal *w),
// handed alone to the evaluator.
void hand_alone(const CodeUnit* u, const ExprNode* node, TypedValue* v, const DecWork* w = nullptr);

// A Decimal value in working form: its reader names the value it asks
// for (`want`, null when none: hand_func a func's result, a For over a
// Decimal its bounds); the flat way's plan of a value (an End's, a
// node's) that makes that very value leaves its working form in `w` and
// sets `given` in place of making its Decimal.
struct FuncWork {
  const TypedValue* want;
  bool given;
  DecWork w;
};
extern FuncWork g_func_work;

// The func node `node` of u called as calcul calls it at nesting `depth`:
// 0 with its value in *v, 1 when its callee's flat way left it (a Decimal)
// in working form in *w, or the func's error. (In line: a func step's call
// made with no frame of its own, hand_func's or its caller's.)
[[gnu::always_inline]] inline int func_call(const CodeUnit* u, const ExprNode* node, int depth, TypedValue* v,
                                            DecWork* w) {
  const int base = g_eval_depth;
  g_eval_depth = base + depth;
  const TypedValue* const outer = g_func_work.want;
  g_func_work.want = v;
  g_func_work.given = false;
  const int r = g_node_active->fn[FN_FUNC](v, const_cast<CodeUnit*>(u), node);
  g_func_args.n = 0;  // (not all taken: a call that failed first)
  const bool given = g_func_work.given;
  g_func_work.want = outer;
  g_func_work.given = false;
  g_eval_depth = base;
  if (r < 0) return r;
  if (given) *w = g_func_work.w;
  return given ? 1 : 0;
}
// The func node `node` of log->u called as calcul calls it at nesting
// `depth`: its value logged. 1 when it is of type `want` (VT_INT, or
// VT_DECIMAL within the working form: *w), 0 when it is not (handed then,
// with the log's values, and recorded for func_type), or the func's error.
// The values its caller made of its arguments, g_func_args, are for the
// call alone (the count ends them after it). hand_func_in: the same in its
// caller's frame (the flat way's run of a plan with calls).
[[gnu::always_inline]] inline int hand_func_in(HandLog* log, const ExprNode* node, int depth, int want,
                                               DecWork* w) {
  EvalTemp v;
  const int r = func_call(log->u, node, depth, &v.v, w);
  ++log->calls;
  if (r < 0) return r;
  if (r == 1 ? want == VT_DECIMAL : v.v.type == VT_INT && want == VT_INT) {
    r == 1 ? hand_dec(log, node, *w) : hand_int(log, node, v.v.integer);
    return 1;
  }
  return hand_value(log, log->u, node, want, r == 1, &v.v, w);
}
int hand_func(HandLog* log, const ExprNode* node, int depth, int want, DecWork* w);

// func_call's value taken as a func step of type `want` alone takes it
// (nothing met before it): 1, an Integer in v or a Decimal in *w; 0 when
// handed alone (hand_value); or the func's error.
[[gnu::always_inline]] inline int func_value(const CodeUnit* u, const ExprNode* node, int depth, int want,
                                             TypedValue* v, DecWork* w) {
  const int r = func_call(u, node, depth, v, w);
  if (r < 0) return r;
  if (r == 1 ? want == VT_DECIMAL : v->type == VT_INT && want == VT_INT) return 1;
  return hand_value(nullptr, u, node, want, r == 1, v, w);
}

// The type of the value func node n of u gave last (0: none met yet;
// VT_LONGTEXT stands for any type but Integer and Decimal, and for a node
// that gave both), kept in a table whose slots are replaced on collision.
int func_type(const CodeUnit* u, const ExprNode* n);

}  // namespace tmr
