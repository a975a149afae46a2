// assign_decl.cpp - declarations (their forms and scopes: assign.h; a
// variable of the same shape is only cleared: README.md). One of another
// shape is deleted and declared again. With the check-only form nothing is
// declared: each variable must exist with the statement's type.
#include "core/mem/mem.h"
#include "lang/exec/assign.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/exec_table.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kScopeGlobal = 75;
constexpr int kScopeLocal = 76;
constexpr int kMaxSize = 65535;
constexpr int kMaxLength = 255;
constexpr int kTextLength = 30;

struct Shape {
  int32_t sizes[kVarMaxDims] = {};
  int16_t lowers[kVarMaxDims] = {};
  int ndims = 0;
  int sizecode = 0;
};

// Sizes and lower bounds from the indexes and the bound chain beside them.
int dimensions(CodeUnit* u, int node, int clarg, int ref, const int16_t* idx, int n, Shape* s) {
  int b = gtep(u, node)->second;
  for (int k = 0; k < n; ++k) {
    if (b > gc_len(&u->exp)) return seterr(E_INVALID, "decla_i");
    const bool ranged = b != 0 && gtep(u, b)->code != 0;
    int32_t upper = 0;
    if (const int r = ranged ? calint(u, b, &upper) : 0; r < 0) return r;
    const int64_t size = ranged ? int64_t{upper} - idx[k] + 1 : idx[k];
    if (size > kMaxSize) return err_vref(u, clarg, ref, E_BOUNDS);
    if (size < 1) return err_vref(u, clarg, ref, E_INDEX);
    s->sizes[k] = static_cast<int32_t>(size);
    s->lowers[k] = ranged ? idx[k] : int16_t{0};
    if (b != 0) b = gtep(u, b)->next;
  }
  s->ndims = n;
  return 0;
}

int scope_class(int scope) {
  if (scope == kScopeGlobal) return cur_dft(kKindV);
  if (scope == kScopeLocal) return cur_dft(kKindL);
  return dcl_class();
}

// True when d has the declared shape: one dimension, same type, length,
// size and lower bound.
bool same_shape(const VarDesc* d, int type, const Shape& s) {
  int32_t size = s.ndims == 0 ? 1 : s.sizes[0];
  int16_t lower = s.ndims == 0 ? 0 : s.lowers[0];
  return d->ndims == 1 && s.ndims <= 1 && d->type == type && d->sizecode == s.sizecode &&
         d->dim == size && d->lower == lower;
}

// A plain name (no class or index, a length of no evaluation) resolved in
// the current generation to a variable of the scope's class with the
// declared shape (each call's Local of a class L kept with its locals):
// cleared, as the general way would clear it; not resolved, declared as
// the general way would declare it from what its class's last call took
// out at its end (lang/vars lcl_redo). 1 done, 0 the general way.
int declare_again(CodeUnit* u, int node, int type, int scope) {
  const ExprNode* e = gtep(u, node);
  if (e->code != ND_VAR || e->first != 0 || e->second != 0) return 0;
  VarDesc* d = vref_hit(u, e->oper);
  Shape s;
  s.sizecode = plain_sizecode(u, node, type);
  const int cls = scope_class(scope);
  if (d == nullptr) return cls > 0 && s.sizecode >= 0 ? lcl_redo(cls, u, e->oper, type, s.sizecode) : 0;
  if (gtcid(u, e->oper)->cla != 0 || d->cls != cls || s.sizecode < 0 || !same_shape(d, type, s)) return 0;
  int r = raz_var(d, nullptr, 0);
  return r < 0 ? r : 1;
}

