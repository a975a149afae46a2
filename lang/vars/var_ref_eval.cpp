// var_ref_eval.cpp - the expression side of variable references: index
// evaluation, loading an element for the evaluator, index ranges of
// arguments, binding ranges to declared parameters, destinations of the
// built-ins evalue and parse.
//
// A reference node (309 variable, 310 system variable) carries its index
// chain in its first argument and, when an index has "..", the chain of
// upper bounds in its second argument, where a code-0 node stands for an
// index without bound.
//
// NOTES
// - Nodes are read again by number after every evaluation: evaluating an
//   index may add nodes to the unit and move its pool.
// - Index values outside -32768..32767 fail with error 50 (not only those
//   above 32767), so no index wraps onto another element.
// - References nest inside indexes at most kRefDepthMax deep (error 26
//   "var_inf" beyond): a damaged unit whose index chain leads back to its
//   own reference fails before it exhausts the stack.
#include <algorithm>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

constexpr int kIndexMin = -32768;
constexpr int kIndexMax = 32767;

// A copy of node i, or false when i is outside the pool.
bool eval_node_at(const CodeUnit* u, int i, ExprNode* out) {
  if (u->exp.buf == nullptr || i < 1 || i > u->exp.count) return false;
  *out = *reinterpret_cast<const ExprNode*>(u->exp.buf + static_cast<size_t>(i) * sizeof(ExprNode));
  return true;
}

bool is_ref(const ExprNode& n) { return n.code == ND_VAR || n.code == ND_SYSVAR; }

int clarg_of(const ExprNode& n) { return n.code == ND_SYSVAR ? n.vtype + 1 : 0; }

// The upper bounds of a reference: count[k] = upper - first + 1 for a bound
// node, 0 for a code-0 node or when there is no bound chain.
int eval_bounds(CodeUnit* u, int node, int clarg, int ref, const int16_t* idx, int nidx,
                int32_t* count) {
  ExprNode n{};
  eval_node_at(u, node, &n);
  for (int k = 0; k < kVarMaxDims; ++k) count[k] = 0;
  int k = 0;
  for (int j = n.second; j != 0; ++k) {
    ExprNode b;
    if (k >= kVarMaxDims || k >= nidx) return err_vref(u, clarg, ref, E_NINDEX);
    if (!eval_node_at(u, j, &b)) return seterr(E_INVALID, "var_inf");
    if (b.code != ND_NONE) {
      int32_t upper;
      int r = calint(u, j, &upper);
      if (r < 0) return r;
      count[k] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{upper} - idx[k] + 1, -1, 65536));
    }
    j = b.next;
  }
  return k;
}

// calint of index node i (read into n), straight for an Integer constant
// (int_const) or a whole variable already resolved (what calint would give
// them), else calint.
int index_value(CodeUnit* u, int i, const ExprNode& n, int32_t* out) {
  if (int_const(u, i, out)) return 0;
  if (n.code == ND_VAR && n.first == 0) {
    if (VarDesc* d = vref_hit(u, n.oper); d != nullptr && d->acc == nullptr && d->type == VT_INT) {
      if (whole_int(d, out)) return 0;
      TypedValue v{};
      int r = ld_var(d, nullptr, 0, &v);
      if (r < 0) return r;
      if (v.type == VT_INT) {
        *out = v.integer;
        return 0;
      }
      val_release(&v);
    }
  }
  return calint(u, i, out);
}

}  // namespace

// ev_vref over a copy of the reference node.
static int eval_indexes(CodeUnit* u, const ExprNode& n, int* clarg, int* ref,
                        int16_t idx[kVarMaxDims]) {
  if (!is_ref(n)) return seterr(E_INVALID, "var_inf");
  RefDepth depth;
  if (depth.too_deep()) return seterr(E_INVALID, "var_inf");
  *clarg = clarg_of(n);
  *ref = n.oper;
  int count = 0;
  for (int i = n.first; i != 0;) {
    if (count == kVarMaxDims) return err_vref(u, *clarg, *ref, E_NINDEX);
    // (The copy's next stays true when the index's evaluation moves the
    // pool: nodes are added, never changed.)
    ExprNode in;
    if (!eval_node_at(u, i, &in)) return seterr(E_INVALID, "var_inf");
    int32_t value;
    int r = index_value(u, i, in, &value);
    if (r < 0) return r;
    if (value < kIndexMin || value > kIndexMax) return err_vref(u, *clarg, *ref, E_BOUNDS);
    idx[count++] = static_cast<int16_t>(value);
    i = in.next;
  }
  return count;
}

