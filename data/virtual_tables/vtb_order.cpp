// vtb_order.cpp - sorting a virtual table's records by a declared key.
//
// NOTES
// Each key part is evaluated once into a ValueSortKey (a total order).
#include "data/virtual_tables/vtb_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

constexpr int kMaxParts = 16;

}  // namespace

int vtb_order(int32_t* order, int32_t n, int nparts, const uint8_t* desc, VtbPartFn load,
              void* ctx) {
  if (nparts > kMaxParts || nparts < 0) return seterr(E_NINDEX, "vtb_order");
  std::vector<ValueSortKey> keys(static_cast<size_t>(n) * static_cast<size_t>(nparts));
  for (int32_t r = 0; r < n; r++) {
    for (int p = 0; p < nparts; p++) {
      TypedValue v{};
      if (load(ctx, r, p, &v) < 0) {
        raz_err();
      } else {
        keys[static_cast<size_t>(r) * nparts + p] = sort_key_of(&v);
      }
      tmp_free(&v);
    }
  }
  std::iota(order, order + n, 0);
  std::sort(order, order + n, [&](int32_t a, int32_t b) {
    for (int p = 0; p < nparts; p++) {
      int c = sort_key_cmp(keys[static_cast<size_t>(a) * nparts + p], keys[static_cast<size_t>(b) * nparts + p]);
      if (c != 0) return desc[p] ? c > 0 : c < 0;
    }
    return a < b;
  });
  for (int32_t i = 0; i < n; i++) order[n + i] = order[n - 1 - i];
  return 0;
}

}  // namespace tmr
