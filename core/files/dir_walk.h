// dir_walk.h - walking a directory, filtering its entries and collecting
// the accepted ones into a growing list.
//
//   dir_walk(path, ctx)
//     for each entry of path (core/sys/fs/dir_reader.h):
//       filter(ctx, name, is_dir, mtime) != 0 ?
//         collector present: lst_grow, collector(list entry `count`, ...)
//         count + 1
//       a directory (not a link to one) with kWalkDirs, not "." or "..":
//         dir_walk(path/name, ctx)
//
// The compiler uses it to find the sources of a pattern run, the file
// listers to list a directory of several applications. A first walk without
// collector counts the accepted entries; the caller grows the list to hold
// them and walks again with its collector.
//
// NOTES
// - A failure of the listing stops the walk and is returned; only the end
//   of a listing ends it normally, and then the error state is cleared.
// - Symbolic links are never followed into directories, so a walk ends
//   even over a tree with a link to one of its own directories.
// - A path longer than the reader's limit is refused (error 50), never cut.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct WalkCtx;

// Called for each entry; non-zero accepts it. `is_dir` and `mtime` are 0
// when the walk does not ask for them.
using WalkFilter = int (*)(WalkCtx* ctx, const char* name, int is_dir,
                           int64_t mtime);

// Called for each accepted entry with the address of list entry `count`,
// the directory's path (ending with "/"), the name, the directory flag, the
// modification time and the walk's kWalkPass bit (0 or 1). A negative
// result stops the walk and is returned.
using WalkCollector = int (*)(void* entry, const char* dir, const char* name,
                              int is_dir, int64_t mtime, int pass);

// Walk flags.
constexpr int kWalkPass = 0x1;   // handed to the collector
constexpr int kWalkDirs = 0x2;   // directory flags and descent into them
constexpr int kWalkTimes = 0x4;  // modification times

constexpr int kWalkGrowth = 64;  // least growth of the list, in entries

struct WalkCtx {
  ZoneHandle zone;                // zone of the list
  int cap;                        // entries allocated
  int count;                      // entries accepted so far
  const char* const* patterns;    // ended by a null entry; null: none
  void* list;                     // the entries, `esize` bytes each
  int esize;                      // entry size in bytes
  WalkFilter filter;              // null accepts every entry
  WalkCollector collector;        // may be null
  int reserved;                   // kept 0
  int flags;                      // kWalk*
};

// Makes room for one more entry: when count is not below cap, grows the
// list by max(count - cap + 1, 64) entries, allocated in the context's zone
// the first time and reallocated later. Returns 0.
// Errors: the zone layer's memory error (31, empty name) or 26 for a size
// beyond 2^31 bytes; the list is then as it was (the zone's own rule may
// have freed the zone: zone.h).
int lst_grow(WalkCtx* ctx);

// Walks directory `path` with `ctx` (see the head of this file). Returns 0
// and clears the error state at the normal end.
// Errors: those of dir_open for `path` or a subdirectory (a subdirectory
// replaced meanwhile by a link: 19); the listing's errors (dir_read);
// lst_grow's errors; a collector's negative result; 50 named by the path
// for a path too long. The count holds the entries accepted before the
// failure.
int dir_walk(const char* path, WalkCtx* ctx);

// The pattern filter: 1 when the name's base name (the part before its
// first ".", the whole name without one) holds only the letters A-Z and
// a-z, the digits, "-" and "_" (an empty base name passes), and the name
// matches every pattern of ctx->patterns (patcmp; no pattern accepts);
// else 0.
int dir_filt(WalkCtx* ctx, const char* name, int is_dir, int64_t mtime);

}  // namespace tmr
