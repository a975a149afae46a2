// subprog_args.cpp - binding a call's arguments to the parameters of a
// subprogram (`cre_args`).
//
//   parameter nodes (start's op2, linked by next)
//        | each named by its identifier
//        v
//   declaration instructions (start's op3, linked by next; variant the
//   type, op2 the kind; their variables from op3) -> type, kind, dimensions
//        |
//        v
//   by value      -> a simple variable of class C holding the value
//   by reference  Value    -> a copy of every element of the range
//                 Variable -> an alias of the range (io_param)
//                 Const    -> an alias that refuses writes (error 62)
//
// A parameter's dimensions are the argument's ranges whose count is not 0
// (each range's first index as the lower bound), or the dimensions its
// declaration gives.
//
// NOTES
// - The lists of nodes and instructions come from a loaded unit: every walk
//   is bounded by the pool's count and every number checked against it, so
//   a damaged unit fails with error 26 "cre_args" instead of looping.
// - A Const parameter also refuses to be cleared: clearing it would clear
//   the caller's elements.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/call_site.h"
#include "lang/calls/subprog.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

bool is_decl(int op) {
  switch (op) {
    case 36: case 37: case 38: case 69: case 70: case 71: case 72: case 73: case 74:
    case 181: case 187: case 189:
      return true;
    default:
      return false;
  }
}

int bad() { return seterr(E_INVALID, "cre_args"); }

// The identifier a node names (a variable node by its reference, an
// identifier node by its offset), null when neither or outside the pool.
const char* node_name(const CodeUnit* u, int node) {
  if (node <= 0 || node > gc_len(&u->exp)) return nullptr;
  const ExprNode* n = gtep(u, node);
  const bool var = n->code == ND_VAR && n->oper >= 1 && n->oper <= gc_len(&u->cid);
  const char* p = ins_ide(u, var ? gtcid(u, n->oper)->ide : n->code == ND_IDENT ? n->oper : 0);
  return p[0] != '\0' ? p : nullptr;
}

// What a parameter's declaration says. A dimension written without its
// size (an empty index, or a range without upper bound) takes the size of
// the argument's range (size 0 here).
struct ParamDecl {
  bool found = false;
  int type = 0;
  int kind = 0;
  int ndims = 0;
  int32_t sizes[kVarMaxDims] = {};
  int16_t lowers[kVarMaxDims] = {};
  bool lower_given[kVarMaxDims] = {};
};

// The dimensions of a declared parameter node: each index a size (lower
// bound 0), or with a bound node the range index..bound; a node of code 0
// leaves the size (or the lower bound) to the argument.
int decl_dims(CodeUnit* u, int node, ParamDecl* d) {
  const ExprNode* v = gtep(u, node);
  int nodes = gc_len(&u->exp);
  int idx = v->first;
  int bound = v->second;
  int steps = 0;
  while (idx != 0) {
    if (idx > nodes || bound > nodes || ++steps > nodes) return bad();
    if (d->ndims == kVarMaxDims) return seterr(E_NINDEX, node_name(u, node));
    int32_t first = 0;
    bool have_first = gtep(u, idx)->code != 0;
    if (have_first) {
      int r = calint(u, idx, &first);
      if (r < 0) return r;
    }
    int32_t size = have_first ? first : 0;
    int32_t lower = 0;
    bool ranged = bound != 0;
    if (ranged) {
      lower = first;
      size = 0;
      if (gtep(u, bound)->code != 0) {
        int32_t upper = 0;
        int r = calint(u, bound, &upper);
        if (r < 0) return r;
        size = upper - first + 1;
        if (size < 1) return seterr(E_INDEX, node_name(u, node));
      }
    }
    if (size < 0 || size > 65535 || lower < -32768 || lower > 32767 ||
        (have_first && !ranged && size < 1))
      return seterr(E_INDEX, node_name(u, node));
    d->sizes[d->ndims] = size;
    d->lowers[d->ndims] = static_cast<int16_t>(lower);
    d->lower_given[d->ndims] = ranged && have_first;
    ++d->ndims;
    idx = gtep(u, idx)->next;
    if (bound != 0) bound = gtep(u, bound)->next;
  }
  return 0;
}

