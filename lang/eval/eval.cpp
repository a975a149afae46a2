// eval.cpp - the evaluator's dispatch (`calcul`) and the range-checked
// entries that statements and built-ins use (`calchk`, `calint`,
// `calstr`).
//
// NOTES
// The nesting depth is counted across calls to stop a cyclic or over-deep
// tree of a unit read from outside.
#include <cmath>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"

namespace tmr {

int g_eval_depth = 0;

namespace {

constexpr double kDoubleLimit = 1e80;

}  // namespace

int calcul_bad() { return seterr(E_INVALID, "calcul"); }

int calchk(TypedValue* v, CodeUnit* u, int node) {
  int r = calcul(v, u, node);
  if (r < 0) return r;
  return val_range(v);
}

int val_range(TypedValue* v) {
  if (v->type == VT_DECIMAL && v->decimal.count != 0) {
    if (v->decimal.exponent > kCheckExpMax) return seterr(E_RANGE, "");
    if (v->decimal.exponent < kCheckExpMin) {
      v->type = VT_INT;
      v->integer = 0;
    }
  } else if (v->type == VT_DOUBLE) {
    if (!(std::fabs(v->real) < kDoubleLimit)) return seterr(E_RANGE, "");
  }
  return v->type;
}

int calint(CodeUnit* u, int node, int32_t* out) {
  *out = 0;
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  int32_t n = 0;
  r = exintg(&t.v, &n);
  if (r < 0) return r;
  *out = n;
  return 0;
}

int calstr(char* buf, int n, CodeUnit* u, int node) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "");
  if (n < 1) return 0;
  const char16_t* s = t.v.text != nullptr ? wst_buf(t.v.text) : nullptr;
  int i = 0;
  if (s != nullptr) {
    for (; i < n - 1 && s[i] != 0; ++i) buf[i] = static_cast<char>(s[i] & 0xff);
  }
  buf[i] = '\0';
  return 0;
}

}  // namespace tmr
