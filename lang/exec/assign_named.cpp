// assign_named.cpp - Assign: the target variable is named at run time.
//
// The name (a text, or a date naming the variable by its eight-digit
// year-month-day text) is compiled as an expression in a compile context
// of its own (lang/parse/expr_parser.h), which must give a variable reference;
// the value is stored there as a plain assignment would. The context's
// zone is freed on every path.
#include <cstdio>

#include "core/values/date.h"
#include "core/mem/error.h"
#include "core/mem/zone.h"
#include "lang/exec/assign.h"
#include "lang/eval/eval.h"
#include "lang/parse/expr_parser.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_ref.h"

namespace tmr {

namespace {

// The target's name from the value of op1, prefixed with "@".
int target_text(CodeUnit* u, int node, char* out, int cap) {
  EvalTemp name;
  int t = calchk(&name.v, u, node);
  if (t < 0) return t;
  out[0] = '@';
  if (t == VT_LONGTEXT) {
    int r = restostr(out + 1, cap - 1, &name.v);
    return r < 0 ? r : 0;
  }
  if (t != VT_DATE) return seterr(E_TYPE, "Assign");
  char16_t ymd[kDateCompactLen + 1];
  int r = date_ymd8(name.v.date, ymd, kDateCompactLen + 1);
  if (r < 0) return seterr(-r, "Assign");
  int k = 0;
  for (; ymd[k] != 0 && k + 1 < cap - 1; ++k) out[1 + k] = static_cast<char>(ymd[k]);
  out[1 + k] = '\0';
  return 0;
}

// Compiles `text` in `ctx` and stores the value in the variable it names.
int store_named(CodeUnit* ctx, const char* text, TypedValue* value, int type) {
  int root = cmp_str(ctx, text);
  if (root < 0) return root;
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  int n = ev_vref(ctx, root, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  int r = res_vref(ctx, clarg, ref, &d, type);
  if (r < 0) return r;
  return st_var(d, idx, n, value);
}

}  // namespace

int assignv_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  char text[256];  // "@" and the name: 255 characters at most
  int r = target_text(u, ins.op1, text, sizeof text);
  if (r < 0) return r;
  EvalTemp value;
  int t = calchk(&value.v, u, ins.op2);
  if (t < 0) return t;
  CodeUnit ctx{};
  r = ini_cmp(&ctx, 0);
  if (r < 0) return r;
  r = store_named(&ctx, text, &value.v, t);
  if (tmg_index(ctx.zone) != 0) tmg_free(ctx.zone);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
