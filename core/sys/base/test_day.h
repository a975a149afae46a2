// test_day.h - the test clock fixed at a local calendar day, its time zone
// read when the clock is first read.
//
// NOTES
// - Test mode fixes the wall clock at the start of a day in the local time
//   zone. Converting that day to an instant reads the time zone (a file
//   and a window of the C library's code), which most sessions never need:
//   the day is kept and converted at the first sys_now or sys_now_ms.
// - The conversion uses the time zone of the moment the day was fixed: the
//   two writers of the environment (sys_setenv and the registry's
//   variables) settle a pending day before they change it.
// - Included directly, apart from base.h, so that only those files depend
//   on it.
#pragma once

namespace tmr {

// Fixes the wall clock at 00:00:00 local time of year-month-day (month and
// day from 1); the instant is 0 when that time cannot be represented.
// sys_test_clock is true from now on; sys_set_test_clock replaces it.
void sys_set_test_day(int year, int month, int day);

// Converts a pending test day to its instant now (nothing when none).
void sys_settle_test_clock();

}  // namespace tmr
