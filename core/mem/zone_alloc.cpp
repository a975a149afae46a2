// zone_alloc.cpp - blocks of a zone: allocation, reallocation, release.
//
// NOTES
// - Each block has an entry of the block table; a zone chains its entries
//   from its descriptor's first block, newest first.
// - Allocation purges unkept zones before it fails for memory, then asks
//   the shed hooks for what is held only for speed and purges again; the
//   purge never frees the requesting zone (its blocks would vanish under
//   the caller, and a reallocation would run on freed memory).
// - Release callbacks run inside these calls and may free zones, so the
//   requesting zone is checked again after each purge.
#include "core/err/err.h"
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

namespace {

// The entry of block `addr` in the chain of zone i, 0 when absent; *prev
// gets the entry before it (0 when it is the first). The walk is bounded by
// the table size and stops at an entry of another zone.
int find_block(const ZoneState& s, int i, const void* addr, int* prev) {
  int before = 0;
  int e = s.zones[i].first;
  for (int n = 0; e > 0 && e < kZoneBlockCount && n < kZoneBlockCount; ++n) {
    const ZoneBlock& b = s.blocks[e];
    if (b.zone != i) return 0;
    if (b.addr == addr) {
      *prev = before;
      return e;
    }
    before = e;
    e = b.next;
  }
  return 0;
}

// Out of memory: error 31 with no name; the requesting zone, unless it is
// the default zone (or already gone), is freed.
void* out_of_memory(ZoneState& s, ZoneHandle zone) {
  seterr(E_NOMEM, "");
  int i = zone_valid(s, zone);
  if (i > 1) tmg_free(zone);
  return nullptr;
}

// Room beside what is in use for `rounded` more bytes: unkept zones are
// purged first (never the requesting zone i), then what the layers hold
// only for speed is given back (zone_shed) and the purge tried again.
// False when the room cannot be had or zone i went meanwhile.
bool make_room(ZoneState& s, uint32_t rounded, ZoneHandle zone, int i) {
  for (bool shed = false;; shed = true) {
    const int64_t room = int64_t{s.limit} - s.total;
    if (rounded <= room) return true;
    if (tmg_purge(rounded - room, zone) && zone_valid(s, zone) == i) return true;
    if (shed || zone_valid(s, zone) != i || !zone_shed()) return false;
  }
}

// Records a new block of `size` bytes at `addr` in zone i.
void* take_entry(ZoneState& s, int i, void* addr, uint32_t size) {
  int e = s.free_block;
  if (e <= 0 || e >= kZoneBlockCount || s.blocks[e].zone != 0) {
    zone_back_fr(s, addr);
    seterr(E_INVALID, "tmg_malloc");
    return nullptr;
  }
  Zone& z = s.zones[i];
  ZoneBlock& b = s.blocks[e];
  if (e >= s.fresh_block) {
    s.fresh_block = e + 1;
    s.free_block = e + 1 < kZoneBlockCount ? e + 1 : 0;
  } else {
    s.free_block = b.next;
  }
  b.zone = i;
  b.addr = addr;
  b.size = size;
  b.next = z.first;
  z.first = e;
  z.used += size;
  s.total += size;
  return addr;
}

}  // namespace

void* tmg_malloc(ZoneHandle zone, size_t size) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  if (i == 0 || size == 0) {
    seterr(E_INVALID, "tmg_malloc");
    return nullptr;
  }
  if (s.zones[i].flags & kZoneLocked) {
    seterr(E_NOMEM, "");
    return nullptr;
  }
  uint32_t rounded;
  if (!zone_round(size, &rounded)) return out_of_memory(s, zone);
  if (!make_room(s, rounded, zone, i)) return out_of_memory(s, zone);
  while (s.free_block == 0) {
    if (!tmg_purge(0, zone) || zone_valid(s, zone) != i) return out_of_memory(s, zone);
  }
  if (s.blocks[s.free_block].zone != 0) {
    seterr(E_INVALID, "tmg_malloc");
    return nullptr;
  }
  void* p = zone_back_al(s, rounded);
  if (p == nullptr) {
    tmg_purge(0, zone);
    zone_shed();
    if (zone_valid(s, zone) != i) return out_of_memory(s, zone);
    p = zone_back_al(s, rounded);
    if (p == nullptr) return out_of_memory(s, zone);
  }
  return take_entry(s, i, p, rounded);
}

void* tmg_realloc(ZoneHandle zone, void* addr, size_t size) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  int prev = 0;
  int e = i != 0 && size != 0 ? find_block(s, i, addr, &prev) : 0;
  if (e == 0) {
    seterr(E_INVALID, "tmg_realloc");
    return nullptr;
  }
  if (size <= s.blocks[e].size) return addr;  // blocks never shrink
  uint32_t rounded;
  if ((s.zones[i].flags & kZoneLocked) || !zone_round(size, &rounded)) {
    seterr(E_NOMEM, "");
    return nullptr;
  }
  // Room for the whole new block beside the old one.
  if (int64_t{s.limit} - s.total < rounded) {
    if (!make_room(s, rounded, zone, i) || (e = find_block(s, i, addr, &prev)) == 0) {
      seterr(E_NOMEM, "");
      return nullptr;
    }
  }
  void* p = zone_back_ra(s, addr, rounded);
  if (p == nullptr) {
    seterr(E_NOMEM, "");
    return nullptr;
  }
  ZoneBlock& b = s.blocks[e];
  uint32_t growth = rounded - b.size;
  b.addr = p;
  b.size = rounded;
  s.zones[i].used += growth;
  s.total += growth;
  return p;
}

int tmg_memfree(ZoneHandle zone, void* addr) {
  ZoneState& s = zone_state();
  int i = zone_valid(s, zone);
  int prev = 0;
  int e = i != 0 ? find_block(s, i, addr, &prev) : 0;
  if (e == 0) return seterr(E_INVALID, "tmg_memfree");
  Zone& z = s.zones[i];
  ZoneBlock& b = s.blocks[e];
  zone_back_fr(s, b.addr);
  z.used -= b.size;
  s.total -= b.size;
  if (prev != 0) {
    s.blocks[prev].next = b.next;
  } else {
    z.first = b.next;
  }
  b = ZoneBlock{0, nullptr, 0, s.free_block};
  s.free_block = e;
  return 0;
}

void* tmg_dmalloc(size_t size) { return tmg_malloc(tmg_dzone(), size); }

void* tmg_drealloc(void* addr, size_t size) { return tmg_realloc(tmg_dzone(), addr, size); }

int tmg_dmemfree(void* addr) { return tmg_memfree(tmg_dzone(), addr); }

}  // namespace tmr
