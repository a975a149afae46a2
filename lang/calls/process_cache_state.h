// process_cache_state.h - the state of the process cache, shared by the
// files of the cache (process_cache*.cpp). Not for other modules: they go
// through process_cache.h.
#pragma once

#include <cstdint>
#include <cstdio>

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
  FILE* trace = nullptr;
  int64_t total_ms = 0;                 // running totals of the trace
  int64_t total_kb = 0;
  ProcEntry entries[kProcEntries + 1];  // [1..254]; [0] unused
};

ProcCache& prc_state();

// A new stamp: an entry got or lost its unit.
inline void prc_restamp(ProcCache& c) {
  if (++c.stamp == 0) c.stamp = 1;
}

// Writes to the trace stream when one is set (printf form).
void prc_trc(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes the trace stream when one is set.
void prc_trc_flush();

}  // namespace tmr