// Step 1: the declaration of parameter `name` among the declarations that
// start at instruction `first`: its variable node (0 when none) with its
// type and kind, or error 26 for a damaged list.
int find_decl_node(CodeUnit* u, int first, const char* name, int* type, int* kind) {
  int nins = gc_len(&u->ins);
  int steps = 0;
  for (int i = first; i != 0; i = gtins(u, i)->next) {
    if (i > nins || ++steps > nins) return bad();
    const InstrRec* s = gtins(u, i);
    if (!is_decl(s->opcode) || s->op2 < kParVariable || s->op2 > kParConst) break;
    int vsteps = 0;
    for (int v = s->op3; v != 0; v = gtep(u, v)->next) {
      if (v > gc_len(&u->exp) || ++vsteps > gc_len(&u->exp)) return bad();
      const char* vn = node_name(u, v);
      if (vn == nullptr || std::strncmp(vn, name, kVarNameLen) != 0) continue;
      *type = s->variant;
      *kind = s->op2;
      return v;
    }
  }
  return 0;
}

// Size code of a long value of length s (bytes or characters).
int long_code(int64_t s) {
  return s < 512 ? 0 : static_cast<int>(std::bit_width(static_cast<uint64_t>(s / 512)));
}

// Step 2: the text length (size code) of a parameter of `type` given the
// value v (a reference's is its variable's).
int value_code(const TypedValue& v, int type) {
  if (type == VT_TEXT8 || type == VT_TEXT16) return 255;
  if (type == VT_LONGTEXT && v.type == VT_LONGTEXT) return long_code(wst_len(v.text));
  if (type == VT_BINARY && v.type == VT_BINARY) return long_code(v.integer);
  return 0;
}

// The Const parameter's accessor: reads go to the argument, writes and
// clears are refused.
int io_const(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr || work != nullptr) return seterr(E_READONLY, d->name);
  return io_param(d, idx, n, value, work);
}

// Copies every element of the argument's range into `d` (declared with
// the range's shape), the first dimension fastest.
int copy_range(VarDesc* d, const ArgRec* a, int pnd) {
  // A range of one element into a variable of one element: a single copy.
  if (pnd <= 1 && d->ndims == 1 && d->dim == 1 && a->ndims <= kVarMaxDims) {
    int16_t src[kVarMaxDims];
    bool one = true;
    for (int k = 0; k < a->ndims; ++k) {
      one = one && a->count[k] <= 1;
      src[k] = a->first[k];
    }
    if (one) {
      int16_t dst[1] = {d->lower};
      EvalTemp t;
      int r = ld_var(a->desc, src, a->ndims, &t.v);
      return r < 0 ? r : st_var(d, dst, pnd, &t.v);
    }
  }
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  if (give_vrange(d, sizes, lowers, kVarMaxDims) < 0) return -err_last();
  int32_t at[kVarMaxDims] = {0, 0, 0, 0};
  for (;;) {
    int16_t src[kVarMaxDims], dst[kVarMaxDims];
    int j = 0;
    for (int k = 0; k < a->ndims; ++k) {
      if (a->count[k] == 0) {
        src[k] = a->first[k];
        continue;
      }
      src[k] = static_cast<int16_t>(a->first[k] + at[j]);
      if (j < pnd) dst[j] = static_cast<int16_t>(lowers[j] + at[j]);
      ++j;
    }
    EvalTemp t;
    int r = ld_var(a->desc, src, a->ndims, &t.v);
    if (r >= 0) r = st_var(d, dst, pnd, &t.v);
    if (r < 0) return r;
    int k = 0;
    while (k < pnd && ++at[k] >= sizes[k]) at[k++] = 0;
    if (k == pnd) return 0;
  }
}

