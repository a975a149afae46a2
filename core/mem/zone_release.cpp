// zone_release.cpp - freeing a whole zone.
//
// NOTES
// - Freeing adds 1024 to the handle stored in the descriptor, so every copy
//   of the old handle becomes stale. The count wraps within 31 bits: a
//   handle never becomes 0 or negative (the index, at least 1, stays).
// - The default zone (index 1) stays used and kept: it is emptied and gets a
//   new handle, and is never put on the free list.
#include "core/err/err.h"
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

// The handle of the descriptor's next generation.
static ZoneHandle next_handle(ZoneHandle h) {
  return static_cast<ZoneHandle>((static_cast<uint32_t>(h) + kZoneCount) & 0x7fffffffu);
}

// Gives every block of the chain starting at e back; 0, or error 26
// "tmg_free" at the first entry that does not belong to zone i.
static int release_chain(ZoneState& s, int i, int e) {
  while (e != 0) {
    if (e < 0 || e >= kZoneBlockCount || s.blocks[e].zone != i) {
      return seterr(E_INVALID, "tmg_free");
    }
    ZoneBlock& b = s.blocks[e];
    int next = b.next;
    zone_back_fr(s, b.addr);
    s.total -= b.size;
    b = ZoneBlock{0, nullptr, 0, s.free_block};
    s.free_block = e;
    e = next;
  }
  return 0;
}

int tmg_free(ZoneHandle zone) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  if (i == 0) return seterr(E_INVALID, "tmg_free");
  if (s.zones[i].release != nullptr) {
    int r = s.zones[i].release(zone);
    if (r < 0) return r;
    if (zone_valid(s, zone) != i) return 0;  // the callback freed it already
  }
  Zone& z = s.zones[i];
  if (i != 1) {
    z.flags = 0;
    s.kept[i] = 0;
  }
  z.handle = next_handle(zone);
  g_zone_live[i] = i == 1 ? z.handle : 0;
  world_moved();
  z.used = 0;
  int first = z.first;
  z.first = 0;
  int r = release_chain(s, i, first);
  if (r < 0) return r;
  if (i != 1) {
    z.release = nullptr;
    z.consent = nullptr;
    z.prev = -1;
    z.next = s.free_zone;
    if (s.free_zone >= 0) s.zones[s.free_zone].prev = i;
    s.free_zone = i;
  }
  if (g_zone_freed_hook != nullptr) g_zone_freed_hook(zone);
  return 0;
}

}  // namespace tmr
