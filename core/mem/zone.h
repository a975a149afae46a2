// zone.h - memory zones.
//
// All memory the system keeps is taken from memory zones: named groups of
// blocks freed as a whole. A zone can be kept (never purged), unkept
// (purgeable) or locked (no allocation). When an allocation would pass the
// process-wide limit, whole unkept zones are purged so that caches give their
// memory back before an allocation fails.
//
// Handles: descriptor index in the low 10 bits plus 1024 times a generation
// count. Freeing a zone makes every copy of its old handle stale. Handle 0
// means no zone; zone 1 is the default zone (its current handle is always
// obtained from tmg_dzone()).
//
// Errors: 26 named by the operation for a stale handle, size 0 or an unknown
// address; 31 with an empty name when the zone is locked or memory cannot be
// had (and the requesting zone, unless it is the default zone, is freed).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tmr {

using ZoneHandle = int32_t;

// Release callback: called with the zone's handle before the zone is freed;
// a negative answer refuses the release and is returned to the caller.
using ZoneReleaseFn = int (*)(ZoneHandle);
// Purge-consent callback: non-zero consents. Must have no side effects.
using ZoneConsentFn = int (*)(ZoneHandle);

constexpr int kZoneCount = 1024;
constexpr int kZoneBlockCount = 8192;
constexpr int kZoneBackSystem = 2;  // back-end mode: the system heap
constexpr int kZoneBackOwn = 1;     // back-end mode: the allocator's own heap

// Builds the tables, chooses the back end (2 system heap, else own heap) and
// sets the limit. Runs once, first thing at start-up.
int Ini_malloc(int limit_kb, int mode);
void tmg_init();
int tmg_back(int limit_kb, int mode);

// New kept zone; 0 with error 31 when no descriptor can be had.
ZoneHandle tmg_new(ZoneReleaseFn release, ZoneConsentFn consent);

void* tmg_malloc(ZoneHandle zone, size_t size);
void* tmg_realloc(ZoneHandle zone, void* addr, size_t size);
int tmg_memfree(ZoneHandle zone, void* addr);
int tmg_free(ZoneHandle zone);

int tmg_keep(ZoneHandle zone);
int tmg_unkeep(ZoneHandle zone);
int tmg_lock(ZoneHandle zone);
int tmg_unlock(ZoneHandle zone);

void* tmg_dmalloc(size_t size);
void* tmg_drealloc(void* addr, size_t size);
int tmg_dmemfree(void* addr);
ZoneHandle tmg_dzone();

// Descriptor index of a valid handle: 1..1023, or 0 when not valid.
// Inline: the handle of every used descriptor is mirrored by index in
// g_zone_live (0 for a free one, kept by the zone layer alone), so that a
// valid handle is recognised in place; anything else takes the full check
// (which also sets the tables up on first use).
extern ZoneHandle g_zone_live[kZoneCount];
// The words a keeper of translations compares (lang/exec's memos and
// records), read as one: the symbol generation (`gen`, written by lang/vars
// alone: symgen) and the world count (`world`), moved by every event that
// can leave behind what a translation kept of zones, units or the node
// table: a handle the live mirror drops (a zone freed, the mirror written
// again), a unit's pool moved (core/units unit_moved), the node table
// switched or written (lang/eval). While the world count stands, every
// handle seen live still is, every unit's pools are where they were and
// the same node table is active as it was. Neither word is ever 0, so a
// keeper's 0 never matches.
struct alignas(8) GuardWords {
  uint32_t gen;
  uint32_t world;
};
inline GuardWords g_guard{1, 1};
inline uint64_t guard_word() { return std::bit_cast<uint64_t>(g_guard); }
// Whether the words `g` a keeper took are both the current ones.
inline bool guard_holds(GuardWords g) { return std::bit_cast<uint64_t>(g) == guard_word(); }
inline void world_moved() {
  if (++g_guard.world == 0) g_guard.world = 1;
}
int tmg_index_slow(ZoneHandle zone);
inline int tmg_index(ZoneHandle zone) {
  int i = zone & (kZoneCount - 1);
  if (zone > 0 && g_zone_live[i] == zone) return i;
  return tmg_index_slow(zone);
}
int tmg_iskept(ZoneHandle zone);    // 1 or 0 (0 for a stale handle)
int tmg_islocked(ZoneHandle zone);  // 1 or 0
ZoneHandle tmg_handle(int index);   // handle stored at that index, no check
uint32_t tmg_size(ZoneHandle zone);
uint32_t tmg_used();
uint32_t tmg_limit();

// Sets the limit in KB; it can only rise. Also the setter of `maxmem`.
int tmrmsz(int limit_kb);

// Called by tmg_free with the old handle of every freed zone, after its
// blocks are released; the sequential-file layer closes the files the zone
// owned (tmf_closez). Null by default.
using ZoneFreedHook = void (*)(ZoneHandle);
void tmg_set_freed_hook(ZoneFreedHook hook);

