// process_cache_state.h - the state of the process cache, shared by the
// files of the cache (process_cache*.cpp) and by the label calls that take
// and give back a memo's unit in their own frame. Not for other modules:
// they go through process_cache.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/mem/zone_keep.h"
#include "lang/calls/process_cache.h"

namespace tmr {

// The counts come before the entries, so that they share a page with the
// first entries: the constructor that sets them writes no page of its own.
struct ProcCache {
  int32_t size = kProcSizeStart;        // storage of `tmrmpr`
  int inuse = 0;                        // entries whose zone is kept
  int next_free = 0;
  int next_victim = 0;
  int top = 0;                          // highest entry that ever held a unit:
                                        // the scans stop there, so a session
                                        // touches only the entries it used
  uint32_t stamp = 1;                   // new value whenever an entry gets or
                                        // loses a unit (never 0): memos of
                                        // a lookup (ProcMemo) hold while it
                                        // stays
  int idle = 0;                         // entries marked idle (ProcEntry::idle)
  uint32_t hold = 1;                    // new value whenever an idle entry stops
                                        // being idle or a trace stream is set
                                        // (never 0): ProcMemo::hold
  FILE* trace = nullptr;
  int64_t total_ms = 0;                 // running totals of the trace
  int64_t total_kb = 0;
  ProcEntry entries[kProcEntries + 1];  // [1..254]; [0] unused
};

// The cache (process_cache.cpp).
extern ProcCache g_prc_cache;

ProcCache& prc_state();
// The state with its idle entries settled (process_cache.h rls_prgm): for
// whatever reads the kept states or the in-use count.
ProcCache& prc_settled();

// The hit of a memo whose entry held its unit for it when the memo last
// looked and holds it since (no hold dropped: process_cache.h rls_prgm),
// in the caller's frame: the unit taken with one more use. False: not
// such a hit (prc_getm then). (Zones go with their release callback,
// which empties the entry: a live zone is the entry's still.)
inline bool prc_memo_held(const ProcMemo& m, CodeUnit** out) {
  if (m.hold != g_prc_cache.hold || tmg_live(m.zone) == 0) return false;
  ++m.unit->uses;
  *out = m.unit;
  return true;
}

// Drops every memo's hit (ProcMemo::hold).
inline void prc_unhold(ProcCache& c) {
  if (++c.hold == 0) c.hold = 1;
}

// A new stamp: an entry got or lost its unit.
inline void prc_restamp(ProcCache& c) {
  if (++c.stamp == 0) c.stamp = 1;
}

// Writes to the trace stream when one is set (printf form).
void prc_trc(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes the trace stream when one is set.
void prc_trc_flush();

}  // namespace tmr
