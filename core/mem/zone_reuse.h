// zone_reuse.h - what a cache that keeps zones for reuse needs of the zone
// layer: the identity of the zone state and the kept flag without errors.
//
// NOTES
// A cache of handles outlives a test that sets the zone state aside, or a
// second start-up: the stamp tells it that its handles belong to another
// state. Only such caches include this header (core/text's pool of strings).
#pragma once

#include <cstdint>

#include "core/mem/zone.h"

namespace tmr {

// Identifies the zone state in force: it changes whenever the tables are
// set up again (tmg_init, tmg_back) or a test sets the state aside.
uint32_t tmg_stamp();

// tmg_keep (on not 0) or tmg_unkeep that records no error: 1 when done,
// 0 for a stale handle. The default zone stays kept.
int tmg_setkeep(ZoneHandle zone, int on);

}  // namespace tmr
