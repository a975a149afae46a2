// date_months.cpp - month arithmetic and month ends.
//
// NOTES: the target of a month shift is built directly from its year,
// month and day, not through ymd_date: a target year of 0 to 99 must not be
// placed in the two-digit window, and 31 December 1599 must not become the
// empty date. Any target before 1600 or after 9999 is error 56. The month
// count is carried in 64 bits so that no shift overflows.
#include "core/values/date.h"

#include <cstdint>

#include "core/values/date_rules.h"
#include "core/mem/mem.h"

namespace tmr {

int date_addm(DateNum* out, DateNum n, int months) {
  using namespace date_rules;
  if (n == 0) return seterr(E_DATE, "");
  int y, m, d;
  int r = date_ymd(n, &y, &m, &d);
  if (r < 0) return r;
  int64_t year = y;
  int64_t mon = static_cast<int64_t>(m) + months;
  if (mon >= 13) {
    year += (mon - 1) / 12;
    mon = (mon - 1) % 12 + 1;
  } else if (mon <= 0) {
    year += mon / 12 - 1;
    mon = mon % 12 + 12;
  }
  if (year < kDateFirstYear || year > kDateLastYear) return seterr(E_DATE, "");
  int len = month_len(static_cast<int>(mon), year);
  if (d > len) d = len;
  // The year is now 1600..9999, so ymd_date takes it as it is.
  return ymd_date(out, static_cast<int>(year), static_cast<int>(mon), d, 0);
}

int date_eom(DateNum* out, DateNum n) {
  int y, m, d;
  int r = date_ymd(n, &y, &m, &d);
  if (r < 0) return r;
  if (n == 0) {
    *out = kDateEmpty;
    return 0;
  }
  *out = n - d + date_rules::month_len(m, y);
  return 0;
}

}  // namespace tmr