// The dimensions of a reference argument's range whose count is not 0:
// their sizes and lower bounds, in order. Returns how many.
int range_dims(const ArgRec* a, int32_t* sizes, int16_t* lowers) {
  int n = 0;
  for (int k = 0; k < a->ndims && k < kVarMaxDims; ++k) {
    if (a->count[k] == 0) continue;
    sizes[n] = a->count[k];
    lowers[n] = a->first[k];
    ++n;
  }
  return n;
}

// Step 5: a by-reference argument.
int bind_ref(int cls, const char* name, const char* label, const ParamDecl& pd, int kind, ArgRec* a) {
  int32_t sizes[kVarMaxDims] = {};
  int16_t lowers[kVarMaxDims] = {};
  int arg_nd = range_dims(a, sizes, lowers);
  int pnd = arg_nd;
  if (pd.ndims > 0) {
    if (pd.ndims > arg_nd) return seterr(E_NINDEX, name);
    pnd = pd.ndims;
    for (int k = 0; k < pnd; ++k) {
      if (pd.sizes[k] != 0) sizes[k] = pd.sizes[k];
      if (pd.sizes[k] != 0 || pd.lower_given[k]) lowers[k] = pd.lowers[k];
    }
  }
  int type = pd.found ? pd.type : a->desc->type;
  int code = a->desc->sizecode;
  switch (kind) {
    case kParValue: {
      VarDesc* d = nullptr;
      int r = dcl_vard(cls, name, type, code, pnd > 0 ? sizes : nullptr,
                       pnd > 0 ? lowers : nullptr, pnd, nullptr, &d);
      if (r < 0) return r;
      return copy_range(d, a, pnd);
    }
    case kParVariable:
      return add_vref(a->desc, cls, name, type, code, sizes, lowers, pnd, io_param, a);
    case kParConst:
      return add_vref(a->desc, cls, name, type, code, sizes, lowers, pnd, io_const, a);
    default:
      return seterr(E_ARGKIND, label);
  }
}

// Binds one argument to parameter `name` declared as `pd` says.
int bind_one(const ParamDecl& pd, const char* name, const char* label, int cls, ArgRec* a) {
  int r;
  // A reference without descriptor is passed by its value.
  EvalTemp ref_value;
  TypedValue* value = &a->value;
  bool by_ref = a->mode == kArgByRef && a->desc != nullptr;
  if (a->mode == kArgByRef && a->desc == nullptr) {
    if (a->unit == nullptr) return bad();
    r = calchk(&ref_value.v, a->unit, a->node);
    if (r < 0) return r;
    value = &ref_value.v;
  } else if (a->mode != kArgByRef && a->mode != kArgByValue) {
    return bad();
  }
  const int kind = pd.found ? pd.kind : by_ref ? kParConst : kParValue;
  if (by_ref) return bind_ref(cls, name, label, pd, kind, a);
  if (kind != kParValue) return seterr(E_ARGKIND, label);
  if (pd.ndims > 1) return seterr(E_NINDEX, name);
  // A simple variable of class `cls` holding the value.
  const int type = pd.found ? pd.type : value->type;
  VarDesc* d = nullptr;
  r = dcl_vard(cls, name, type, value_code(*value, type), nullptr, nullptr, 0, nullptr, &d);
  return r < 0 ? r : st_var(d, nullptr, 0, value);
}

// Binds argument a to parameter `name`, declared by node v (0: none) with its type and kind.
int bind_param(CodeUnit* u, int v, int type, int kind, const char* name, const char* label, int cls, ArgRec* a) {
  ParamDecl pd{v > 0, v > 0 ? type : 0, v > 0 ? kind : 0};
  const uint32_t gen = symgen();
  int r = v > 0 ? decl_dims(u, v, &pd) : v;
  if (r >= 0 && symgen() != gen) r = rg_again(a);  // (a func of its dimensions declared)
  return r < 0 ? r : bind_one(pd, name, label, cls, a);
}

}  // namespace

