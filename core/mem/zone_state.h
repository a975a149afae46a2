// zone_state.h - the process-wide state of the memory zones (internal).
//
// Shared by the zone_*.cpp files only. The descriptor table, the block table,
// the free lists, the accounting and the back end live in one object so that
// tests can set the whole state aside and start from scratch.
//
// NOTES
// - Descriptor free list: indexes chained by next/prev, -1 ends it; it holds
//   the descriptors freed since tmg_init, newest first. Descriptors from
//   fresh_zone on have never been taken since tmg_init: they are still
//   zero (handle 0, not used) and come after the free list in ascending
//   order, so that a session touches only the descriptors it uses; every
//   scan of the descriptors stops at fresh_zone. A fresh descriptor's
//   handle is its index.
// - Block free list: indexes chained by next, 0 ends it (entry 0 is never
//   used).
//   Entries from fresh_block on have never been taken since the table was
//   emptied: they are still zero, and each one's successor in the free list
//   is the entry after it (the list reaches them only through fresh_block
//   itself), so that a session touches only the entries it uses.
// - The own heap keeps 32-bit offsets from the base of its reserved range in
//   its 4-byte headers (see zone_own_heap.cpp).
#pragma once

#include <cstdint>

#include "core/mem/zone.h"
#include "core/mem/zone_reuse.h"

namespace tmr {

enum : uint32_t { kZoneUsed = 1, kZoneLocked = 4 };  // (the kept state: ZoneState::kept)

struct Zone {
  ZoneHandle handle;
  uint32_t used;       // bytes in use: sum of the blocks' rounded sizes
  int32_t first;       // first block entry, 0 = none
  int32_t next;        // free-descriptor chain, -1 = none
  int32_t prev;
  uint32_t flags;      // kZoneUsed | kZoneLocked
  ZoneReleaseFn release;
  ZoneConsentFn consent;
};

// The descriptor table, stored from the last descriptor to the first: the
// first descriptors (the only ones a short session takes) end where the
// counts and the block table's first entries begin, in one page or two.
struct ZoneDescriptors {
  Zone rev[kZoneCount];  // descriptor i at rev[kZoneCount - 1 - i]
  Zone& operator[](int i) { return rev[kZoneCount - 1 - i]; }
  const Zone& operator[](int i) const { return rev[kZoneCount - 1 - i]; }
};

struct ZoneBlock {
  int32_t zone;        // owning descriptor index, 0 = entry free
  void* addr;
  uint32_t size;       // rounded size handed to the back end
  int32_t next;        // next block of the zone, or next free entry; 0 ends
};

// The own heap: chunks taken one after the other from a reserved range.
struct OwnHeap {
  char* base;          // start of the reserved range, null when none
  uint64_t reserved;   // bytes reserved
  uint64_t top;        // offset where the next chunk starts
  uint64_t committed;  // bytes from base made accessible
  uint32_t first;      // offset of the heap's first header, 0 = no chunk yet
  uint32_t end;        // offset of the newest end marker
};

// The counts and the kept states lie between the two tables, so that they
// share a page with the tables' first entries.
struct ZoneState {
  ZoneDescriptors zones;
  bool ready;          // tables and back end set up
  uint32_t stamp;      // tmg_stamp: new at every tmg_init and tmg_back
  int32_t free_zone;   // head of the free-descriptor list, -1 = empty
  int32_t fresh_zone;  // first descriptor never taken since tmg_init
  int32_t free_block;  // head of the free-entry list, 0 = empty
  int32_t fresh_block; // first entry never taken since the table was emptied
  uint32_t total;      // bytes in use over all zones
  uint32_t limit;      // bytes
  int mode;            // kZoneBackSystem or kZoneBackOwn
  ZoneBackEnd back;
  OwnHeap heap;
  int fault_first;     // fault injection: first failing call, 0 = off
  int fault_count;
  int fault_calls;     // calls counted since the injection started
  // The kept state of each descriptor (1 kept, 0 not; 0 for a free one):
  // read and written in place through g_zone_kept (zone_keep.h).
  uint8_t kept[kZoneCount];
  ZoneBlock blocks[kZoneBlockCount];
};

// A stamp no earlier state had (tmg_init and tmg_back take one).
uint32_t zone_next_stamp();

// The raw state, without the set-up (for the set-up itself).
extern ZoneState g_zone_state;

// The state; sets the tables up on first use (system heap, largest limit).
// Inline, with zone_valid: every allocation and class check passes here.
inline ZoneState& zone_state() {
  if (!g_zone_state.ready) [[unlikely]] {
    tmg_init();
    tmg_back(kZoneLimitMaxKb, kZoneBackSystem);
  }
  return g_zone_state;
}

// Descriptor index of a valid handle, else 0 (handle 0 is never valid).
inline int zone_valid(const ZoneState& s, ZoneHandle zone) {
  if (zone <= 0) return 0;
  int i = zone & (kZoneCount - 1);
  if (i == 0) return 0;
  const Zone& z = s.zones[i];
  if ((z.flags & kZoneUsed) == 0 || z.handle != zone) return 0;
  return i;
}

// Rebuilds g_zone_live (zone.h) from the descriptors: the handle of each
// used descriptor whose handle is valid, else 0. Every change of a
// descriptor's handle or used flag updates the mirror, or calls this.
void zone_live_sync(const ZoneState& s);

// The rounded size of a request: size + 4 up to a multiple of 64, minus 4.
// Returns false when it cannot be held in 32 bits.
bool zone_round(uint64_t size, uint32_t* rounded);

// The back end of a mode (kZoneBackSystem, else the own heap).
ZoneBackEnd zone_back_for(int mode);

// The back end's operations, through the fault injection.
void* zone_back_al(ZoneState& s, uint32_t size);
void zone_back_fr(ZoneState& s, void* addr);
void* zone_back_ra(ZoneState& s, void* addr, uint32_t size);

// The hook called by tmg_free (the set-aside state keeps its own).
extern ZoneFreedHook g_zone_freed_hook;
// The hook called first by every purge (zone.h tmg_set_purge_hook).
extern ZonePurgeHook g_zone_purge_hook;
// Calls every shed hook (zone_reuse.h tmg_add_shed_hook): 1 when one of
// them gave something back.
int zone_shed();

// Own heap: gives the reserved range back (nothing when none), and grows
// the heap by `bytes` (a multiple of 64): 0, or error 31 "tmrmsz".
void own_heap_release(OwnHeap& heap);
int own_heap_grow(OwnHeap& heap, uint32_t bytes);

}  // namespace tmr
