// zone_reuse.h - what a cache that keeps zones for reuse needs of the zone
// layer: the identity of the zone state and the kept flag without errors.
//
// NOTES
// A cache of handles outlives a test that sets the zone state aside, or a
// second start-up: the stamp tells it that its handles belong to another
// state. Only such caches include this header (core/text's pool of
// strings, the process cache's purge hook, the shed hooks' owners).
#pragma once

#include <cstdint>

#include "core/mem/zone.h"

namespace tmr {

// Identifies the zone state in force: it changes whenever the tables are
// set up again (tmg_init, tmg_back) or a test sets the state aside.
// (Inline: each call level asks. The stamp as the zone layer keeps it is
// 0 until the tables are first set up, which tmg_stamp_first does.)
extern const uint32_t& g_zone_stamp;
uint32_t tmg_stamp_first();
inline uint32_t tmg_stamp() {
  const uint32_t s = g_zone_stamp;
  return s != 0 ? s : tmg_stamp_first();
}

// tmg_keep (on not 0) or tmg_unkeep that records no error: 1 when done,
// 0 for a stale handle. The default zone stays kept.
int tmg_setkeep(ZoneHandle zone, int on);

// Called first by every purge (tmg_purge, tmg_getfree): a cache that leaves
// zones kept after their last use for a while (the process cache's
// releases through a memo) unkeeps them there, so that the purge sees them
// unused. It must not free a zone. Null by default; one hook, not set
// aside by tmg_test_begin.
using ZonePurgeHook = void (*)();
void tmg_set_purge_hook(ZonePurgeHook hook);

// Called when an allocation would fail for memory even after the purge:
// a layer that holds memory only to go faster (a memo's table, a block
// kept for the next calls) gives it back there, so that a program runs in
// the memory it would take without it; the allocation then tries again.
// A hook answers non-zero when it gave something back; it frees only
// blocks that nothing but its own records points at, frees no zone and
// records no error. Added once each (a hook already there is not added
// again), up to kZoneShedHooks; not set aside by tmg_test_begin, so a hook
// compares tmg_stamp with the one its records were made under.
using ZoneShedHook = int (*)();
constexpr int kZoneShedHooks = 4;
void tmg_add_shed_hook(ZoneShedHook hook);

}  // namespace tmr