int cre_args(CodeUnit* u, int start, const char* label, ArgRec* args, int cls) {
  if (u == nullptr || args == nullptr || start <= 0 || start > gc_len(&u->ins)) return bad();
  if (label == nullptr) label = "";
  const InstrRec* s = gtins(u, start);
  if (s->opcode != kStSubprog && s->opcode != kStStorpro && s->opcode != kStFunprog) return bad();
  if (s->op2 == 0) return seterr(E_PARAMS, label);
  ArgRec* a = args;
  int steps = 0;
  for (int p = s->op2; p != 0; p = gtep(u, p)->next) {
    if (p > gc_len(&u->exp) || ++steps > gc_len(&u->exp)) return bad();
    const char* name = node_name(u, p);
    if (name == nullptr) return bad();
    if (a->mode == kArgEnd) return seterr(E_PARAMS, label);
    int type = 0, kind = 0;
    int r = find_decl_node(u, s->op3, name, &type, &kind);
    if (r >= 0) r = bind_param(u, r, type, kind, name, label, cls, a);
    if (r < 0) return r;
    ++a;
  }
  if (a->mode != kArgEnd) return seterr(E_PARAMS, label);
  return 0;
}

namespace {

// The dimensions and bytes that variable node v (its indexes and bounds Integer constants:
// plain_locals) gives leading local l: false when its declaration refuses them, or past
// 16 MB (left to the declaration: a frame's room is counted in 32 bits).
bool local_shape(const CodeUnit* u, int v, LocalPlan* l) {
  int64_t size = valsiz(l->type, l->sizecode);
  l->ndims = 0;
  for (int i = gtep(u, v)->first, b = gtep(u, v)->second; i != 0; i = gtep(u, i)->next) {
    int32_t first = 0, upper = 0;
    const bool ranged = b != 0 && gtep(u, b)->code != 0;
    if (!int_const(u, i, &first) || (ranged && !int_const(u, b, &upper)) || first < INT16_MIN ||
        first > INT16_MAX)
      return false;
    const int64_t n = ranged ? int64_t{upper} - first + 1 : first;
    if (n < 1 || n > 65535 || (size *= n) > (1 << 24)) return false;
    l->sizes[l->ndims] = static_cast<int32_t>(n);
    l->lowers[l->ndims++] = static_cast<int16_t>(ranged ? first : 0);
    if (b != 0) b = gtep(u, b)->next;
  }
  l->size = static_cast<int32_t>(size);
  return true;
}

// The variables of the Local declarations that start the body of the
// subprogram at plan->start (its parameters' declarations, which have no
// executor, may stand between): plan->locals, when they are plain names
// (plain_locals), distinct and none one of the n parameters' names.
void plan_locals(CodeUnit* u, CallPlan* plan, int n) {
  plan->nlocals = 0;
  plan->body = 0;
  int count = 0;
  int steps = 0;
  int body = 0;
  for (int i = gtins(u, plan->start)->next; i > 0 && i <= gc_len(&u->ins); i = gtins(u, i)->next) {
    if (++steps > gc_len(&u->ins)) return;
    if (exec_master_get(gtins(u, i)->opcode) == ins_next) continue;
    int nodes[kPlanLocals];
    int m = plain_locals(u, i, nodes, kPlanLocals - count);
    if (m < 0) {
      body = i;
      break;
    }
    const int type = gtins(u, i)->variant;
    for (int k = 0; k < m; ++k) {
      const char* name = node_name(u, nodes[k]);
      if (name == nullptr) return;
      LocalPlan& l = plan->locals[count];
      l.type = static_cast<uint16_t>(type);
      l.sizecode = static_cast<uint16_t>(plain_sizecode(u, nodes[k], type));
      if (!local_shape(u, nodes[k], &l)) return;
      std::memset(l.key, 0, sizeof l.key);
      std::strncpy(l.key, name, kVarNameLen);
      for (int j = 0; j < n; ++j) {
        if (vname_same(plan->params[j].key, l.key)) return;
      }
      for (int j = 0; j < count; ++j) {
        if (vname_same(plan->locals[j].key, l.key)) return;
      }
      ++count;
    }
  }
  plan->nlocals = count;
  plan->body = count > 0 ? body : 0;
}

}  // namespace

