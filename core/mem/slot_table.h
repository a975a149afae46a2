// slot_table.h - registry of generic slot tables.
//
// A slot table is an owner's array of entry pointers (null = empty) whose
// entries each live in a memory zone of their own and may carry a 32-bit
// key. Registering the array (inislt) gives a table number; the functions
// below find an entry by key, reserve a free entry (reclaiming one whose
// zone may be purged when none is free), release and free entries.
//
// NOTES
// - Table numbers 1 to 254 are handed out; any other number (255 too) and a
//   number not registered are refused with error 26.
// - The owner's array has count + 1 pointers: entries are numbered 1 to
//   count and element 0 is never used.
// - Inside an entry, the key is a 32-bit integer at the key offset (none
//   when the offset is negative) and the zone handle that owns the entry is
//   at the zone offset. A zone is valid while tmg_index gives it an index.
// - Freeing an entry's zone runs the zone's release callback, which is
//   expected to empty the entry in the owner's array.
#pragma once

#include <cstdint>

#include "core/mem/zone.h"

namespace tmr {

constexpr int kSlotTableCount = 254;

// Registers a table of `count` entries (`entries` points at count + 1
// pointers, element 0 unused), the key offset (negative: no key), the
// object offset kept for the owner and the zone offset. Returns the table
// number 1..254; error 85 "inislt" when all 254 are taken, 26 "inislt" for
// a null array, a negative count or a negative zone offset. Nothing is
// registered on failure.
int inislt(int32_t count, void** entries, int32_t key_off, int32_t obj_off, int32_t zone_off);

// The first entry index 1..count whose key equals `key`, 0 when none; 1 for
// a table without key. Error 26 "getslt" for a bad table number.
int getslt(int table, int32_t key);

// Reserves a free entry and returns its index. An entry holding `key` (in a
// table with keys) is dropped first by freeing its zone: error 87 (empty
// name) when its zone is 0 or kept, or the zone's refusal. The first entry
// without a valid zone is the answer; failing that, the first entry whose
// zone is valid and not kept is reclaimed by freeing its zone (its refusal
// is returned; error 26 "rsvslt" when its release callback did not empty
// the entry). Error 85 (empty name) when the table has no entries or
// nothing can be reclaimed; 26 "rsvslt" for a bad table number.
int rsvslt(int table, int32_t key);

// Empties entry `index` (its zone is left alone). Returns 0; error 26
// "slt_lb" for a bad table, an index outside 1..count or an empty entry.
int slt_lb(int table, int index);

// 1 when entry `index` exists and its zone is valid, else 0.
int sltzok(int table, int index);

// The entry's zone, 0 when the entry does not exist or its zone is not valid.
ZoneHandle sltzone(int table, int index);

// The entry's key, 0 when the entry does not exist, its zone is not valid
// or the table has no key.
int32_t sltkey(int table, int index);

// Frees the entry's zone and, when that succeeds, empties the entry.
// Returns 0, the zone's refusal (the entry is kept), or error 26 "sltfre"
// for a bad table, an index outside 1..count or an empty entry.
int sltfre(int table, int index);

}  // namespace tmr
