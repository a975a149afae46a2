// fsr_stats.cpp - the data-access statistics: how many table requests a
// program made and how each was answered, counted while the statistics
// are on.
//
// NOTES
// The block is process-wide, like the table client it counts for; the
// counts wrap at 2^63, which no run reaches.
#include "core/tables/tables.h"

namespace tmr {

namespace {

bool g_on = false;
FsrStats g_stats{};

}  // namespace

void fsrstat_set(bool on) { g_on = on; }

bool fsrstat_on() { return g_on; }

void fsrstat(int result) {
  if (!g_on) return;
  ++g_stats.requests;
  if (result < 0)
    ++g_stats.errors;
  else if (result < kFsrStatuses)
    ++g_stats.status[result];
  else
    ++g_stats.status[kFsrStatuses - 1];
}

const FsrStats& fsrstat_block() { return g_stats; }

void fsrstat_clear() { g_stats = FsrStats{}; }

}  // namespace tmr