bool locals_shaped(const CallPlan* plan, const VarClass* c) {
  int32_t lo = INT32_MAX, hi = 0, len = 0;
  for (int k = 0; k < plan->nlocals; ++k) {
    const LocalPlan& l = plan->locals[k];
    if (!desc_fits(&c->desc[l.rank], l.type, l.sizecode, l.sizes, l.lowers, l.ndims, false))
      return false;
    lo = std::min(lo, c->desc[l.rank].offset);
    hi = std::max(hi, c->desc[l.rank].offset + l.size);
    len += l.size;
  }
  plan->clear_cls = hi - lo == len ? c : nullptr;
  plan->clear_at = lo;
  plan->clear_len = len;
  return true;
}

int plan_params(CodeUnit* u, CallPlan* plan) {
  plan->nparams = -1;
  plan->nlocals = 0;
  plan->any_dims = false;
  plan->frame_data = 0;
  plan->frame_desc = 0;
  int start = plan->start;
  if (start <= 0 || start > gc_len(&u->ins)) return 0;
  const InstrRec* s = gtins(u, start);
  if (s->opcode != kStSubprog && s->opcode != kStStorpro && s->opcode != kStFunprog) return 0;
  int n = 0;
  int steps = 0;
  for (int p = s->op2; p != 0; p = gtep(u, p)->next) {
    if (p > gc_len(&u->exp) || ++steps > gc_len(&u->exp) || n == kPlanParams) return 0;
    const char* name = node_name(u, p);
    if (name == nullptr) return 0;
    ParamPlan& pp = plan->params[n++];
    pp = ParamPlan{};
    pp.name = name;
    std::strncpy(pp.key, name, kVarNameLen);  // the rest stays zero
    int v = find_decl_node(u, s->op3, name, &pp.type, &pp.kind);
    if (v < 0) return 0;  // the general binding reports it
    pp.decl = v;
    const ExprNode* e = v > 0 ? gtep(u, v) : nullptr;
    const bool open = e != nullptr && e->second == 0 && e->first > 0 && e->first <= gc_len(&u->exp) &&
                      gtep(u, e->first)->code == 0 && gtep(u, e->first)->next == 0;
    pp.dims = static_cast<uint8_t>(open ? 1 : e != nullptr && e->first != 0 ? 2 : 0);
    plan->any_dims = plan->any_dims || pp.dims;
  }
  plan_locals(u, plan, n);
  // Each name's place in a class holding the parameters and those locals,
  // and the room they take there (a text parameter's at its usual length, a
  // local's at its declared one; a parameter of no declaration or of dimensions adds none).
  const int all = n + plan->nlocals;
  for (int k = 0; k < all; ++k) {
    const int type = k < n && plan->params[k].decl > 0 && !plan->params[k].dims ? plan->params[k].type : 0;
    plan->frame_data += k < n ? valsiz(type, plain_sizecode(u, 0, type)) : plan->locals[k - n].size;
  }
  plan->frame_desc = all;
  auto key = [plan, n](int k) -> const char* {
    return k < n ? plan->params[k].key : plan->locals[k - n].key;
  };
  for (int k = 0; k < all; ++k) {
    int rank = 0;
    for (int j = 0; j < all; ++j) {
      if (std::strncmp(key(j), key(k), kVarNameLen) < 0) ++rank;
    }
    (k < n ? plan->params[k].rank : plan->locals[k - n].rank) = static_cast<int16_t>(rank);
  }
  plan->nparams = n;
  return 0;
}

