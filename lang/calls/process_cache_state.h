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

// An idle entry's unit taken back with one use (the memo's hit): returns
// the entry's index.
inline int prc_idle_take(ProcCache& c, ProcEntry& e, int entry, CodeUnit* u, CodeUnit** out) {
  e.idle = false;
  --c.idle;
  u->uses = 1;
  *out = u;
  return entry;
}

// The hit of a memo of the caller's own constant name (kept and dropped
// with the memo, so the memo is one of that name) on its idle entry (process_cache.h rls_prgm), in the caller's frame: the
// unit taken back with one use, its entry returned. 0: not such a hit
// (prc_getm then).
inline int prc_memo_idle(const ProcMemo& m, CodeUnit** out) {
  ProcCache& c = g_prc_cache;
  if (m.stamp != c.stamp || c.trace != nullptr) return 0;
  // (A memo of the cache's stamp names an entry of 1..top.)
  ProcEntry& e = c.entries[m.entry];
  CodeUnit* u = e.unit;
  if (!e.idle || u != m.unit || tmg_live(e.zone) == 0) return 0;
  return prc_idle_take(c, e, m.entry, u, out);
}

// rls_prgm of a unit's last use, when it marks the memo's entry idle, in
// the caller's frame; else rls_prgm. (A unit an entry holds is a process
// read by the loader; while in use its zone lives.)
inline void rls_prgm_in(CodeUnit* u, const ProcMemo& m) {
  ProcCache& c = g_prc_cache;
  if (u != nullptr && u->uses == 1) {
    ProcEntry& e = c.entries[m.entry];  // (0..254: [0] holds no unit)
    if (e.unit == u && !e.idle) {
      u->uses = 0;
      e.idle = true;
      ++c.idle;
      return;
    }
  }
  rls_prgm(u, m);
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
