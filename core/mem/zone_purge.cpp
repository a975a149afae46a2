// zone_purge.cpp - purging unkept zones to make room, and freeing one to
// get a descriptor.
//
// NOTES
// - Only used, unkept zones whose consent callback agrees are candidates;
//   the callback is asked again in every scan, so it must have no side
//   effects.
// - A zone whose release callback refuses raises a floor: only zones with a
//   larger handle are tried after it, so every scan makes progress.
// - The purge for n bytes scans descriptors 0..1023 (zones 0 and 1 are
//   always kept, so zone 2 can go); the purge for 0 and tmg_getfree scan
//   3..1023; each scan stops at the first descriptor never taken.
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

// True when zone i may be purged: used, unkept, above the floor, not the
// excluded index, and its consent callback agrees.
static bool candidate(const ZoneState& s, int i, ZoneHandle floor, int exclude) {
  const Zone& z = s.zones[i];
  if ((z.flags & kZoneUsed) == 0 || s.kept[i] != 0) return false;
  if (z.handle <= floor || i == exclude) return false;
  return z.consent == nullptr || z.consent(z.handle) != 0;
}

int tmg_getfree() {
  if (g_zone_purge_hook != nullptr) g_zone_purge_hook();
  ZoneState& s = zone_state();
  ZoneHandle floor = 0;
  for (;;) {
    int choice = 0;
    for (int i = 3; i < s.fresh_zone; ++i) {
      if (!candidate(s, i, floor, 0)) continue;
      if (choice == 0 || s.zones[i].handle < s.zones[choice].handle) choice = i;
    }
    if (choice == 0) return 0;
    ZoneHandle h = s.zones[choice].handle;
    if (tmg_free(h) >= 0) return choice;
    floor = h;
  }
}

// The purge for 0: frees every candidate 3..1023; 1 when one went.
static int purge_all(ZoneState& s, int exclude) {
  int freed = 0;
  for (int i = 3; i < s.fresh_zone; ++i) {
    if (candidate(s, i, 0, exclude) && tmg_free(s.zones[i].handle) >= 0) freed = 1;
  }
  return freed;
}

// The zone to free for n bytes: the covering zone (bytes in use >= n) with
// the smallest handle, else the largest zone (first in index order). 0 when
// no candidate remains.
static int choose(const ZoneState& s, int64_t n, ZoneHandle floor, int exclude) {
  int choice = -1;
  for (int i = 0; i < s.fresh_zone; ++i) {
    if (!candidate(s, i, floor, exclude)) continue;
    if (choice < 0) {
      choice = i;
      continue;
    }
    const Zone& z = s.zones[i];
    const Zone& c = s.zones[choice];
    if ((z.used > c.used && c.used < n) || (z.used >= n && z.handle < c.handle)) choice = i;
  }
  return choice;
}

int tmg_purge(int64_t n, ZoneHandle requester) {
  if (g_zone_purge_hook != nullptr) g_zone_purge_hook();
  ZoneState& s = zone_state();
  int exclude = requester != 0 ? zone_valid(s, requester) : 0;
  if (exclude == 0) exclude = -1;
  if (n <= 0) return purge_all(s, exclude);
  ZoneHandle floor = 0;
  while (n > 0) {
    int i = choose(s, n, floor, exclude);
    if (i < 0) return 0;
    ZoneHandle h = s.zones[i].handle;
    uint32_t bytes = s.zones[i].used;
    if (tmg_free(h) >= 0) {
      n = n > bytes ? n - bytes : 0;
    } else {
      floor = h;
    }
  }
  return 1;
}

}  // namespace tmr
