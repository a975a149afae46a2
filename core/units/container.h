// container.h - growable pools of fixed-size elements.
//
// A Container is one pool of a compiled unit (code_unit.h): an array of
// fixed-size elements in a memory zone, numbered from 1. Slot 0 exists in
// every allocated pool and holds no element, so 0 is never a valid element
// number and instructions and nodes use 0 for none. Element i lies at
// buffer + i x element size.
//
// After a pool is first allocated its slot 0 is all zero bytes; the slots
// above the count are undefined. With the limit flag the capacity stays
// below 65536 slots, so every element number fits an unsigned 16-bit word.
//
// NOTES
// Memory comes from the container's zone. A first allocation that fails
// follows the zone layer's rule (zone.h): the zone itself may be freed when
// it is not the default zone; a failed growth of an allocated pool leaves
// the pool and its zone as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

constexpr uint32_t kPoolUnique = 0x01;  // equal elements are stored once
constexpr uint32_t kPoolLimit = 0x02;   // capacity stays below 65536 slots
constexpr uint32_t kPoolOfUnit = 0x04;  // a pool of a compiled unit (set by
                                        // ini_ctx): its moves are counted
constexpr int32_t kPoolMaxSlots = 65536;

// The moves of the compiled units' pools: a number taken anew whenever a
// pool of a unit (kPoolOfUnit) that has a buffer grows it (its elements
// may move) or loses it (gc_fre, fre_exp). With a unit's `ident`
// (code_unit.h) it tells a unit as it was: same ident and same moves
// number, the same unit with its pools where they were (elements added
// within a pool's room move nothing). Never 0.
extern uint32_t g_unit_moves;
inline uint32_t unit_moves() { return g_unit_moves; }

// A new moves number (unit_moves).
void unit_moved();

struct Container {
  ZoneHandle zone;   // zone of the buffer (the unit's zone)
  uint8_t* buf;      // address of slot 0, null before the first allocation
  int32_t cap;       // element slots allocated, slot 0 included
  int32_t count;     // number of the highest element in use
  int32_t esize;     // element size in bytes
  int32_t step;      // growth step in elements
  uint32_t flags;    // kPoolUnique, kPoolLimit
};

// Sets the container up empty on `zone`: no buffer, capacity 0, count 0.
// `unique` and `limit` not 0 set the flags.
void gc_ini(Container* c, ZoneHandle zone, int esize, int step, int unique,
            int limit);

// Makes room for n more elements (n >= 0). Returns 0 when count + n is
// below the capacity already; else grows the capacity by whole steps to
// capacity + step x ((count + n - capacity + 1) / step + 1). A first
// allocation clears slot 0 only.
// Errors: 31 "gc_ext" when the new capacity would reach 65536 with the
// limit flag (or pass 2^31 bytes without it), 26 "gc_ext" for a negative n
// or an element size or step below 1; the zone's memory error. The pool is
// unchanged on failure.
int gc_ext(Container* c, int n);

// Appends n elements (n x element size bytes from `elems`) and returns the
// number of the first. On a unique container an equal run of n elements
// already stored (byte for byte) gives its first number and nothing is
// added. Errors: those of gc_ext; 26 "gc_add" for n below 1 or null
// elements.
int gc_add(Container* c, const void* elems, int n);

// gc_add without the look for an equal run on a unique container: for a
// caller that knows none is stored (it keeps an index of the pool).
int gc_put(Container* c, const void* elems, int n);

// Address of element i: buffer + i x element size. No check.
inline void* gc_item(const Container* c, int i) {
  return c->buf + static_cast<ptrdiff_t>(i) * c->esize;
}

// The count (number of the highest element in use).
int gc_len(const Container* c);

// When the container's zone is live, frees that whole zone and empties the
// container (zone, buffer, capacity and count 0); a stale or null zone
// leaves it as it is. Returns 0; when the free fails, clears the error state
// and fails with error 26 named "can't free the container".
int gc_fre(Container* c);

}  // namespace tmr
