// subprog_builtin.cpp - the built-ins that name running processes: trtcou
// (the unit evaluating it) and tmrpno (a unit of the running stack).
#include "core/text/wstring.h"
#include "lang/eval/eval.h"
#include "lang/session/startup.h"
#include "lang/calls/subprog.h"

namespace tmr {

namespace {

// Sets v to the 8-bit text `s` as a long text.
int set_text(TypedValue* v, const char* s) {
  int r = val_text(v, kValTextRoom);
  if (r < 0) return r;
  r = wst_seta(v->text, s, 0);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

}  // namespace

int trtcou_f(TypedValue* v, CodeUnit* u, const ExprNode*) {
  return set_text(v, u != nullptr ? u->name : "");
}

int tmrpno_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int32_t k = 0;
  int r = calint(u, n->first, &k);
  if (r < 0) return r;
  int depth = st_unit_depth();
  const CodeUnit* at = k >= 0 && k < depth ? st_unit_at(depth - k) : nullptr;
  return set_text(v, at != nullptr ? at->name : "");
}

}  // namespace tmr
