// zone_table.cpp - the zone descriptor table: new zones, handles, flags and
// queries.
//
// NOTES
// - A handle is the descriptor index (low 10 bits) plus 1024 times a
//   generation count; it is valid when the descriptor is used and holds
//   exactly that handle. Handle 0 (zone 0) is never valid.
// - The state is set up on first use when no start-up ran (system heap,
//   largest limit), so that library code works in tests without Ini_malloc.
#include <cstring>

#include "core/err/err.h"
#include "core/mem/zone.h"
#include "core/mem/zone_keep.h"
#include "core/mem/zone_reuse.h"
#include "core/mem/zone_state.h"

namespace tmr {

ZoneState g_zone_state;
ZoneHandle g_zone_live[kZoneCount];
uint8_t* const g_zone_kept = g_zone_state.kept;
const uint32_t& g_zone_stamp = g_zone_state.stamp;
ZoneFreedHook g_zone_freed_hook = nullptr;
ZonePurgeHook g_zone_purge_hook = nullptr;
static ZoneShedHook g_zone_shed_hooks[kZoneShedHooks];

// One past the highest entry of g_zone_live that may hold a handle (at
// least the two zones of a set-up): zone_live_sync clears no further, so a
// session's set-up writes the few entries it took, not all 1,024.
static int g_live_end = 2;

bool zone_round(uint64_t size, uint32_t* rounded) {
  if (size > UINT32_MAX) return false;
  uint64_t r = ((size + 4 + 63) & ~uint64_t{63}) - 4;
  if (r > UINT32_MAX) return false;
  *rounded = static_cast<uint32_t>(r);
  return true;
}

uint32_t zone_next_stamp() {
  static uint32_t last = 0;
  return ++last;
}

// Resets the descriptor table: zones 0 and 1 used and kept, the others free
// (none freed yet, all fresh from 2 on).
void tmg_init() {
  ZoneState& s = g_zone_state;
  s.stamp = zone_next_stamp();
  // Only the descriptors taken since the last reset hold anything.
  int taken = s.fresh_zone < 2 ? 2 : (s.fresh_zone > kZoneCount ? kZoneCount : s.fresh_zone);
  for (int i = 0; i < taken; ++i) {
    s.zones[i] = Zone{};
    s.kept[i] = 0;
  }
  for (int i = 0; i < 2; ++i) {
    Zone& z = s.zones[i];
    z.handle = i;
    z.flags = kZoneUsed;
    s.kept[i] = 1;
    z.next = z.prev = -1;
  }
  s.free_zone = -1;
  s.fresh_zone = 2;
  zone_live_sync(s);
}

// Makes a new zone, used and kept, with no blocks. Returns its handle, or 0
// with error 31 when no descriptor is free and none can be freed.
ZoneHandle tmg_new(ZoneReleaseFn release, ZoneConsentFn consent) {
  ZoneState& s = zone_state();
  if (s.free_zone < 0 && s.fresh_zone >= kZoneCount) tmg_getfree();
  int i;
  if (s.free_zone >= 0) {
    i = s.free_zone;
    s.free_zone = s.zones[i].next;
    if (s.free_zone >= 0) s.zones[s.free_zone].prev = -1;
  } else if (s.fresh_zone < kZoneCount) {
    i = s.fresh_zone++;
    s.zones[i].handle = i;
  } else {
    seterr(E_NOMEM, "");
    return 0;
  }
  Zone& z = s.zones[i];
  z.used = 0;
  z.first = 0;
  z.release = release;
  z.consent = consent;
  z.next = z.prev = -1;
  z.flags = kZoneUsed;
  s.kept[i] = 1;
  g_zone_live[i] = z.handle;
  if (i >= g_live_end) g_live_end = i + 1;
  return z.handle;
}

// Sets or clears `flag` of a valid zone. Returns 0 or error 26 `name`.
static int set_flag(ZoneHandle zone, uint32_t flag, bool on, const char* name) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  if (i == 0) return seterr(E_INVALID, name);
  if (on) {
    s.zones[i].flags |= flag;
  } else {
    s.zones[i].flags &= ~flag;
  }
  return 0;
}

