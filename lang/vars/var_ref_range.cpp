// var_ref_range.cpp - index ranges of a variable passed as an argument.
//
// A range gives, for each dimension of the variable, a first index and a
// count; a count of 0 is a single fixed position (the dimension takes no
// index of a parameter bound to it). Dimensions without an index of their
// own cover their whole extent.
//
// NOTES
// A fixed position (count 0) must itself lie inside the dimension.
#include <algorithm>

#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_ref.h"

namespace tmr {

int set_rng(VarDesc* d, const int32_t* first, const int32_t* count, int n, ArgRec* a) {
  int nd = d->ndims;
  if (n > nd) return seterr(E_NINDEX, d->name);
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  if (nd < 1 || nd > kVarMaxDims || give_vrange(d, sizes, lowers, nd) != nd)
    return seterr(E_INVALID, d->name);
  for (int k = 0; k < n; ++k) {
    if (count[k] < 0) return seterr(E_BOUNDS, d->name);
    int64_t end = static_cast<int64_t>(first[k]) + std::max<int32_t>(count[k], 1);
    if (first[k] < lowers[k] || first[k] > 32767 ||
        end > static_cast<int64_t>(lowers[k]) + sizes[k])
      return seterr(E_INDEX, d->name);
  }
  a->desc = d;
  a->cls = d->cls;
  a->mode = kArgByRef;
  a->ndims = static_cast<uint16_t>(nd);
  for (int k = 0; k < nd; ++k) {
    a->first[k] = static_cast<int16_t>(k < n ? first[k] : lowers[k]);
    a->count[k] = static_cast<uint16_t>(k < n ? count[k] : sizes[k]);
  }
  return nd;
}

}  // namespace tmr
