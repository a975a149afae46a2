// sys_stmt_vars.cpp - the result range of the system statements, Raz and
// Kill.
#include <cstring>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/exec/sys_stmt.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Element k of the range: the running index set, in `out`.
int16_t* range_index(const ResRange* r, int k, int16_t out[4]) {
  std::memcpy(out, r->idx, sizeof r->idx);
  if (r->pos >= 0) out[r->pos] = static_cast<int16_t>(r->idx[r->pos] + k);
  return out;
}

// A class of the same letter in place of `old`. A call's class L is
// emptied where it stands and left the only entry of list L: the level that
// made it still ends it (a class in a new zone would outlive the call). A
// class V goes to a new zone and takes the old one's place in every list.
int renew_class(int old, int kind) {
  if (kind == kKindL) {
    int r = lcl_empty(old);
    const uint16_t only[2] = {static_cast<uint16_t>(old), 0};
    return r < 0 ? r : st_dftl(kKindL, only);
  }
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  int cls = cre_class(z, "V", kClassPlain, var_tune(kTuneDataV), var_tune(kTuneDescV), 1);
  if (cls < 0) {
    tmg_free(z);
    return cls;
  }
  bool decl = dcl_class() == old;
  int r = del_class(old);
  if (r < 0) {
    del_class(cls);
    return r;
  }
  for (const int kind : {0, kKindV, kKindL}) rpl_dftl(kind, old, cls);
  if (decl) set_dcl_class(cls);
  return 0;
}

// The kind (V or L) whose current instance `cls` is, else 0.
int current_kind(int cls) {
  int v = cur_dft(kKindV);
  int l = cur_dft(kKindL);
  raz_err();
  if (cls == v) return kKindV;  // outside a call the locals are V
  if (cls == l) return kKindL;
  return 0;
}

int kill_item(CodeUnit* u, int, const ExprNode* n) {
  if (n->code != ND_CLASSVAR) return seterr(E_INVALID, "kill_i");
  const VarRef* ref = gtcid(u, n->oper);
  const ClassRef* cr = ref->cla != 0 ? gtcla(u, ref->cla) : nullptr;
  if (ref->ide != 0) {
    VarDesc* d = nullptr;
    int r = res_vref(u, 0, n->oper, &d, 0);  // (an unknown name: error 6)
    if (r < 0) return r;
    if (current_kind(d->cls) == 0)
      return seterr(E_DEFINED, cr != nullptr ? nm_clref(u, cr->first, cr->second) : dsp_class(d->cls));
    return del_var(d);
  }
  int cls = res_clref(u, ref->cla, 0);
  if (cls < 0) return cls;
  int kind = current_kind(cls);
  if (kind == 0) return seterr(E_DEFINED, nm_clref(u, cr->first, cr->second));
  return renew_class(cls, kind);
}

int raz_item(CodeUnit* u, int node, const ExprNode* n) {
  if (is_ref(u, node)) {
    int16_t idx[kVarMaxDims];
    VarDesc* d = nullptr;
    int count = ev_vdesc(u, node, 0, &d, idx);  // (a fifth index is the only error 55 here)
    if (count < 0) return count == -E_NINDEX ? seterr(E_INVALID, "raz_i") : count;
    return raz_var(d, idx, count);
  }
  if (n->code != ND_CLASSVAR) return seterr(E_INVALID, "raz_i");
  const VarRef* ref = gtcid(u, n->oper);
  if (ref->ide != 0) {
    VarDesc* d = nullptr;
    int r = res_vref(u, 0, n->oper, &d, 0);
    return r < 0 ? r : raz_var(d, nullptr, 0);
  }
  int cls = res_clref(u, ref->cla, 0);
  return cls < 0 ? cls : raz_class(cls);
}

// The item of each node of the instruction's list in turn: its next, or the first error.
int each_item(CodeUnit* u, int i, int (*item)(CodeUnit*, int, const ExprNode*)) {
  const InstrRec* in = gtins(u, i);
  for (int node = in->op1; node != 0; node = gtep(u, node)->next) {
    int r = item(u, node, gtep(u, node));
    if (r < 0) return r;
  }
  return in->next;
}

}  // namespace

int get_rng(CodeUnit* u, int node, ResRange* r, int want) {
  *r = ResRange{};
  if (!is_ref(u, node)) return seterr(E_INVALID, "get_rng");
  int given = ev_vdesc(u, node, 0, &r->d, r->idx);
  if (given < 0) return given;
  int nd = r->d->ndims;
  if (given > nd) return seterr(E_NINDEX, r->d->name);
  if (want != 0 && typconv(r->d->type) != want) return seterr(E_TYPE, r->d->name);
  r->nidx = nd;
  r->pos = -1;
  r->count = 1;
  if (given == nd) return 0;
  int32_t sizes[4], lowers[4];
  int e = give_vrange(r->d, sizes, lowers, 4);
  if (e < 0) return e;
  for (int k = given; k < nd; ++k) r->idx[k] = static_cast<int16_t>(lowers[k]);
  r->pos = given;
  r->count = sizes[given];
  return 0;
}

int rng_store(ResRange* r, int k, TypedValue* v) {
  int16_t idx[4];
  return st_var(r->d, range_index(r, k, idx), r->nidx, v);
}

int rng_load(ResRange* r, int k, TypedValue* v) {
  int16_t idx[4];
  return ld_var(r->d, range_index(r, k, idx), r->nidx, v);
}

int raz_i(CodeUnit* u, int i) { return each_item(u, i, raz_item); }

int kill_i(CodeUnit* u, int i) { return each_item(u, i, kill_item); }

}  // namespace tmr
