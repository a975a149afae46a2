// clock_env.h - the environment and the clock, as the rest of the tree
// reads them.
//
// NOTES
// - sys_getenv is the one reader of environment variables outside this
//   layer (sys_setenv, self_process.h, writes them).
// - sys_now is the one wall clock. A program in test mode fixes it with
//   sys_set_test_clock, and every reader of the date and time then sees the
//   fixed instant.
// - sys_mono_ms is for time limits and intervals, never for dates.
#pragma once

#include <cstdint>
#include <ctime>

namespace tmr {

// The value of the environment variable `name`, or null when it is not set.
// The pointer stays valid until the variable is changed.
const char* sys_getenv(const char* name);

// Seconds since 1 January 1970 UTC: the test clock when one is set, else
// the system's clock.
int64_t sys_now();

// Milliseconds since 1 January 1970 UTC: the test clock's instant when one
// is set, else the system's clock.
int64_t sys_now_ms();

// Fixes the wall clock at `t` seconds (test mode); a negative t gives the
// system's clock back.
void sys_set_test_clock(int64_t t);

// True while the test clock is set.
bool sys_test_clock();

// The local calendar time of `t` (seconds since the epoch). Returns false
// when the conversion fails (out is then zeroed).
bool sys_local_tm(int64_t t, std::tm* out);

// Seconds since the epoch of the local calendar time `tm` (its tm_isdst
// is left to the system). Returns -1 when the time cannot be represented.
int64_t sys_local_epoch(const std::tm* tm);

// Milliseconds of a monotonic clock (time limits, intervals).
int64_t sys_mono_ms();

}  // namespace tmr