// ---- Contracts -------------------------------------------------------------
//
// Sizes are rounded up so that size + 4 is a multiple of 64 (1 byte counts
// 60, 60 bytes 60, 61 bytes 124); the accounting and the limit use the
// rounded sizes, held in unsigned 32-bit counts: a request that cannot be
// represented there is refused as memory that cannot be had (31).
//
// Before Ini_malloc runs, the first zone operation sets the tables up with
// the system heap and the largest limit (kZoneLimitMaxKb), so that code
// linked into tests works without a start-up; programs call Ini_malloc first.
//
// Ini_malloc(limit_kb, mode): tmg_init then tmg_back; returns tmg_back's
//   result.
// tmg_init(): zones 0 and 1 used and kept, descriptors 2..1023 free (2 first).
// tmg_back(limit_kb, mode): gives back every block still held (through the
//   back end that took it), installs the back end (mode 2 system heap, else
//   the own heap, whose address range is reserved at its first growth),
//   empties the block table, sets in use and the limit to 0, then
//   tmrmsz(limit_kb). Errors: those of tmrmsz.
// tmg_new: see above; 0 and error 31 when every descriptor 2..1023 is used
//   and no unkept zone 3..1023 can be freed (tmg_getfree).
// tmg_malloc(zone, size): address, or null with error 26 "tmg_malloc"
//   (size 0, stale handle, corrupt free entry) or 31 "" (locked zone, limit
//   or back end exhausted). Before failing for memory it purges unkept zones,
//   then calls the shed hooks (zone_reuse.h) and purges again; such a purge
//   never frees the requesting zone. When memory cannot be had
//   the requesting zone is freed (tmg_free, callbacks included) unless it is
//   the default zone; a locked zone is left as it is.
// tmg_realloc(zone, addr, size): new address (the same one when size is not
//   above the block's rounded size), or null with error 26 "tmg_realloc"
//   (size 0, stale handle, addr not a block of the zone) or 31 "" (locked
//   zone, limit or back end exhausted). It needs room for the whole new size
//   beside what is in use and purges for the shortfall (never the requesting
//   zone), the shed hooks called as for tmg_malloc. On failure the old block is intact and the zone is not freed.
// tmg_memfree(zone, addr): 0, or error 26 "tmg_memfree" (stale handle, addr
//   not a block of the zone); nothing changes on failure.
// tmg_free(zone): 0; the release callback's negative answer (nothing
//   changed); error 26 "tmg_free" for a stale handle or, part-way, for a
//   corrupt block chain. The default zone stays used and kept but is emptied
//   and gets a new handle. Handles never become 0 or negative: the
//   generation count wraps back to 0 after 2^21 - 1.
// tmg_keep / tmg_unkeep / tmg_lock / tmg_unlock: 0 or error 26 with the
//   routine's name; tmg_unkeep leaves the default zone kept.
// tmg_handle(index): 0 for an index outside 0..1023.
// tmrmsz(limit_kb): 0; error 50 "tmrmsz" for a value below the current
//   limit or of kZoneLimitMaxKb + 1 KB or more; error 31 "tmrmsz" when the
//   own heap cannot grow. The old limit stays on failure.

constexpr int kZoneLimitMaxKb = (1 << 21) - 1;  // largest limit, in KB
constexpr int kZoneSessionKb = 128;  // the limit a runtime session starts with

// ---- Internal operations (used by the zone layer itself) -------------------

// Frees one unkept, consenting zone among descriptors 3..1023: the one with
// the smallest handle whose release callback accepts. Returns the freed
// descriptor index, 0 when none could be freed.
int tmg_getfree();

// Purges unkept, consenting zones for n bytes (see zone_purge.cpp); the zone
// `requester` (a handle, 0 for none) is never freed. n = 0 frees every such
// zone 3..1023. Returns 1 when n bytes were freed (n = 0: at least one zone),
// else 0 (the zones freed so far stay freed).
int tmg_purge(int64_t n, ZoneHandle requester);

// Own-heap back end: first-fit in 64-byte granules inside a reserved
// address range. mem_al: address or null (heap full: no error recorded;
// corrupt header chain: error 26 "mem_al"). mem_fr: marks the block free
// (ignores an address outside the heap). mem_ra: the same address when the
// block's span already holds size + 4, else a new block with the old
// payload copied and the old block freed; null when no block can be had, or
// with error 26 "mem_ra" for an address that is not a used block.
void* mem_al(uint32_t size);
void mem_fr(void* addr);
void* mem_ra(void* addr, uint32_t size);

// Bytes of address space the own heap reserves: the largest limit plus one
// 64-byte chunk overhead for every possible rise of the limit (1 KB steps).
constexpr uint64_t kOwnHeapReserve =
    (uint64_t{1} << 31) + (uint64_t{1} << 21) * 64;

// ---- Test support ------------------------------------------------------------

// A back end: allocate, free, reallocate (sizes already rounded).
struct ZoneBackEnd {
  void* (*al)(uint32_t size);
  void (*fr)(void* addr);
  void* (*ra)(void* addr, uint32_t size);
};

// The back end in use, and a replacement for it (for a test that wraps it).
ZoneBackEnd tmg_back_end();
void tmg_set_back_end(const ZoneBackEnd& back);

// Fault injection: from now on, back-end allocate and reallocate calls
// number n .. n + count - 1 (counted from 1, both kinds together) return
// null without reaching the back end. n <= 0 stops the injection.
void tmg_inject_faults(int n, int count);

// Sets the process-wide zone state aside (the freed hook included) and
// starts an empty one, as before start-up: a test then calls Ini_malloc or
// tmg_init + tmg_back as it needs. tmg_test_end gives back every block of
// the test's state and puts the set-aside state back. Not nested.
void tmg_test_begin();
void tmg_test_end();

}  // namespace tmr