int declare_one(CodeUnit* u, int node, int type, int check, int scope) {
  if (check == 0) {
    int r = declare_again(u, node, type, scope);
    if (r != 0) return r < 0 ? r : 0;
  }
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  int n = ev_vref(u, node, &clarg, &ref, idx);
  if (n < 0) return n;
  if (check != 0) {
    VarDesc* d = nullptr;
    int r = res_vref(u, clarg, ref, &d, 0);
    if (r < 0) return r;
    return d->type == type ? 0 : err_vref(u, clarg, ref, E_TYPE);
  }
  Shape s;
  int r = dimensions(u, node, clarg, ref, idx, n, &s);
  if (r < 0) return r;
  s.sizecode = plain_sizecode(u, node, type);
  if (s.sizecode < 0) {
    int32_t len = 0;
    r = calint(u, gtep(u, node)->vtype, &len);
    if (r < 0) return r;
    if (len < 0 || len > kMaxLength) return err_vref(u, clarg, ref, E_BOUNDS);
    s.sizecode = len == 0 && (type == VT_TEXT8 || type == VT_TEXT16) ? kTextLength : len;
  }
  int kind = 0;
  const char* cname = nullptr;
  const char* name = nullptr;
  r = inf_vref(u, clarg, ref, &kind, &cname, &name, nullptr);
  if (r < 0) return r;
  if (clarg != 0 || kind != 0 || cname[0] != '\0') return err_vref(u, clarg, ref, E_SYNTAX);
  int cls = scope_class(scope);
  if (cls < 0) return cls;
  VarDesc* d = nullptr;
  if (fnd_var(cls, name, &d) != 0) {
    if (same_shape(d, type, s)) return raz_var(d, nullptr, 0);
    r = del_var(d);
    if (r < 0) return r;
  }
  return dcl_var(cls, name, type, s.sizecode, s.sizes, s.lowers, s.ndims, nullptr);
}

}  // namespace

int plain_sizecode(const CodeUnit* u, int node, int type) {
  const bool text = type == VT_TEXT8 || type == VT_TEXT16;
  const int l = node != 0 && (text || type == VT_BINARY || type == VT_LONGTEXT) ? gtep(u, node)->vtype : 0;
  int32_t len = 0;
  if ((l != 0 && !int_const(u, l, &len)) || len < 0 || len > kMaxLength) return -1;
  return len == 0 && text ? kTextLength : len;
}

// Whether the chain from node n holds at most four nodes, each an Integer
// constant or of code 0 (an index without bound).
bool const_chain(const CodeUnit* u, int n) {
  for (int32_t k = 0, x = 0; n != 0; n = gtep(u, n)->next) {
    if (++k > kVarMaxDims || n < 1 || n > gc_len(&u->exp) ||
        (gtep(u, n)->code != 0 && !int_const(u, n, &x)))
      return false;
  }
  return true;
}

int plain_locals(const CodeUnit* u, int i, int* nodes, int max) {
  if (i < 1 || i > gc_len(&u->ins)) return -1;
  const InstrRec* ins = gtins(u, i);
  if (exec_master_get(ins->opcode) != decla_i || ins->op1 != 0 || (ins->op2 != kScopeLocal && ins->op2 != 0)) return -1;
  int n = 0;
  const int count = gc_len(&u->exp);
  for (int node = ins->op3; node != 0; node = gtep(u, node)->next) {
    if (node > count || n == max) return -1;
    const ExprNode* e = gtep(u, node);
    if (e->code != ND_VAR || !const_chain(u, e->first) || !const_chain(u, e->second) ||
        e->oper < 1 || e->oper > gc_len(&u->cid) || gtcid(u, e->oper)->cla != 0 ||
        plain_sizecode(u, node, ins->variant) < 0)
      return -1;
    nodes[n++] = node;
  }
  return n;
}

int decla_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int steps = 0;
  for (int node = ins.op3; node != 0; node = gtep(u, node)->next) {
    if (++steps > gc_len(&u->exp) || node > gc_len(&u->exp)) return seterr(E_INVALID, "decla_i");
    int r = declare_one(u, node, ins.variant, ins.op1, ins.op2);
    if (r < 0) return r;
  }
  return ins.next;
}

}  // namespace tmr
