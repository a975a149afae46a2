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

int tmg_index(ZoneHandle zone);     // 1..1023, or 0 when not valid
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

}  // namespace tmr
