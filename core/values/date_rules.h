// date_rules.h - the rules of the Gregorian calendar shared by the date
// routines: leap years, month lengths and the days before each month.
//
// NOTES: internal to the date files; day numbers count from 1 January 1600.
#pragma once

#include <cstdint>

namespace tmr::date_rules {

// A year is a leap year when divisible by 4 and not by 100, or by 400.
constexpr bool is_leap(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days of month m (1..12) in `year`; 0 for a month outside 1..12.
constexpr int month_len(int m, int64_t year) {
  constexpr int kLen[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  if (m == 2 && is_leap(year)) return 29;
  return kLen[m];
}

// Days of a common year before month m (1..12).
constexpr int days_before_month(int m) {
  constexpr int kBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return (m >= 1 && m <= 12) ? kBefore[m] : 0;
}

}  // namespace tmr::date_rules
