// builtin_agg_walk.cpp - the aggregates' argument walker and driver.
//
// Each argument becomes a stream of elements: an expression one value, a
// variable element one value, a whole array or a range written with bounds
// every element of it, the first index turning fastest.
//
// NOTES
// - Nodes are copied before anything is evaluated: an evaluation may add
//   nodes to the unit and move its pool.
// - The argument chain is walked at most once per node of the unit, so a
//   damaged chain that loops ends.
// - Current indexes are kept in 32 bits: a bound above 32767 then fails in
//   the load with error 8 instead of wrapping onto another element.
#include <algorithm>

#include "core/mem/mem.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

bool node_copy(const CodeUnit* u, int i, ExprNode* out) {
  if (u->exp.buf == nullptr || i < 1 || i > u->exp.count) return false;
  *out = *gtep(u, i);
  return true;
}

// Delivers one element: counts it and runs the element step.
int deliver(TypedValue* value, AgrElem elem, TypedValue* acc, AggWork* w, int* count) {
  ++*count;
  return elem != nullptr ? elem(value, acc, w) : 0;
}

// Walks the element range first..last (nd dimensions, first index fastest).
int walk_range(VarDesc* d, int nd, const int32_t* first, const int32_t* last, TypedValue* value,
               AgrElem elem, TypedValue* acc, AggWork* w, int* count) {
  int32_t cur[kVarMaxDims];
  std::copy(first, first + nd, cur);
  for (;;) {
    int16_t idx[kVarMaxDims];
    for (int k = 0; k < nd; ++k) {
      if (cur[k] < -32768 || cur[k] > 32767) return seterr(E_INDEX, d->name);
      idx[k] = static_cast<int16_t>(cur[k]);
    }
    int r = ld_var(d, idx, nd, value);
    if (r < 0) return r;
    r = deliver(value, elem, acc, w, count);
    if (r != 0) return r;
    int k = 0;
    for (; k < nd; ++k) {
      if (cur[k] < last[k]) {
        ++cur[k];
        break;
      }
      cur[k] = first[k];
    }
    if (k == nd) return 0;
  }
}

// One variable argument: its element or its range.
int walk_var(CodeUnit* u, int node, const ExprNode& a, TypedValue* value, AgrElem elem,
             TypedValue* acc, AggWork* w, int* count, int* out_type) {
  int clarg, ref;
  int16_t idx[kVarMaxDims];
  int nidx = ev_vref(u, node, &clarg, &ref, idx);
  if (nidx < 0) return nidx;
  VarDesc* d;
  int r = res_vref(u, clarg, ref, &d, 0);
  if (r < 0) return r;
  int32_t first[kVarMaxDims], last[kVarMaxDims];
  int nd = 0;
  if (a.second != 0) {
    nd = nidx;
    for (int k = 0; k < nd; ++k) first[k] = last[k] = idx[k];
    int k = 0;
    for (int j = a.second, steps = 0; j != 0 && steps <= u->exp.count; ++steps, ++k) {
      ExprNode b;
      if (k >= nd || !node_copy(u, j, &b)) return err_vref(u, clarg, ref, E_NINDEX);
      if (b.code != ND_NONE) {
        int32_t upper;
        r = calint(u, j, &upper);
        if (r < 0) return r;
        last[k] = upper;
      }
      j = b.next;
    }
  } else if (nidx == 0) {
    int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
    if (d->ndims > kVarMaxDims) return err_vref(u, clarg, ref, E_NINDEX);
    nd = give_vrange(d, sizes, lowers, kVarMaxDims);
    if (nd < 0) return nd;
    for (int k = 0; k < nd; ++k) {
      first[k] = lowers[k];
      last[k] = lowers[k] + sizes[k] - 1;
    }
  } else if (nidx == 2 && d->ndims == 1) {
    nd = 1;
    first[0] = idx[0];
    last[0] = idx[1];
  } else {
    r = ld_var(d, idx, nidx, value);
    if (r < 0) return r;
    return deliver(value, elem, acc, w, count);
  }
  for (int k = 0; k < nd; ++k) {
    if (last[k] < first[k]) {
      *out_type = d->type;
      return 0;
    }
  }
  return walk_range(d, nd, first, last, value, elem, acc, w, count);
}

}  // namespace

int agr_rng(CodeUnit* u, int first, AgrElem elem, TypedValue* acc, AggWork* w, int* out_type) {
  EvalTemp value;
  int count = 0;
  for (int node = first, steps = 0; node != 0; ++steps) {
    ExprNode a;
    if (steps > u->exp.count || !node_copy(u, node, &a)) return seterr(E_INVALID, "agr_rng");
    int r;
    if (a.code == ND_VAR || a.code == ND_SYSVAR) {
      r = walk_var(u, node, a, &value.v, elem, acc, w, &count, out_type);
    } else {
      r = calcul(&value.v, u, node);
      if (r < 0) return r;
      r = deliver(&value.v, elem, acc, w, &count);
    }
    if (r != 0) return r;
    node = a.next;
  }
  return count;
}

int agr_f(TypedValue* result, CodeUnit* u, const ExprNode* n, AgrInit init, AgrElem elem,
          AgrFinish finish) {
  const ExprNode call = *n;
  TypedValue acc{};
  AggWork w{};
  int status = init != nullptr ? init(&acc, &w) : 0;
  if (status >= 0) {
    int out_type = 0;
    int r = agr_rng(u, call.first, elem, &acc, &w, &out_type);
    if (r < 0) {
      status = r;
    } else if (r == 0) {
      acc.type = static_cast<uint16_t>(out_type);
      if (init != nullptr) status = init(&acc, &w);
    }
  }
  if (finish != nullptr) {
    status = finish(result, &acc, &w, status);
  } else if (status >= 0) {
    status = cpyval(result, &acc);
  }
  tmp_free(&acc);
  tmp_free(&w.second);
  return status < 0 ? status : 0;
}

}  // namespace tmr
