// zone_limit.cpp - start-up of the zone layer and the memory limit.
//
// NOTES
// - The limit only rises, below 2^21 KB. With the own heap every rise adds a
//   chunk of the difference to the heap, so the heap always spans the limit.
// - tmg_back gives back the blocks of an earlier set-up before it empties
//   the block table, so that a second start-up (tests) leaks nothing.
#include "core/err/err.h"
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

int Ini_malloc(int limit_kb, int mode) {
  // A first set-up resets the descriptors in tmg_back.
  if (g_zone_state.ready) tmg_init();
  return tmg_back(limit_kb, mode);
}

// Gives every block still in the table back to the back end that took it.
static void release_blocks(ZoneState& s) {
  for (int e = 1; e < s.fresh_block; ++e) {
    if (s.blocks[e].zone != 0) s.back.fr(s.blocks[e].addr);
  }
  own_heap_release(s.heap);
}

// Empties the block table: the entries taken since it was last emptied are
// cleared, and all of them are fresh again from entry 1 on.
static void reset_blocks(ZoneState& s) {
  for (int e = 0; e < s.fresh_block && e < kZoneBlockCount; ++e) s.blocks[e] = ZoneBlock{};
  s.free_block = 1;
  s.fresh_block = 1;
  for (int i = 0; i < s.fresh_zone && i < kZoneCount; ++i) {
    s.zones[i].used = 0;
    s.zones[i].first = 0;
  }
}

int tmg_back(int limit_kb, int mode) {
  ZoneState& s = g_zone_state;
  if (s.ready) {
    release_blocks(s);
  } else {
    tmg_init();
  }
  s.heap = OwnHeap{};
  s.mode = mode == kZoneBackSystem ? kZoneBackSystem : kZoneBackOwn;
  s.back = zone_back_for(s.mode);
  s.fault_first = s.fault_count = s.fault_calls = 0;
  reset_blocks(s);
  s.stamp = zone_next_stamp();
  s.total = 0;
  s.limit = 0;
  s.ready = true;
  zone_live_sync(s);
  return tmrmsz(limit_kb);
}

int tmrmsz(int limit_kb) {
  ZoneState& s = zone_state();
  int64_t bytes = int64_t{limit_kb} * 1024;
  if (bytes == s.limit) return 0;
  if (limit_kb > kZoneLimitMaxKb || bytes < s.limit) return seterr(E_BOUNDS, "tmrmsz");
  if (s.mode == kZoneBackOwn) {
    int r = own_heap_grow(s.heap, static_cast<uint32_t>(bytes - s.limit));
    if (r < 0) return r;
  }
  s.limit = static_cast<uint32_t>(bytes);
  return 0;
}

}  // namespace tmr
