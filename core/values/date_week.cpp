// date_week.cpp - week numbers within a year and the Monday of a week.
//
// NOTES: week 1 is the Monday-to-Sunday week holding 1 January when that
// day is a Monday to Thursday; otherwise the days before the first Monday
// are week 0. No week belongs to the neighbouring year, so the last days of
// December may be week 53.
#include "core/values/date.h"

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

int date_week(DateNum n) {
  if (n == 0) return 0;
  int r = date_year(n);
  if (r < 0) return r;
  DateNum jan1 = date_y0(r - kDateFirstYear) + 1;
  int c = (jan1 + 4) % 7;  // 0 when 1 January is a Monday, 6 for a Sunday
  return (c + n - jan1) / 7 + (c < 4 ? 1 : 0);
}

int week_date(DateNum* out, int week, int year) {
  DateNum jan1;
  int r = ymd_date(&jan1, year, 1, 1, 0);
  if (r < 0) return r;
  int64_t c = (jan1 + 4) % 7;
  int64_t w = week;
  int64_t n = c <= 3 ? jan1 - c + 7 * (w - 1) : jan1 - c + 7 * w;
  if (n < 0 || n > kDateMax) return seterr(E_DATE, "");
  *out = static_cast<DateNum>(n);
  return 0;
}

}  // namespace tmr
