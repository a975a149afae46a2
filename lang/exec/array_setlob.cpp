// array_setlob.cpp - Setlob: a large text cut into an array of fixed-size
// text elements, or a large text built from values.
//
// Destination of the large-text type (381): the source values are joined
// with the steps of sum (texts concatenated, a date by its compact text)
// and stored into the destination element. Destination of fixed UCS-2
// texts (378): the source is one element holding a large text, cut into
// pieces of the element length, piece j into element first + j, the rest
// of the range emptied.
//
// NOTES
// - The compiler hands the source over as a node of code 0 whose first
//   argument is the list of values (`Setlob V With a, b`); the executor
//   reads the list from under it. Any other operand fits neither form.
// - The destination is a variable with at most one index and an optional
//   upper bound ("T", "T(2)", "T(2..3)"): a whole array is its range, an
//   element alone is that element (the text beyond its length is
//   dropped), and an index with a bound runs to the bound.
// - A store that fails does not stop the others; the first failure is the
//   statement's error.
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/exec/array_stmt.h"
#include "lang/exec/array_stmt_internal.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

struct Dest {
  VarDesc* d = nullptr;
  int16_t idx[kVarMaxDims] = {};
  int nidx = 0;
  int32_t first = 0;  // first index of the range
  int32_t count = 0;  // elements of the range
};

int get_dest(CodeUnit* u, int node, Dest* out) {
  if (!is_ref(u, node)) return seterr(E_BOUNDS, "Setlob");
  int n = ev_vdesc(u, node, 0, &out->d, out->idx);
  if (n < 0) return n;
  out->nidx = n;
  VarDesc* d = out->d;
  if (d->ndims > 1) {
    if (n != d->ndims) return seterr(E_BOUNDS, "Setlob");
    out->count = 1;
    return 0;
  }
  if (n > 1) return seterr(E_BOUNDS, "Setlob");
  int32_t last = d->lower + d->dim - 1;
  out->first = n == 1 ? out->idx[0] : d->lower;
  int bound = gtep(u, node)->second;
  if (bound != 0 && gtep(u, bound)->code != ND_NONE) {
    int32_t upper;
    int r = calint(u, bound, &upper);
    if (r < 0) return r;
    if (upper < last) last = upper;
  } else if (n == 1) {
    last = out->first;  // every dimension indexed: that one element
  }
  if (out->first < d->lower || out->first > d->lower + d->dim - 1)
    return arr_index_err(E_INDEX, d, out->first);
  out->count = last - out->first + 1;
  return 0;
}

// Values joined into a large text.
int set_long(CodeUnit* u, int list, Dest& dst) {
  TypedValue acc{};
  AggWork w{};
  int out_type = 0;
  int r = sum_init(&acc, &w);
  if (r >= 0) r = agr_rng(u, list, sum_elem, &acc, &w, &out_type);
  if (r >= 0 && acc.type != VT_LONGTEXT) r = seterr(E_TYPE, "setlb");
  if (r >= 0) {
    int16_t at = static_cast<int16_t>(dst.first);
    r = st_var(dst.d, dst.nidx > 0 ? dst.idx : &at, dst.nidx > 0 ? dst.nidx : 1, &acc);
    if (r >= 0) arr_changed(dst.d, dst.first);
  }
  tmp_free(&acc);
  tmp_free(&w.second);
  return r < 0 ? r : 0;
}

// A large text cut into the elements of a fixed-text array.
int set_pieces(CodeUnit* u, int list, Dest& dst) {
  if (dst.d->type != VT_TEXT16 || dst.d->ndims != 1 || dst.d->sizecode == 0 || !is_ref(u, list) ||
      gtep(u, list)->next != 0)
    return seterr(E_BOUNDS, "Setlob");
  int16_t idx[kVarMaxDims];
  VarDesc* src;
  int n = ev_vdesc(u, list, 0, &src, idx);
  if (n < 0) return n;
  if (gtep(u, list)->second != 0) return seterr(E_BOUNDS, "Setlob");
  EvalTemp text;
  int r = ld_var(src, idx, n, &text.v);
  if (r < 0) return r;
  if (text.v.type != VT_LONGTEXT) return seterr(E_BOUNDS, "Setlob");
  std::u16string all = text.v.text != nullptr ? wst_buf(text.v.text) : u"";
  size_t len = dst.d->sizecode;
  int first_err = 0;
  EvalTemp piece;
  r = val_text(&piece.v, static_cast<int>(len));
  if (r < 0) return r;
  piece.v.type = VT_LONGTEXT;
  for (int32_t j = 0; j < dst.count; ++j) {
    size_t at = static_cast<size_t>(j) * len;
    std::u16string part = at < all.size() ? all.substr(at, len) : std::u16string();
    r = wst_set(piece.v.text, part.c_str());
    int16_t i = static_cast<int16_t>(dst.first + j);
    if (r >= 0) r = st_var(dst.d, &i, 1, &piece.v);
    if (r < 0 && first_err == 0) first_err = r;
  }
  arr_changed(dst.d, dst.first + dst.count);
  return first_err;
}

}  // namespace

int setlb(CodeUnit* u, int i) {
  const InstrRec in = *gtins(u, i);
  ArrGuard guard;
  if (guard.refused) return seterr(E_INVALID, "Setlob");
  Dest dst;
  int r = get_dest(u, in.op1, &dst);
  // The list of values under the source's node of code 0 (0: none).
  const ExprNode* src = in.op2 >= 1 && in.op2 <= u->exp.count ? gtep(u, in.op2) : nullptr;
  const int list = src != nullptr && src->code == ND_NONE ? src->first : 0;
  if (r >= 0 && list == 0) r = seterr(E_BOUNDS, "Setlob");
  if (r >= 0) r = dst.d->type == VT_LONGTEXT ? set_long(u, list, dst) : set_pieces(u, list, dst);
  return r < 0 ? r : in.next;
}

}  // namespace tmr
