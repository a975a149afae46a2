// perf_data.h - the counters library's work: object definitions, the
// value-name rules and one collection over the performance memory.
//
// The exported entries (frontend/tmrmnt130) call these under one lock, so
// opens, collections and closes of a process never overlap.
#pragma once

#include <cstdint>

namespace tmr {

// Value-name kinds.
constexpr int kVkGlobal = 1;
constexpr int kVkList = 2;
constexpr int kVkForeign = 3;
constexpr int kVkCostly = 4;

// The kind of a value name (null: global): compared with "Global",
// "Foreign", "Costly" in turn, a comparison reaching the end of either text
// without a difference selects that kind; else a list of indices.
int valuekind(const char* name);

// 1 when `index` is one of the numbers of `text` (decimal numbers made of
// digits alone, separated by blanks), else 0.
int inlist(uint32_t index, const char* text);

// Opens: registers the event source, opens the daemon block read-only and
// reads the title indices. Nested opens count. Returns 0, or a positive
// error number (the open then failed and the library stays closed).
uint32_t pd_open();

// One collection (see collectTmrPerfData): `value` in 8-bit form (null:
// global). On success *data moves past the written objects.
uint32_t pd_collect(const char* value, uint8_t** data, uint32_t* bytes, uint32_t* objects);

// Closes one open; the last one closes the block and the event source.
void pd_close();

// The title indices in force (tests).
uint32_t pd_daemon_index();
uint32_t pd_session_index();

}  // namespace tmr
