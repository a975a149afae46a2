// container.cpp - growable pools of fixed-size elements.
//
// NOTES
// Capacities and sizes are computed in 64 bits before they are checked, so
// an absurd request fails instead of wrapping.
#include "core/units/container.h"

#include <cstring>

#include "core/mem/mem.h"

namespace tmr {

uint32_t g_unit_moves = 1;

void unit_moved() {
  if (++g_unit_moves == 0) g_unit_moves = 1;
  world_moved();  // (the keepers of translations look again too: core/mem zone.h)
}

void gc_ini(Container* c, ZoneHandle zone, int esize, int step, int unique,
            int limit) {
  c->zone = zone;
  c->buf = nullptr;
  c->cap = 0;
  c->count = 0;
  c->esize = esize;
  c->step = step;
  c->flags = (unique ? kPoolUnique : 0) | (limit ? kPoolLimit : 0);
}

int gc_ext(Container* c, int n) {
  if (n < 0 || c->esize < 1 || c->step < 1) return seterr(E_INVALID, "gc_ext");
  int64_t need = int64_t{c->count} + n;
  if (need < c->cap) return 0;
  int64_t cap = c->cap + int64_t{c->step} * ((need - c->cap + 1) / c->step + 1);
  if ((c->flags & kPoolLimit) && cap >= kPoolMaxSlots)
    return seterr(E_NOMEM, "gc_ext");
  int64_t bytes = cap * c->esize;
  if (bytes > INT32_MAX) return seterr(E_NOMEM, "gc_ext");
  uint8_t* p;
  if (c->cap == 0) {
    p = static_cast<uint8_t*>(tmg_malloc(c->zone, static_cast<size_t>(bytes)));
    if (p == nullptr) return -err_last();
    std::memset(p, 0, static_cast<size_t>(c->esize));
  } else {
    p = static_cast<uint8_t*>(
        tmg_realloc(c->zone, c->buf, static_cast<size_t>(bytes)));
    if (p == nullptr) return -err_last();
    if (c->flags & kPoolOfUnit) unit_moved();
  }
  c->buf = p;
  c->cap = static_cast<int32_t>(cap);
  return 0;
}

// The first element i (1..count - n + 1) whose run of n elements equals
// `elems`, or 0.
static int find_run(const Container* c, const void* elems, int n) {
  size_t len = static_cast<size_t>(n) * static_cast<size_t>(c->esize);
  for (int i = 1; i + n - 1 <= c->count; ++i)
    if (std::memcmp(gc_item(c, i), elems, len) == 0) return i;
  return 0;
}

int gc_add(Container* c, const void* elems, int n) {
  if (n < 1 || elems == nullptr) return seterr(E_INVALID, "gc_add");
  if (c->flags & kPoolUnique) {
    int i = find_run(c, elems, n);
    if (i > 0) return i;
  }
  return gc_put(c, elems, n);
}

int gc_put(Container* c, const void* elems, int n) {
  if (n < 1 || elems == nullptr) return seterr(E_INVALID, "gc_put");
  // gc_ext only when the room is not already there (its own checks and
  // test, without the call).
  if (c->esize < 1 || c->step < 1 || int64_t{c->count} + n >= c->cap) {
    int r = gc_ext(c, n);
    if (r < 0) return r;
  }
  int first = c->count + 1;
  void* to = gc_item(c, first);
  size_t len = static_cast<size_t>(n) * static_cast<size_t>(c->esize);
  // The element sizes of the compiled units' pools, copied inline.
  switch (len) {
    case 4: std::memcpy(to, elems, 4); break;
    case 12: std::memcpy(to, elems, 12); break;
    default: std::memcpy(to, elems, len); break;
  }
  c->count += n;
  return first;
}

int gc_len(const Container* c) { return c->count; }

int gc_fre(Container* c) {
  if (c->zone == 0 || tmg_index(c->zone) == 0) return 0;
  if (tmg_free(c->zone) < 0) {
    raz_err();
    return seterr(E_INVALID, "can't free the container");
  }
  c->zone = 0;
  c->buf = nullptr;
  c->cap = 0;
  c->count = 0;
  if (c->flags & kPoolOfUnit) unit_moved();
  return 0;
}

}  // namespace tmr
