// dir_walk_list.cpp - the growing list of a directory walk.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/files/dir_walk.h"

namespace tmr {

int lst_grow(WalkCtx* ctx) {
  if (ctx == nullptr || ctx->esize < 1) return seterr(E_INVALID, "lst_grow");
  if (ctx->count < ctx->cap) return 0;
  // A list that is full grows by at least 64 entries. With count 64 and cap 64, more is 1, raised
  // to 64, giving cap 128. With count 300 and cap 128, more is 173, giving cap 301.
  int64_t more = ctx->count - ctx->cap + 1;
  if (more < kWalkGrowth) more = kWalkGrowth;
  int64_t cap = ctx->cap + more;
  // The product is computed in 64 bits, so it cannot overflow before the limit check.
  int64_t bytes = cap * ctx->esize;
  if (bytes > INT32_MAX) return seterr(E_INVALID, "lst_grow");
  void* list = ctx->list == nullptr
                   ? tmg_malloc(ctx->zone, static_cast<size_t>(bytes))
                   : tmg_realloc(ctx->zone, ctx->list, static_cast<size_t>(bytes));
  if (list == nullptr) {
    // The zone layer's own recorded error is passed on when there is one.
    int n = err_last();  // recorded by the zone layer
    return n > 0 ? -n : seterr(E_NOMEM, "");
  }
  ctx->list = list;
  ctx->cap = static_cast<int>(cap);
  return 0;
}

}  // namespace tmr
