// assign_named.cpp - Assign: the target variable is named at run time
// (its form: assign.h). The name is compiled as an expression in a compile
// context of its own (lang/parse/expr_parser.h), which must give a variable
// reference; the value is stored there as a plain assignment would. The
// context's zone is freed on every path.
//
// NOTES
// - The name may come from outside the process (a file, the client): it
//   must be a variable reference (error 10 otherwise) and its indexes may
//   hold constants, variables and operators only, never a built-in call,
//   so that naming a variable never runs anything.
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/exec/assign.h"
#include "lang/exec/sys_stmt.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

bool plain_tree(const CodeUnit* u, int node, bool list, int* budget, bool ints) {
  for (; node != 0; node = list ? gtep(u, node)->next : 0) {
    if (node < 0 || node > gc_len(&u->exp) || --*budget < 0) return false;
    const ExprNode n = *gtep(u, node);
    const VarDesc* d = ints && (n.code == ND_VAR || n.code == ND_SYSVAR) ? vref_hit(u, n.oper) : nullptr;
    switch (n.code) {
      case ND_NONE:
      case ND_INT:
      case ND_DCB:
      case ND_STR:
      case ND_DATE:
      case ND_STR16:
        break;
      case FN_MOD:
        if (!ints || !plain_tree(u, n.first, true, budget, ints)) return false;
        break;
      case ND_VAR:
      case ND_SYSVAR:
        if ((ints && (d == nullptr || d->type == VT_DECIMAL || d->acc != nullptr)) ||
            !plain_tree(u, n.first, true, budget, ints) || !plain_tree(u, n.second, true, budget, ints)) {
          return false;
        }
        break;
      case ND_SUBEXP:
        if (!plain_tree(u, n.oper, false, budget, ints)) return false;
        break;
      default:
        if (n.code < ND_NEG || n.code > ND_NE) return false;
        if (!plain_tree(u, n.first, false, budget, ints) || !plain_tree(u, n.second, false, budget, ints)) {
          return false;
        }
    }
  }
  return true;
}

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
  stutoa(out + 1, ymd, cap - 1);
  return 0;
}

// Compiles `text` in `ctx` and stores the value in the variable it names.
int store_named(CodeUnit* ctx, const char* text, TypedValue* value, int type) {
  int root = cmp_str(ctx, text);
  if (root < 0) return root;
  int budget = gc_len(&ctx->exp);
  if (!is_ref(ctx, root) || !plain_tree(ctx, root, false, &budget, false)) return seterr(E_TYPE, "Assign");
  int16_t idx[kVarMaxDims] = {};
  VarDesc* d = nullptr;
  int n = ev_vdesc(ctx, root, type, &d, idx);
  return n < 0 ? n : st_var(d, idx, n, value);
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
