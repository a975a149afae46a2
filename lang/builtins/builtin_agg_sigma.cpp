// builtin_agg_sigma.cpp - sigma(from, to, expression [, variable]): the sum
// of an expression over a counter.
//
// With a variable, the variable is the counter (declared as a Decimal when
// unknown) and is left at the first value past `to`; without one, the
// system variable indcum counts from `from` to `to` and ends at to + 1.
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// result = result + the expression's value (the first round fixes the type).
int add_round(TypedValue* result, CodeUnit* u, int expr, bool first) {
  EvalTemp x;
  int r = calcul(&x.v, u, expr);
  if (r < 0) return r;
  if (first) {
    AggWork w{};
    result->type = 0;
    r = sum_init(result, &w);
    if (r < 0) return r;
  }
  AggWork w{};
  return sum_elem(&x.v, result, &w);
}

int set_int(TypedValue* v, int32_t i) {
  tmp_free(v);
  v->type = VT_INT;
  v->integer = i;
  return 0;
}

// The counter is the variable of node `var`.
int sigma_var(TypedValue* v, CodeUnit* u, const ExprNode& call, int var, TypedValue* from,
              TypedValue* to) {
  int expr = bi_arg(u, &call, 3);
  int16_t idx[kVarMaxDims];
  VarDesc* d;
  int nidx = ev_vdesc(u, var, VT_DECIMAL, &d, idx);
  if (nidx < 0) return nidx;
  int r = st_var(d, idx, nidx, from);
  EvalTemp c;
  if (r >= 0) r = ld_var(d, idx, nidx, &c.v);
  if (r < 0) return r;
  bool first = true;
  for (;;) {
    EvalTemp a, b;
    int cmp = 0;
    r = cpyval(&a.v, &c.v);
    if (r >= 0) r = cpyval(&b.v, to);
    if (r >= 0) r = cmpval(&a.v, &b.v, &cmp);
    if (r < 0) return r;
    if (cmp > 0) break;
    r = add_round(v, u, expr, first);
    if (r < 0) return r;
    first = false;
    TypedValue one{};
    one.type = VT_INT;
    one.integer = 1;
    r = val_add(&c.v, &one);
    if (r >= 0) r = st_var(d, idx, nidx, &c.v);
    if (r < 0) return r;
  }
  return first ? set_int(v, 0) : 0;
}

// The counter is indcum.
int sigma_indcum(TypedValue* v, CodeUnit* u, const ExprNode& call, TypedValue* from,
                 TypedValue* to) {
  int32_t lo, hi;
  int r = exintg(from, &lo);
  if (r >= 0) r = exintg(to, &hi);
  if (r < 0) return r;
  int expr = bi_arg(u, &call, 3);
  sv_indcum = lo;
  if (hi < lo) return set_int(v, 0);
  for (bool first = true;; first = false) {
    r = add_round(v, u, expr, first);
    if (r < 0) return r;
    if (sv_indcum == INT32_MAX) return bi_err(E_RANGE, &call);
    if (sv_indcum++ >= hi) return 0;
  }
}

}  // namespace

int sigma_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  EvalTemp from, to;
  int r = bi_eval(&from.v, u, &call, 1);
  if (r >= 0) r = bi_eval(&to.v, u, &call, 2);
  if (r < 0) return r;
  if (bi_arg(u, &call, 3) == 0) return bi_err(E_SYNTAX, &call);
  int var = bi_arg(u, &call, 4);
  if (var != 0) {
    const ExprNode* vn = gtep(u, var);
    if (vn->code != ND_VAR) return bi_err(E_TYPE, &call);
    return sigma_var(v, u, call, var, &from.v, &to.v);
  }
  return sigma_indcum(v, u, call, &from.v, &to.v);
}

}  // namespace tmr
