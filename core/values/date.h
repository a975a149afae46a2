// date.h - calendar dates as day numbers.
//
// A date is a day number of the Gregorian calendar: 1 is 1 January 1600 (a
// Saturday), 3068037 is 31 December 9999 and 0 is the empty date. Two-digit
// years (0 to 99) are placed in the 100 years that start at a pivot year;
// the pivot of 0 means the process-wide pivot `tmrdcs` (1957 at start-up).
//
// Every routine returns 0 or the value asked for on success and a negative
// error number on failure: an invalid date, day number or selector is error
// 56 recorded with an empty name (E_DATE). Out parameters are left untouched
// on failure unless the contract says otherwise.
//
// Test mode (the runtime's -b option, `date_set_test`) fixes today at
// 1 January 1989 and the time of day at 0, so that runs are repeatable. It
// is the system layer's test clock (core/sys/base/clock_env.h): every reader of
// the wall clock (sys_now) sees the same fixed instant, and the random
// generator takes its fixed seed from it (ini_rnd).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

using DateNum = int32_t;

constexpr DateNum kDateEmpty = 0;
constexpr DateNum kDateMax = 3068037;  // 31 December 9999
constexpr int kDateFirstYear = 1600;
constexpr int kDateLastYear = 9999;
constexpr int kDatePivotDefault = 1957;

// Size of the buffer of `date_fmt`: "dd/mm/yyyy" and its terminator.
constexpr size_t kDateTextSize = 11;
// Longest compact text of `date_ymd8` ("yyyymmdd") without its terminator.
constexpr size_t kDateCompactLen = 8;

// The two-digit year pivot; the storage of the system variable `tmrdcs`.
extern int32_t tmrdcs;

// Test mode on (non-zero) or off: the one switch of the process. The wall
// clock is fixed at 1 January 1989, 00:00:00 local time while it is on, so
// today is that day and the time of day 0 (see time_of_day.h).
void date_set_test(int on);
// 1 in test mode, else 0.
int date_test();

// Splits day number n into year, month and day; 0 gives 0, 0, 0.
// Returns 0, or -56 for n outside 0..3068037 (outputs untouched).
int date_ymd(DateNum n, int* year, int* month, int* day);

// Validates year, month, day and stores the day number in *out. Year 1599
// is accepted only as 31 December and gives 0; 0/0/0 gives 0; years 0 to
// 99 go through the window of `pivot` (0: `tmrdcs`). Returns 0, or -56 for
// a negative year, a year from 100 to 1599 or above 9999, or a month or
// day that does not exist (*out untouched).
int ymd_date(DateNum* out, int year, int month, int day, int pivot);

// Day number of 31 December of year 1599 + y (0 for y = 0): the number of
// days from 1 January 1600 to the end of the year before 1600 + y.
DateNum date_y0(int y);

// Parts of day number n: which 0 gives the day, 1 the month, 2 the year.
// Returns the part (0 for the empty date), or -56 for an invalid n or
// another `which`.
int date_part(DateNum n, int which);
int date_day(DateNum n);    // date_part(n, 0)
int date_month(DateNum n);  // date_part(n, 1)
int date_year(DateNum n);   // date_part(n, 2)

// n - 1 and n + 1, without a check.
DateNum date_prev(DateNum n);
DateNum date_next(DateNum n);

// Weekday of n: 1 Monday to 7 Sunday (the empty date gives 5), or -56 for n
// outside 0..3068037.
int date_dow(DateNum n);

// Week number of n within its year: week 1 holds 1 January when that day is
// a Monday to Thursday, else the days before the first Monday are week 0;
// the last days of December may be week 53. The empty date gives 0.
// Returns the week, or -56 for an invalid n.
int date_week(DateNum n);

// Stores in *out the Monday of week `week` of `year` (years 0 to 99 through
// the window of `tmrdcs`); weeks outside 1..53 count on from week 1.
// Returns 0, or -56 for an invalid year or a result outside 0..3068037.
int week_date(DateNum* out, int week, int year);

// Stores in *out the date `months` months after n (before it when
// negative); a day beyond the target month's end is clamped to that end.
// Returns 0, or -56 for the empty or an invalid n, or a target outside
// the years 1600 to 9999.
int date_addm(DateNum* out, DateNum n, int months);

// Stores in *out the last day of n's month (0 for the empty date).
// Returns 0, or -56 for an invalid n.
int date_eom(DateNum* out, DateNum n);

// Today's day number from the local clock; 1 January 1989 in test mode.
// Returns the day number, or -56 when the clock gives no valid date.
DateNum date_today();

// Writes the text form "dd/mm/yyyy" of n (00/00/0000 for the empty date)
// into out (kDateTextSize bytes). Returns 0, or -56 for an invalid n, with
// an empty text in out.
int date_fmt(DateNum n, char out[kDateTextSize]);

// Writes the compact UCS-2 form of n, year, month and day as "yyyymmdd"
// ("00000000" for the empty date), terminated, into out of `cap` characters
// (the terminator included). Returns the number of characters written, -56
// for an invalid n, or -50 when cap cannot hold the text; out is then an
// empty text (when cap is at least 1).
int date_ymd8(DateNum n, char16_t* out, size_t cap);

// Reads a compact date of 8 characters (yyyymmdd) or 6 (yymmdd, through the
// window of `tmrdcs`) from the zero-terminated 8-bit text and stores its day
// number in *out. Each field is read up to its first non-digit (an empty or
// non-numeric field reads as 0), so "00000000" is the empty date.
// Returns 0, -10 for another length, or -56 for an invalid date.
int ymd_parse(const char* text, DateNum* out);

}  // namespace tmr
