// process_cache.h - the cache of compiled processes: lookup, eviction,
// use counting, resizing, and the figures that report on it.
//
// Every process a session runs (Run, Call, Gosub to another process, label
// calls, events, the debugger) is taken by name from this cache. An entry
// holds the name as requested and the unit loaded for it; each loaded unit
// lives in a memory zone of its own, created with `prg_rel` as its release
// callback, so unloading a process is freeing its zone.
//
//   entry states:   free --load--> in use --last rls_prg--> unused
//                    ^               ^                        |
//                    |               +------hit (keep)--------+
//                    +----- eviction or memory purge (prg_rel)+
//
// A unit is in use while its use count (CodeUnit::uses, 32 bits) is above
// 0: its zone is then kept, so neither eviction nor a memory purge can free
// it. The last release unkeeps the zone; the process stays cached until it
// is evicted for another one, purged by the memory layer, or unloaded by
// `ini_pr`.
//
// How a unit is read is the loader's business (process_loader.h): the
// cache is given a reader and does the rest.
//
// NOTES
// - The entry keeps the zone handle beside the unit pointer: the zone is
//   checked before the unit is touched, so a zone freed behind the cache's
//   back never leads to reading freed memory.
// - Names are compared byte for byte: two names that differ in case are
//   two processes.
// - A load that hands out no unit leaves the process cached but unused
//   (evictable), so that no entry is kept without a use to release it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"