int ev_vref(CodeUnit* u, int node, int* clarg, int* ref, int16_t idx[kVarMaxDims]) {
  ExprNode n;
  if (!eval_node_at(u, node, &n)) return seterr(E_INVALID, "var_inf");
  return eval_indexes(u, n, clarg, ref, idx);
}

int ev_vdesc(CodeUnit* u, int node, int type, VarDesc** d, int16_t idx[kVarMaxDims]) {
  int clarg, ref;
  int count = ev_vref(u, node, &clarg, &ref, idx);
  if (count < 0) return count;
  int r = res_vref(u, clarg, ref, d, type);
  return r < 0 ? r : count;
}

int ld_vref(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (n->code == ND_VAR && n->first == 0) {
    // A whole variable already resolved: no index to evaluate.
    if (VarDesc* d = vref_hit(u, n->oper)) {
      int32_t x;
      if (whole_int(d, &x)) {
        v->integer = x;
        v->type = VT_INT;
        return 0;
      }
      return ld_var(d, nullptr, 0, v);
    }
  }
  const ExprNode copy = *n;
  int clarg, ref;
  int16_t idx[kVarMaxDims];
  int count = eval_indexes(u, copy, &clarg, &ref, idx);
  if (count < 0) return count;
  // Still resolved after the indexes' evaluation: no search.
  if (clarg == 0) {
    if (VarDesc* d = vref_hit(u, ref)) return ld_var(d, idx, count, v);
  }
  VarDesc* d;
  int r = res_vref(u, clarg, ref, &d, 0);
  return r < 0 ? r : ld_var(d, idx, count, v);
}

namespace {

// rg_vref's record, its descriptor the one the reference names.
int named_range(CodeUnit* u, int node, ArgRec* a) {
  int clarg, ref;
  int16_t idx[kVarMaxDims];
  int count = ev_vref(u, node, &clarg, &ref, idx);
  if (count < 0) return count;
  // (Resolved after the bounds: a func among them may declare, which moves
  // the descriptors.)
  int32_t cnt[kVarMaxDims];
  int r = eval_bounds(u, node, clarg, ref, idx, count, cnt);
  if (r < 0) return r;
  VarDesc* d;
  r = res_vref(u, clarg, ref, &d, 0);
  if (r < 0) return r;
  int32_t first[kVarMaxDims];
  for (int k = 0; k < count; ++k) first[k] = idx[k];
  r = set_rng(d, first, cnt, count, a);
  return r < 0 ? r : count;
}

}  // namespace

int rg_vref(CodeUnit* u, int node, ArgRec* a) {
  int r = named_range(u, node, a);
  if (r >= 0) a->desc = vref_final(a->desc);
  return r;
}

int rg_again(ArgRec* args) {
  for (ArgRec* a = args; a->mode != kArgEnd; ++a) {
    ExprNode n;
    if (a->mode != kArgByRef || a->unit == nullptr || !eval_node_at(a->unit, a->node, &n) || !is_ref(n))
      continue;
    const int clarg = clarg_of(n);
    char token[4];
    const char* vname;
    const int r = inf_vref(a->unit, clarg, n.oper, nullptr, nullptr, &vname, token);
    if (r < 0) return r;
    VarDesc* d;
    if (fnd_var(a->cls, vname, &d) == 0) return err_vref(a->unit, clarg, n.oper, E_NOVAR);
    // (Its range checked against the variable found: a func may have
    // declared the name again with other dimensions.)
    int32_t first[kVarMaxDims], count[kVarMaxDims];
    for (int k = 0; k < a->ndims && k < kVarMaxDims; ++k) {
      first[k] = a->first[k];
      count[k] = a->count[k];
    }
    if (const int e = set_rng(d, first, count, std::min<int>(a->ndims, kVarMaxDims), a); e < 0) return e;
    a->desc = vref_final(d);
  }
  return 0;
}

