// wstring_pool.h - strings of temporaries kept for reuse.
//
// A value's text made and dropped again and again (every temporary of an
// expression) reuses a string kept from an earlier one, with its zone,
// instead of making and freeing a zone each time. A kept string's zone is
// unkept while it waits, so that a purge for memory may free it; at most
// kWstPoolSize strings of at most kWstPoolCap characters wait at a time.
//
// NOTES
// Included by the few places that make or drop values' texts and by the
// figures of memory in use; the strings themselves are wstring.h's.
#pragma once

#include <cstdint>

#include "core/text/wstring.h"

namespace tmr {

constexpr int kWstPoolSize = 4;
constexpr int32_t kWstPoolCap = 512;

// wst_new(0, n) that takes a waiting string when one is still valid: it is
// emptied, its zone kept again and its buffer grown to room for n
// characters. Returns null on a memory failure (error recorded, as wst_new).
WString* wst_take(int n);

// Hands back a string made in a zone of its own (wst_new(0, ...) or
// wst_take) that nothing uses any more: it waits for wst_take when there is
// room and it is small enough, else its zone is freed (as tmg_free would).
// A null string or one whose zone is already stale does nothing.
void wst_give(WString* ws);

// Frees the zones of the strings waiting for wst_take, so that the memory
// in use is what the texts still held take (for the figures of memory in
// use and their checks).
void wst_pool_drain();

}  // namespace tmr