int cre_argsp(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args, int cls) {
  if (label == nullptr) label = "";
  if (plan->nparams == 0) return seterr(E_PARAMS, label);
  // A declared dimension is an expression: its func calls take plans of
  // their own and may take this plan's cache entry. Bind from a copy then.
  std::optional<CallPlan> copy;
  if (plan->any_dims) {
    copy.emplace(*plan);
    plan = &*copy;
  }
  ArgRec* a = args;
  for (int k = 0; k < plan->nparams; ++k, ++a) {
    const ParamPlan& pp = plan->params[k];
    if (a->mode == kArgEnd) return seterr(E_PARAMS, label);
    const int r = bind_param(u, pp.decl, pp.type, pp.kind, pp.name, label, cls, a);
    if (r < 0) return r;
  }
  if (a->mode != kArgEnd) return seterr(E_PARAMS, label);
  return 0;
}

namespace {

// Records the binding just made into the class c its plan holds from
// kept[] when bind_quick can make it again: with a kept call's records
// `args` of filling `shape` (not 0), or, for values alone, with any
// records. Marks c as holding it.
void memo_keep(const CallPlan* plan, const ArgRec* args, VarClass* c, KeptParam* kept,
               uint32_t shape) {
  const int n = plan->nparams;
  if (c != plan->held.c || n > kBindMemoParams) return;
  bool refs = false;
  for (int k = 0; k < n; ++k) {
    const KeptParam& p = kept[k];
    // (an alias of an element: of the same variable at each filling of the same shape)
    if (p.by_ref ? p.kind == kParValue && p.src_cls == nullptr : !p.stored) return;
    refs = refs || p.by_ref;
  }
  if (refs && shape == 0) return;
  BindMemo& m = plan->bind;
  std::memcpy(static_cast<void*>(m.steps), kept, sizeof(KeptParam) * static_cast<size_t>(n));
  m.at = c->changed;
  m.n = n;
  m.shape = refs ? shape : 0;
  m.args = refs ? args : nullptr;
  c->kept_tag = c->changed;
}

// The first pass of cre_argsk for parameter `pp` and argument `a`: false
// when the general binding must run (it would declare something else, or
// report an error).
bool kept_fits(int cls, const ParamPlan& pp, const ArgRec* a, KeptParam* k) {
  // (a dimension left to a reference's range of one binds as none would)
  if (pp.dims > 1 || (pp.dims == 1 && a->mode != kArgByRef)) return false;
  if (a->mode == kArgByRef ? a->desc == nullptr : a->mode != kArgByValue) return false;
  *k = KeptParam{};
  k->by_ref = a->mode == kArgByRef;
  bool found = pp.decl > 0;
  k->kind = static_cast<uint16_t>(found ? pp.kind : (k->by_ref ? kParConst : kParValue));
  k->type = static_cast<uint16_t>(found ? pp.type : (k->by_ref ? a->desc->type : a->value.type));
  if (fnd_var(cls, pp.name, &k->d) != 1) return false;
  if (!k->by_ref) {
    if (k->kind != kParValue) return false;
    k->code = value_code(a->value, k->type);
    return desc_fits(k->d, k->type, k->code, nullptr, nullptr, 0, false);
  }
  // The range's dimensions as bind_ref takes them.
  int32_t sizes[kVarMaxDims] = {0};
  int16_t lowers[kVarMaxDims] = {0};
  const int pnd = range_dims(a, sizes, lowers);
  if (pnd > 1 || pnd < pp.dims) return false;  // (at most one, the one `a()` leaves to it)
  const VarDesc* t = a->desc;
  k->code = t->sizecode;
  k->pnd = static_cast<uint8_t>(pnd);
  if (k->kind == kParValue) {
    return desc_fits(k->d, k->type, k->code, sizes, lowers, pnd, false);
  }
  if (k->kind != kParVariable && k->kind != kParConst) return false;
  // set_vref checks the types as add_vref does.
  return t->ndims == 1 && desc_fits(k->d, k->type, k->code, sizes, lowers, pnd, true);
}

// The class whose data area holds field q of plain variable t, else null.
const VarClass* field_class(const VarDesc* t, const uint8_t* q) {
  if (q == nullptr || t->acc != nullptr || (t->flags & kVarOutside) != 0) return nullptr;
  const VarClass* vc = cls_get(t->cls);
  return vc != nullptr && vc->data != nullptr && vc->data + t->offset == q ? vc : nullptr;
}

}  // namespace

