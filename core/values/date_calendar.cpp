// date_calendar.cpp - splitting and building day numbers, their parts and
// weekdays, and the two-digit year window.
//
// NOTES: day 1 is 1 January 1600; `date_y0` gives the days before a year
// with integer arithmetic only, and the split searches the year from an
// estimate that is never too high. Every invalid date is error 56 with an
// empty name.
#include "core/values/date.h"

#include "core/values/date_rules.h"
#include "core/mem/mem.h"

namespace tmr {

int32_t tmrdcs = kDatePivotDefault;

namespace {

int bad_date() { return seterr(E_DATE, ""); }

// Days before year 1600 + y, in 64 bits (see date_y0).
int64_t days_before_year(int64_t y) {
  int64_t t = 7305 * y - 3;
  int64_t fl = t < 0 ? -1 : t / 20;
  return (y - 1) / 400 + fl - (y - 1) / 100 + 1;
}

// Places a year of 0..99 in the 100 years that start at the pivot.
int64_t window_year(int year, int pivot) {
  int64_t p = pivot != 0 ? pivot : tmrdcs;
  int64_t y = year + p - p % 100;
  return y >= p ? y : y + 100;
}

}  // namespace

DateNum date_y0(int y) { return static_cast<DateNum>(days_before_year(y)); }

int date_ymd(DateNum n, int* year, int* month, int* day) {
  using namespace date_rules;
  if (n == 0) {
    *year = *month = *day = 0;
    return 0;
  }
  if (n < 0 || n > kDateMax) return bad_date();
  int64_t y = (n - 1) / 366;
  while (days_before_year(y + 1) < n) ++y;
  int64_t d = n - days_before_year(y);
  int64_t full = y + kDateFirstYear;
  int m;
  if (is_leap(full) && d == 60) {
    m = 2;
    d = 29;
  } else {
    if (is_leap(full) && d > 60) --d;
    if (d <= 0 || d > 366) return bad_date();
    m = 12;
    while (m > 1 && d <= days_before_month(m)) --m;
    d -= days_before_month(m);
  }
  *year = static_cast<int>(full);
  *month = m;
  *day = static_cast<int>(d);
  return 0;
}

int ymd_date(DateNum* out, int year, int month, int day, int pivot) {
  using namespace date_rules;
  if (year == kDateFirstYear - 1) {
    if (month != 12 || day != 31) return bad_date();
    *out = kDateEmpty;
    return 0;
  }
  if (year == 0 && month == 0 && day == 0) {
    *out = kDateEmpty;
    return 0;
  }
  if (year < 0 || (year >= 100 && year < kDateFirstYear) || year > kDateLastYear)
    return bad_date();
  if (day <= 0) return bad_date();
  int64_t full = year < 100 ? window_year(year, pivot) : year;
  // A pivot changed by a program may carry the window off the calendar.
  if (full < kDateFirstYear || full > kDateLastYear) return bad_date();
  if (day > month_len(month, full)) return bad_date();
  int64_t n = days_before_year(full - kDateFirstYear) + days_before_month(month) + day;
  if (month > 2 && is_leap(full)) ++n;
  *out = static_cast<DateNum>(n);
  return 0;
}

int date_part(DateNum n, int which) {
  int y, m, d;
  if (which < 0 || which > 2) return bad_date();
  int r = date_ymd(n, &y, &m, &d);
  if (r < 0) return r;
  return which == 0 ? d : which == 1 ? m : y;
}

int date_day(DateNum n) { return date_part(n, 0); }
int date_month(DateNum n) { return date_part(n, 1); }
int date_year(DateNum n) { return date_part(n, 2); }

DateNum date_prev(DateNum n) { return n - 1; }
DateNum date_next(DateNum n) { return n + 1; }

int date_dow(DateNum n) {
  if (n < 0 || n > kDateMax) return bad_date();
  return (n + 4) % 7 + 1;
}

}  // namespace tmr