int bind_dims(CodeUnit* u, int node, const int32_t* sizes, int32_t* first, int32_t* count,
              int32_t* pos) {
  ExprNode n;
  if (!eval_node_at(u, node, &n)) return seterr(E_INVALID, "bind_dims");
  int clarg = clarg_of(n), ref = n.oper;
  if ((n.first != 0) != (n.second != 0)) return err_vref(u, clarg, ref, E_INVALID);
  bool indexed = n.first != 0;
  int i = n.first, j = n.second, k = 0, p = 0;
  for (int d = 0; d < kVarMaxDims; ++d) {
    int32_t q = sizes[d];
    if (q == 0) continue;
    first[k] = 0;
    count[k] = q;
    pos[k] = -1;
    if (indexed) {
      ExprNode in, bn{};
      if (i == 0) return err_vref(u, clarg, ref, E_NINDEX);
      if (!eval_node_at(u, i, &in) || (j != 0 && !eval_node_at(u, j, &bn))) return seterr(E_INVALID, "bind_dims");
      int32_t f = 0;
      if (in.code != ND_NONE) {
        int r = calint(u, i, &f);
        if (r < 0) return r;
      }
      if (bn.code != ND_NONE) {
        int32_t upper;
        int r = calint(u, j, &upper);
        if (r < 0) return r;
        if (int64_t{upper} - f + 1 != q) return err_vref(u, clarg, ref, E_INDEX);
      }
      first[k] = f;
      pos[k] = p++;
      i = in.next;
      j = bn.next;
    }
    ++k;
  }
  if (indexed && i != 0) return err_vref(u, clarg, ref, E_NINDEX);
  if (k == 0) {
    first[0] = 0;
    count[0] = 1;
    pos[0] = -1;
    k = 1;
  }
  return k;
}

int ev_dest(CodeUnit* u, int node, VarDesc** d, int32_t* first, int32_t* last,
            TypedValue* value) {
  ExprNode n;
  if (!eval_node_at(u, node, &n) || !is_ref(n) || n.second == 0) {
    int r = calchk(value, u, node);
    return r < 0 ? r : 0;
  }
  ArgRec a{};
  int r = named_range(u, node, &a);
  if (r < 0) return r;
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  give_vrange(a.desc, sizes, lowers, a.ndims);
  int64_t lo = 0, hi = 0;
  for (int k = 0; k < a.ndims; ++k) {
    int32_t span = std::max<int32_t>(a.count[k], 1);
    lo = lo * sizes[k] + (a.first[k] - lowers[k]);
    hi = hi * sizes[k] + (a.first[k] - lowers[k] + span - 1);
  }
  *d = a.desc;
  *first = static_cast<int32_t>(lo);
  *last = static_cast<int32_t>(hi);
  return 1;
}

int cat_elts(VarDesc* d, int32_t first, int32_t last, WString** out, ZoneHandle zone) {
  *out = nullptr;
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  int nd = give_vrange(d, sizes, lowers, kVarMaxDims);
  if (nd < 0) return nd;
  int64_t total = 1;
  for (int k = 0; k < nd; ++k) total *= sizes[k];
  if (first < 0 || last >= total) return seterr(E_INDEX, d->name);
  WString* w = wst_new(zone, kValTextRoom);
  if (w == nullptr) return -err_last();
  TypedValue v{};
  int r = 0;
  for (int64_t p = first; p <= last && r >= 0; ++p) {
    int16_t idx[kVarMaxDims];
    int64_t rest = p;
    for (int k = nd - 1; k >= 0; --k) {
      idx[k] = static_cast<int16_t>(lowers[k] + rest % sizes[k]);
      rest /= sizes[k];
    }
    r = ld_var(d, idx, nd, &v);
    if (r >= 0 && v.type != VT_LONGTEXT) r = valstr(&v);
    if (r >= 0) r = wst_cat(w, wst_buf(v.text));
  }
  val_release(&v);
  if (r < 0) {
    if (zone == 0) {
      tmg_free(w->zone);
    } else {
      tmg_memfree(w->zone, w->text);
      tmg_memfree(w->zone, w);
    }
    return r;
  }
  *out = w;
  return 0;
}

}  // namespace tmr