int cre_argsk(const CallPlan* plan, ArgRec* args, int cls, VarClass* c) {
  const int n = plan->nparams;
  if (n <= 0 || n > kPlanParams || c == nullptr) return 0;
  // Recorded again below when this binding can be made again so.
  if (plan->bind.at == c->changed) plan->bind.at = 0;
  plan->gen_from &= ~kFromTaken;
  c->kept_tag = 0;
  KeptParam kept[kPlanParams];
  for (int k = 0; k < n; ++k) {
    if (!kept_fits(cls, plan->params[k], &args[k], &kept[k])) return 0;
  }
  if (args[n].mode != kArgEnd) return 0;
  const uint32_t shape = args_shape(args);
  bool same = true;
  for (int k = 0; k < n; ++k) {
    KeptParam& p = kept[k];
    ArgRec* a = &args[k];
    int r;
    if (!p.by_ref) {
      // A value of the variable's own type is stored as the variable is
      // emptied.
      p.vtype = a->value.type;
      r = lcl_value(p.d, &a->value, c);
      if (r < 0) return r;
      p.stored = r == 1;
      if (p.stored) continue;
      r = st_var(p.d, nullptr, 0, &a->value);
    } else if (p.kind == kParValue) {
      // A whole Integer, Decimal or text of one element, or one element
      // (every count 0), passed to a Value parameter is copied as the
      // variable is emptied; the class holding it (an element's of one
      // index too) is found for a kept call's records (call_site.h: while
      // their filling holds, that class lives). (An alias's own bytes are
      // never read: it is bound again below, not emptied.)
      const VarDesc* t = a->desc;
      const bool elem = p.pnd == 0;
      if (g_sum_work != 0 && t->type == VT_DECIMAL) sum_work_flush();  // (its field is read)
      r = lcl_copy(p.d, a->ndims == 1 || elem ? t : nullptr, c, elem ? a->first : nullptr, a->ndims);
      if (r < 0) return r;
      p.stored = r == 1;
      if (p.stored) {
        p.size = valsiz(t->type, t->sizecode);
        if (shape != 0 && a->ndims == 1) p.src_cls = field_class(t, var_field(t));
        continue;
      }
      r = copy_range(p.d, a, p.pnd);
    } else {
      VarAccessor acc = p.kind == kParVariable ? io_param : io_const;
      int e = p.d->alias;
      // Bound by the last binding to the same target and range, with
      // nothing changed since on either side: as it left it. Its entry is
      // what set_vref would make of it: the type and length were checked
      // when it was made (desc_fits holds).
      if (e > 0 && e <= c->alias_count && p.d->acc == acc &&
          alias_same(c->aliases[e].range, *a->desc, a->first[0], a->count[0])) {
        vref_again(p.d, c, a->desc, a->first[0]);
        continue;
      }
      r = set_vref(p.d, a->desc, p.type, p.code, acc, a);
      same = same && r == 1;  // (1: another element of the same variable, no new generation)
    }
    if (r < 0) return r;
  }
  memo_keep(plan, args, c, kept, shape);
  return same ? 2 : 1;
}

}  // namespace tmr
