// var_class_trans.cpp - clearing a whole class and copying values between
// the same-named variables of two classes.
//
// The copy walks both sorted descriptor arrays together. For each pair of
// equal names the index box is the intersection of the two variables'
// ranges, dimension by dimension (a variable of fewer dimensions is padded
// with size 1); a position may select one element along the last
// dimension where the sizes are not both 1. Each element is loaded,
// converted to the destination's evaluation type and stored.
//
// NOTES
// Descriptors are taken again by index for every pair: a store through an
// accessor may change the classes.
#include <algorithm>

#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {
namespace {

constexpr int kTransIndexMax = 32767;

// The index box of one pair: start indexes on each side and counts.
struct Box {
  int m;                       // dimensions of the box
  int32_t dst[kVarMaxDims];    // first destination index per dimension
  int32_t src[kVarMaxDims];    // first source index per dimension
  int32_t count[kVarMaxDims];  // elements per dimension
};

// Builds the box; 0 when nothing is to be copied for this pair.
int make_box(const VarDesc* dd, const VarDesc* sd, int pos, int mode, Box* b) {
  int32_t dsz[kVarMaxDims], dlo[kVarMaxDims], ssz[kVarMaxDims], slo[kVarMaxDims];
  b->m = std::max(dd->ndims, sd->ndims);
  if (give_vrange(dd, dsz, dlo, b->m) < 0 || give_vrange(sd, ssz, slo, b->m) < 0) {
    raz_err();  // a broken dimension chain: the pair is skipped
    return 0;
  }
  int sel = b->m - 1;  // last dimension where the sizes are not both 1
  while (sel > 0 && dsz[sel] == 1 && ssz[sel] == 1) --sel;
  for (int k = 0; k < b->m; ++k) {
    b->dst[k] = dlo[k];
    b->src[k] = slo[k];
    b->count[k] = std::min(dsz[k], ssz[k]);
  }
  int side = mode;  // > 0 destination, < 0 source, 0 none
  if (mode == 0 && (dsz[sel] > 1) != (ssz[sel] > 1)) side = dsz[sel] > 1 ? 1 : -1;
  if (side != 0) {
    int32_t extent = side > 0 ? dsz[sel] : ssz[sel];
    if (pos < 1 || pos > extent) return 0;
    (side > 0 ? b->dst : b->src)[sel] += pos - 1;
    b->count[sel] = 1;
  }
  // Indexes are 16-bit: elements past 32767 cannot be named.
  for (int k = 0; k < b->m; ++k) {
    int32_t top = std::max(b->dst[k], b->src[k]);
    if (top > kTransIndexMax) return 0;
    b->count[k] = std::min<int32_t>(b->count[k], kTransIndexMax - top + 1);
    if (b->count[k] <= 0) return 0;
  }
  return 1;
}

// Copies one element; a failure clears the error state.
void copy_elem(VarDesc* dd, VarDesc* sd, const Box& b, const int32_t* at, TypedValue* v) {
  int16_t di[kVarMaxDims], si[kVarMaxDims];
  for (int k = 0; k < b.m; ++k) {
    di[k] = static_cast<int16_t>(b.dst[k] + at[k]);
    si[k] = static_cast<int16_t>(b.src[k] + at[k]);
  }
  int r = ld_var(sd, si, sd->ndims, v);
  if (r >= 0) {
    int t = typconv(dd->type);
    r = t < 0 ? t : rsconv(v, t);
  }
  if (r >= 0) r = st_var(dd, di, dd->ndims, v);
  if (r < 0) raz_err();
}

// Copies the box of one pair, the last index varying fastest.
void copy_pair(int dst, int src, int di, int si, const Box& b) {
  int32_t at[kVarMaxDims] = {0, 0, 0, 0};
  TypedValue v{};
  for (;;) {
    VarClass* dc = cls_get(dst);
    VarClass* sc = cls_get(src);
    if (dc == nullptr || sc == nullptr || di >= dc->count || si >= sc->count) break;
    copy_elem(&dc->desc[di], &sc->desc[si], b, at, &v);
    int k = b.m - 1;
    while (k >= 0 && ++at[k] == b.count[k]) at[k--] = 0;
    if (k < 0) break;
  }
  val_release(&v);
}

}  // namespace

int raz_class(int cls) {
  VarClass* c = cls_get(cls);
  if (c == nullptr) return seterr(E_INVALID, "raz_class");
  int first = 0;
  for (int i = 0; (c = cls_get(cls)) != nullptr && i < c->count; ++i) {
    int r = raz_var(&c->desc[i], nullptr, 0);
    if (r < 0 && first == 0) first = r;
  }
  return first;
}

int trans_classe(int dst, int src, int pos, int mode) {
  if (cls_get(dst) == nullptr || cls_get(src) == nullptr) return seterr(E_NOCLASS, nullptr);
  int i = 0, j = 0;
  for (;;) {
    const VarClass* dc = cls_get(dst);
    const VarClass* sc = cls_get(src);
    if (dc == nullptr || sc == nullptr || i >= dc->count || j >= sc->count) break;
    const VarDesc* dd = &dc->desc[i];
    const VarDesc* sd = &sc->desc[j];
    int r = vname_cmp(dd->name, sd->name);
    if (r < 0) {
      ++i;
      continue;
    }
    if (r > 0) {
      ++j;
      continue;
    }
    if (dd->ndims < 1 || dd->ndims > kVarMaxDims || sd->ndims < 1 || sd->ndims > kVarMaxDims)
      return seterr(E_INVALID, "trans_classe 1");
    if (mode == 0 && (dd->ndims - sd->ndims > 1 || sd->ndims - dd->ndims > 1)) return 0;
    Box b;
    if (make_box(dd, sd, pos, mode, &b) != 0) copy_pair(dst, src, i, j, b);
    ++i;
    ++j;
  }
  return 0;
}

}  // namespace tmr
