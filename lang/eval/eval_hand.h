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
// the whole expression to the evaluator); hand_give gives it back.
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
inline void hand_give() { --g_hand_logs_used; }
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

// The func node `node` of log->u called as calcul calls it at nesting
// `depth`: its value logged. 1 when it is of type `want` (VT_INT, or
// VT_DECIMAL within the working form: *w), 0 when it is not (handed then,
// with the log's values, and recorded for func_type), or the func's error.
// The values its caller made of its arguments, g_func_args, are for the
// call alone (the count ends them after it).
int hand_func(HandLog* log, const ExprNode* node, int depth, int want, DecWork* w);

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

// The type of the value func node n of u gave last (0: none met yet;
// VT_LONGTEXT stands for any type but Integer and Decimal, and for a node
// that gave both), kept in a table whose slots are replaced on collision.
int func_type(const CodeUnit* u, const ExprNode* n);

}  // namespace tmr
