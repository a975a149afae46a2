// builtin_frame.cpp - argument access, conversions and results shared by
// every built-in function (lang/builtins/builtin_frame.h).
//
// NOTES
// Argument lists are walked through the unit's pool on every call (never
// through a pointer kept across an evaluation), and at most as many links
// as the pool has nodes are followed.
#include "lang/builtins/builtin_frame.h"

#include <cstdint>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/parse/parse.h"

namespace tmr {

const char* bi_name(const ExprNode* n) { return kw_name(KW_FUNCTION, n->code); }

int bi_err(int number, const ExprNode* n) { return seterr(number, bi_name(n)); }

int bi_nargs(const ExprNode* n) { return n->oper; }

int bi_arg(const CodeUnit* u, const ExprNode* n, int i) {
  if (u == nullptr || u->exp.buf == nullptr || i < 1) return 0;
  int node = n->first;
  for (int k = 1; k < i; ++k) {
    if (node < 1 || node > u->exp.count || k > u->exp.count) return 0;
    node = gtep(u, node)->next;
  }
  return node >= 1 && node <= u->exp.count ? node : 0;
}

int bi_eval(TypedValue* v, CodeUnit* u, const ExprNode* n, int i) {
  int node = bi_arg(u, n, i);
  if (node == 0) return bi_err(E_SYNTAX, n);
  return calcul(v, u, node);
}

int bi_int(CodeUnit* u, const ExprNode* n, int i, int32_t* out) {
  EvalTemp t;
  int r = bi_eval(&t.v, u, n, i);
  if (r < 0) return r;
  int32_t x = 0;
  r = exintg(&t.v, &x);
  if (r < 0) return r;
  *out = x;
  return 0;
}

int argdbl(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = bi_eval(v, u, n, 1);
  if (r < 0) return r;
  if (v->type != VT_INT && v->type != VT_DECIMAL && v->type != VT_DOUBLE) {
    return seterr(E_TYPE, "");
  }
  return todbl(v);
}

// A numeric value (integer, decimal, double) converted to an integer.
static int num_to_int(TypedValue* v, const ExprNode* n, int32_t* out) {
  if (v->type != VT_INT && v->type != VT_DECIMAL && v->type != VT_DOUBLE) {
    return bi_err(E_TYPE, n);
  }
  return exintg(v, out);
}

int arg2int(TypedValue* v, CodeUnit* u, const ExprNode* n, int32_t* second) {
  int r = bi_eval(v, u, n, 1);
  if (r < 0) return r;
  int32_t a = 0;
  r = num_to_int(v, n, &a);
  if (r < 0) return r;
  EvalTemp t;
  r = bi_eval(&t.v, u, n, 2);
  if (r < 0) return r;
  int32_t b = 0;
  r = num_to_int(&t.v, n, &b);
  if (r < 0) return r;
  val_setint(v, a);
  *second = b;
  return 0;
}

int bi_argtext(TypedValue* v, CodeUnit* u, const ExprNode* n, int i) {
  int r = bi_eval(v, u, n, i);
  if (r < 0) return r;
  return bi_astext(v, n);
}

int bi_astext(TypedValue* v, const ExprNode* n) {
  if (v->type == VT_DATE) {
    char16_t buf[kDateCompactLen + 1];
    int r = date_ymd8(v->date, buf, kDateCompactLen + 1);
    if (r < 0) return r;
    return val_settext(v, buf, r);
  }
  if (v->type != VT_LONGTEXT) return bi_err(E_TYPE, n);
  return val_text(v, kValTextRoom);
}

}  // namespace tmr
