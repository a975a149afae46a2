// zone_keep.h - keeping and unkeeping a live zone in place, for the code
// that keeps a zone while it runs something and unkeeps it after (a call's
// class L): the common case without a call into the zone layer.
//
// NOTES
// - The kept state of every descriptor lives in g_zone_kept (1 kept, 0
//   not, 0 for a free descriptor), the zone layer's own table: the zone
//   layer and the two functions below are its only writers. A handle the
//   live mirror (g_zone_live, zone.h) holds is valid, so its entry is
//   written at once; anything else goes to tmg_keep (its checks and
//   errors). Unkeeping in place takes the index tmg_live gave.
#pragma once

#include <cstdint>

#include "core/mem/zone.h"

namespace tmr {

extern uint8_t* const g_zone_kept;  // indexed by descriptor

// The descriptor index of a handle the live mirror holds, else 0: what
// tmg_index gives once the tables are set up (as they are for whoever
// holds a zone), without its set-up or full check, in the caller's frame
// however large that frame is.
[[gnu::always_inline]] inline int tmg_live(ZoneHandle zone) {
  const int i = zone & (kZoneCount - 1);
  return zone > 0 && g_zone_live[i] == zone ? i : 0;
}

// tmg_keep: 0, or error 26 "tmg_keep" for a stale handle.
[[gnu::always_inline]] inline int tmg_keep_in(ZoneHandle zone) {
  if (const int i = tmg_live(zone); i != 0) [[likely]] {
    g_zone_kept[i] = 1;
    return 0;
  }
  return tmg_keep(zone);
}

// tmg_keep of the zone whose descriptor index `i` tmg_live (or tmg_index)
// has just given for its handle.
[[gnu::always_inline]] inline void tmg_keep_at(int i) { g_zone_kept[i] = 1; }

// tmg_unkeep of the zone whose descriptor index `i` tmg_live (or
// tmg_index) has just given for its handle: the default zone stays kept.
[[gnu::always_inline]] inline void tmg_unkeep_at(int i) {
  if (i != 1) g_zone_kept[i] = 0;
}

}  // namespace tmr
