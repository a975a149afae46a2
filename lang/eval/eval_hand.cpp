// eval_hand.cpp - values handed to the evaluator by a way that computed
// part of an expression before it had to leave the rest to the evaluator
// (`eval_hand_begin`, `eval_hand`, `eval_hand_end`).
//
// NOTES
// - The flat way (lang/exec assign_flat.cpp) calls a func inside an
//   expression itself; when it cannot finish after such a call, the
//   evaluator runs the whole expression again. A func must not run twice
//   and a variable read before the call must give the value it had then,
//   so the flat way hands the evaluator the func's result and the values
//   of the variables it read before its last call, each for its node, in
//   the order it met them: the order the evaluator meets the same nodes.
// - While values are handed, the active node table is a copy of the one
//   in use whose variable and func nodes go through `hand_node`: the next
//   value handed is taken for its own node, any other node is evaluated
//   as before. The table in use comes back as soon as the last value is
//   taken (so the func calls after it, and whatever they run, see the
//   table as it was) or at eval_hand_end. Nothing costs anything when no
//   value is handed.
#include "lang/eval/eval_hand.h"

#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

struct Handed {
  const CodeUnit* u;
  const ExprNode* node;
  TypedValue v;
};

Handed g_handed[kHandMax];
int g_handed_next = 0;
NodeTable* g_hand_saved = nullptr;
NodeTable g_hand_table;

void hand_restore() {
  if (g_hand_saved == nullptr) return;
  node_use(g_hand_saved);
  g_hand_saved = nullptr;
}

struct FuncType {
  const CodeUnit* u;
  const ExprNode* node;
  int type;
};
constexpr size_t kFuncTypes = 64;
FuncType g_func_types[kFuncTypes];

FuncType& func_type_slot(const CodeUnit* u, const ExprNode* n) {
  const uintptr_t h = (reinterpret_cast<uintptr_t>(n) >> 4) ^ (reinterpret_cast<uintptr_t>(u) >> 6);
  return g_func_types[h % kFuncTypes];
}

int hand_node(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  NodeTable* saved = g_hand_saved;
  if (g_handed_next < g_handed_count) {
    Handed& h = g_handed[g_handed_next];
    if (h.u == u && h.node == n) {
      tmp_free(v);
      *v = h.v;
      h.v = TypedValue{};
      if (++g_handed_next == g_handed_count) eval_hand_drop();
      return 0;
    }
  }
  return saved->fn[n->code](v, u, n);
}

}  // namespace

HandLog g_hand_logs[kHandLogs];
int g_hand_logs_used = 0;
int g_handed_count = 0;

void eval_hand_begin() {
  eval_hand_drop();
  g_hand_saved = g_node_active;
  g_hand_table = *g_node_active;
  g_hand_table.fn[ND_VAR] = hand_node;
  g_hand_table.fn[FN_FUNC] = hand_node;
  node_use(&g_hand_table);
}

bool eval_hand(const CodeUnit* u, const ExprNode* node, TypedValue* v) {
  if (g_hand_saved == nullptr || g_handed_count == kHandMax) return false;
  g_handed[g_handed_count++] = Handed{u, node, *v};
  *v = TypedValue{};
  return true;
}

int func_type(const CodeUnit* u, const ExprNode* n) {
  const FuncType& t = func_type_slot(u, n);
  return t.u == u && t.node == n ? t.type : 0;
}

void hand_over(HandLog* log, const ExprNode* at, TypedValue* last) {
  eval_hand_begin();
  for (int e = 0; e < log->n; ++e) {
    const HandValue& h = log->v[e];
    TypedValue v{};
    if (h.dec) {
      const DecWork w{static_cast<unsigned __int128>(h.hi) << 64 | h.lo, h.scale, h.sign};
      v.type = VT_DECIMAL;
      workdcb(&w, &v.decimal);
    } else {
      v.type = VT_INT;
      v.integer = h.scale;
    }
    eval_hand(log->u, h.node, &v);
  }
  if (last != nullptr && !eval_hand(log->u, at, last)) tmp_free(last);
  log->handed = true;
}

FuncWork g_func_work{};
FuncArgs g_func_args{};

bool func_arg_taken(const CodeUnit* u, TypedValue* v) {
  if (g_func_args.u != u || g_func_args.depth != g_eval_depth) return false;
  --g_func_args.n;
  val_setint(v, *g_func_args.v++);
  return true;
}

int hand_func(HandLog* log, const ExprNode* node, int depth, int want, DecWork* w) {
  return hand_func_in(log, node, depth, want, w);
}

int hand_value(HandLog* log, const CodeUnit* u, const ExprNode* node, int want, bool given, TypedValue* v,
               DecWork* w) {
  if (given) workdcb(w, &v->decimal);  // (handed below)
  if (v->type == want && want == VT_INT) {
    if (log != nullptr) hand_int(log, node, v->integer);
    return 1;
  }
  if (v->type == want && dcbwork(&v->decimal, w, kCheckExpMin, kCheckExpMax)) {
    if (log != nullptr) hand_dec(log, node, *w);
    return 1;
  }
  if (v->type != want) {
    // Another type than the last: that type, or both (VT_LONGTEXT).
    const int met = v->type == VT_INT || v->type == VT_DECIMAL ? int{v->type} : int{VT_LONGTEXT};
    const int was = func_type(u, node);
    func_type_slot(u, node) = FuncType{u, node, was == 0 || was == met ? met : int{VT_LONGTEXT}};
  }
  log != nullptr ? hand_over(log, node, v) : hand_alone(u, node, v);
  return 0;
}

void hand_alone(const CodeUnit* u, const ExprNode* node, TypedValue* v, const DecWork* w) {
  if (w != nullptr) {
    tmp_free(v);
    v->type = VT_DECIMAL;
    workdcb(w, &v->decimal);
  }
  eval_hand_begin();
  if (!eval_hand(u, node, v)) tmp_free(v);
}

void eval_hand_drop() {
  hand_restore();
  for (int k = g_handed_next; k < g_handed_count; ++k) tmp_free(&g_handed[k].v);
  g_handed_count = 0;
  g_handed_next = 0;
}

}  // namespace tmr