// The index of a handle the live mirror holds (a used descriptor of a set-up
// state), else 0: the callers then take the full check.
static int live_index(ZoneHandle zone) {
  int i = zone & (kZoneCount - 1);
  return zone > 0 && g_zone_live[i] == zone ? i : 0;
}

// The kept state of a valid zone set or cleared (the default zone stays
// kept); 0 for a stale handle.
static int set_kept(ZoneHandle zone, bool on) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  if (i == 0) return 0;
  if (on || i != 1) s.kept[i] = on ? 1 : 0;
  return 1;
}

// (A live handle is served in place; zone_keep.h has the same in line.)
int tmg_keep(ZoneHandle zone) {
  if (int i = live_index(zone); i != 0) {
    g_zone_state.kept[i] = 1;
    return 0;
  }
  return set_kept(zone, true) != 0 ? 0 : seterr(E_INVALID, "tmg_keep");
}

int tmg_unkeep(ZoneHandle zone) {
  if (int i = live_index(zone); i > 1) {  // the default zone stays kept
    g_zone_state.kept[i] = 0;
    return 0;
  }
  return set_kept(zone, false) != 0 ? 0 : seterr(E_INVALID, "tmg_unkeep");
}
int tmg_lock(ZoneHandle zone) { return set_flag(zone, kZoneLocked, true, "tmg_lock"); }
int tmg_unlock(ZoneHandle zone) { return set_flag(zone, kZoneLocked, false, "tmg_unlock"); }

int tmg_setkeep(ZoneHandle zone, int on) { return set_kept(zone, on != 0); }

ZoneHandle tmg_dzone() { return zone_state().zones[1].handle; }

int tmg_index_slow(ZoneHandle zone) { return zone_valid(zone_state(), zone); }

void zone_live_sync(const ZoneState& s) {
  world_moved();
  int taken = s.fresh_zone > kZoneCount ? kZoneCount : s.fresh_zone;
  if (taken < 2) taken = 2;
  int end = g_live_end > taken ? g_live_end : taken;
  for (int i = 0; i < end; ++i) {
    g_zone_live[i] = 0;
    if (i >= taken) continue;
    const Zone& z = s.zones[i];
    if (s.ready && zone_valid(s, z.handle) == i) g_zone_live[i] = z.handle;
  }
  g_live_end = taken;
}

int tmg_iskept(ZoneHandle zone) {
  if (int i = live_index(zone); i != 0)
    return g_zone_state.kept[i];
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  return i != 0 ? s.kept[i] : 0;
}

int tmg_islocked(ZoneHandle zone) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  return i != 0 && (s.zones[i].flags & kZoneLocked) != 0 ? 1 : 0;
}

ZoneHandle tmg_handle(int index) {
  if (index < 0 || index >= kZoneCount) return 0;
  const ZoneState& s = zone_state();
  return index < s.fresh_zone ? s.zones[index].handle : index;
}

// Sums the sizes of the zone's blocks by a scan of the block table's
// entries taken so far.
uint32_t tmg_size(ZoneHandle zone) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  if (i == 0) return 0;
  uint32_t sum = 0;
  for (int e = 1; e < s.fresh_block; ++e) {
    if (s.blocks[e].zone == i) sum += s.blocks[e].size;
  }
  return sum;
}

uint32_t tmg_used() { return zone_state().total; }
uint32_t tmg_stamp_first() { return zone_state().stamp; }
uint32_t tmg_limit() { return zone_state().limit; }

void tmg_set_freed_hook(ZoneFreedHook hook) { g_zone_freed_hook = hook; }
void tmg_set_purge_hook(ZonePurgeHook hook) { g_zone_purge_hook = hook; }

void tmg_add_shed_hook(ZoneShedHook hook) {
  for (ZoneShedHook& h : g_zone_shed_hooks) {
    if (h == hook) return;
    if (h == nullptr) {
      h = hook;
      return;
    }
  }
}

int zone_shed() {
  int gave = 0;
  for (ZoneShedHook h : g_zone_shed_hooks) {
    if (h != nullptr && h() != 0) gave = 1;
  }
  return gave;
}

}  // namespace tmr