namespace tmr {

constexpr int kProcEntries = 254;   // entries 1..254
constexpr int kProcSizeStart = 25;  // cache size at start-up
constexpr int kProcNameMax = 254;   // characters of an entry's name

// One entry. A free entry has no unit and keeps its old name.
struct ProcEntry {
  char name[kProcNameMax + 1];
  CodeUnit* unit;   // null: free
  ZoneHandle zone;  // the unit's zone (checked before the unit is read)
  bool idle;        // its last use went back through a memo (rls_prgm):
                    // unused, its zone still kept and counted in use until
                    // the cache settles (below)
};

// Reads the compiled unit named `name` into `u`: u lives in its own zone
// (u->zone), is cleared and its pools are set up. Returns 0 or a negative
// error; on failure the reader may have freed the zone (the caller checks
// the handle before freeing it).
using ProcReader = int (*)(const char* name, CodeUnit* u);

// ---- lookup and loading (process_cache.cpp) ----

// Lookup, eviction and loading shared by both loaders:
//  - a hit is an entry with a unit, the same name (exact bytes) and a live
//    zone that is kept, or that is unkept while the in-use count is below
//    the cache size and the entry number within it (it is then kept again
//    and counted in use);
//  - a miss takes the next free entry after the last one taken (up to the
//    cache size, then from 1), else evicts the next unused entry after the
//    last victim; every entry in use fails with error 38 named by `name`;
//  - the unit is read by `read` into a new zone, which is then locked.
// With `out`, hands out the unit with one more use. Returns the entry
// number (1..254).
// Errors: 38 (name) cache full of processes in use; 26 "prg_load" for a
// null or empty name or null reader, 50 (name) for a name longer than 254
// characters, or a use count that cannot grow; zone errors (31); the
// reader's errors. On failure the chosen entry stays free and nothing is
// handed out.
int prc_get(const char* name, ProcReader read, CodeUnit** out);

// What a caller that loads the same name again and again (a Call ...
// From in a loop) keeps of its last load: the entry that held the name,
// its unit and zone, the cache's stamp, which takes a new value whenever
// an entry gets or loses a unit, and the cache's serial of holds when the
// memo last found its entry holding the unit (rls_prgm; 0: not found so).
// Zeroed: nothing kept.
struct ProcMemo {
  uint32_t stamp;
  int entry;
  CodeUnit* unit;
  uint32_t hold;
  ZoneHandle zone;
};

// prc_get handing out the unit (out not null), with a memo: while no entry
// got or lost a unit since the memo was taken, the memo's entry still
// holds the same unit under `name`, that entry was the only one holding
// the name, and no trace stream is set, the lookup is that entry alone
// (hit as prc_get's step 2 would make it, use counts and kept state
// alike); otherwise prc_get runs and the memo is taken again (or cleared
// when the name is held by more than one entry). Same results and errors
// as prc_get.
int prc_getm(const char* name, ProcReader read, ProcMemo* memo, CodeUnit** out);

// rls_prg of a unit handed out through `memo` (prc_getm). The last use,
// while the memo's entry still holds the unit, is kept by the entry for
// its memos (the entry marked idle, the unit holding that one use, its
// zone kept and counted in use): the next prc_getm through a memo of that
// entry takes one more use and nothing else, and so does the memo's hit
// while no hold was dropped since (process_cache_state.h prc_memo_held).
// Whatever reads or changes the cache's kept states settles the idle
// entries first (each hold's use given back, the zone unkept and the
// in-use count down where it was the last, as rls_prg would have left
// them), and drops every memo's hit: a lookup by name, a purge (through
// the zone layer's purge hook), ini_pr, the figures, prc_inuse and
// prc_entry. (Inline: a use given back while the unit keeps another, its
// entry's hold or another caller's, is a count alone in the caller's
// frame; the last goes through rls_prgm_last.)
void rls_prgm_last(CodeUnit* u, const ProcMemo& memo);
inline void rls_prgm(CodeUnit* u, const ProcMemo& memo) {
  if (u != nullptr && u->uses > 1) {
    --u->uses;
    return;
  }
  rls_prgm_last(u, memo);
}

// Settles the idle entries (above); also the zone layer's purge hook,
// which every load (and prc_test_reset) sets.
void prc_settle();

// Release callback of a cached unit's zone (eviction, memory purge,
// ini_pr): empties the entry that holds the zone's unit, traces it, and
// returns 0 (never refuses).
int prg_rel(ZoneHandle zone);

// Releases one use of the unit. A count of 0 does nothing. When the count
// reaches 0 and the unit is a process (type 't') with a live zone, the zone
// is unkept (a failure there only clears the error state) and, when the
// unit is cached, the in-use count drops by one. A null unit does nothing.
// (Inline: a call, Gosub and Return give back a use of a unit that keeps
// others; the last use goes through rls_prg_last.)
void rls_prg_last(CodeUnit* u);
inline void rls_prg(CodeUnit* u) {
  if (u != nullptr && u->uses > 1) {
    --u->uses;
    return;
  }
  rls_prg_last(u);
}

// Takes one more use of a unit already in use (a caller that passes a unit
// on, Gosub within a process, a label call on the current unit). Returns
// 0; error 26 "use_prg" for a null unit, 50 "use_prg" when the count
// cannot grow. A process with a live zone whose count was 0 is kept again
// (and counted in use when cached). (Inline: a unit in use takes one
// more in place; the first use goes through use_prg_first.)
int use_prg_first(CodeUnit* u);
inline int use_prg(CodeUnit* u) {
  if (u != nullptr && u->uses != 0 && u->uses != UINT32_MAX) {
    ++u->uses;
    return 0;
  }
  return use_prg_first(u);
}

// Entry number holding the unit, 0 when none.
int prg_ent(const CodeUnit* u);

// ---- size and unloading (process_cache_size.cpp) ----

// Sets the cache size: every cached process not in use is unloaded first.
// Then appends to the log file "ini_pr" (suffix "log", directory "tmp_mch"
// of the application folder) and reloads the name tree of every
// remembered archive (locally, or by its file server). Also the setter of
// system variable `tmrmpr`. Returns 0.
// Errors: 26 "ini_pr" when the processes found in use differ from the
// in-use count; 50 "ini_pr" for n above 254 or below the processes in use
// (the size is then unchanged); the first failing archive reload's error
// (the size is already set).
int ini_pr(int n);

// The cache size in force (`tmrmpr`).
int prc_size();
// Entries whose zone is kept (processes in use).
int prc_inuse();

// Entry i (1..254) for reading, null outside.
const ProcEntry* prc_entry(int i);

// ---- figures (process_cache_figures.cpp) ----

// What the figures count, over entries with a unit whose zone is live:
enum ProcFigure : int {
  kFigNames = 143,  // progcan: the units' names, appended (text)
  kFigSize = 144,   // progsiz: the sum of their zones' sizes in bytes
  kFigUsed = 145,   // progusd: how many are in use (zone kept)
  kFigLoaded = 146  // progldd: how many there are
};

// Figure `which` (144..146) over entry n (1..254), or every entry (n = 0);
// a larger n names no entry (0). Returns the figure (>= 0), or 26
// "prc_fig" for another figure or a negative n.
int64_t prc_fig(int which, int n);

// The diagnostic items 19 to 22 of `dbglong`: 19 loaded entries in use,
// 20 loaded entries, 21 the cache size, 22 the total size in bytes. Returns
// 0 with *out set, or error 26 "prc_diag" for another item.
int prc_diag(int item, int32_t* out);

// Built-ins 143 to 146 (the node table's evaluator signature): the first
// argument evaluated as an integer n; a negative n fails with error 50
// named by the built-in. `progcan` gives a long text (empty when no unit),
// the others an integer.
int progcan_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int progsiz_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int progusd_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int progldd_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- trace (process_cache_trace.cpp) ----

// The loader's trace stream (null: off, the default); set through
// `dbgstr`. The stream belongs to the caller, who closes it after setting
// another one. Setting it resets the running totals.
void set_prc_trace(FILE* stream);

// ---- test support ----

// Frees every cached process's zone (in use or not), empties the table,
// puts the size back to 25 and the cursors to 0, sets no trace stream.
void prc_test_reset();

}  // namespace tmr
