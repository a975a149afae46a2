// subprog_builtin.cpp - the built-ins that name running processes: trtcou
// (the unit evaluating it) and tmrpno (a unit of the running stack), and
// that stack's readers (the stack is the execution loop's, fed by its
// unit-switch hook).
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/calls/subprog.h"

namespace tmr {

int st_unit_depth() { return g_unit_stack.depth; }

CodeUnit* st_unit_at(int i) {
  return i >= 1 && i <= g_unit_stack.depth ? g_unit_stack.at[i - 1] : nullptr;
}

int trtcou_f(TypedValue* v, CodeUnit* u, const ExprNode*) {
  return val_settext8(v, u != nullptr ? u->name : "");
}

int tmrpno_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int32_t k = 0;
  int r = calint(u, n->first, &k);
  if (r < 0) return r;
  int depth = st_unit_depth();
  const CodeUnit* at = k >= 0 && k < depth ? st_unit_at(depth - k) : nullptr;
  return val_settext8(v, at != nullptr ? at->name : "");
}

}  // namespace tmr
