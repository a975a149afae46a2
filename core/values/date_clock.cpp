// date_clock.cpp - today's date and the time of day from the local clock,
// and the test mode that fixes them.
//
// NOTES: test mode (the runtime's -b option) makes runs repeatable: it sets
// the system layer's test clock at 1 January 1989, 00:00:00 local time, so
// today is that day and the time of day 0 (the instant itself is worked
// out when the clock is first read). The local calendar comes from
// the system layer's local-time conversion (the TZ setting of the process).
#include <ctime>

#include "core/values/date.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/test_day.h"
#include "core/values/time_of_day.h"

namespace tmr {

namespace {

bool local_now(std::tm* tm) { return sys_local_tm(sys_now(), tm); }

}  // namespace

void date_set_test(int on) {
  if (on == 0) {
    sys_set_test_clock(-1);
    return;
  }
  sys_set_test_day(1989, 1, 1);
}

int date_test() { return sys_test_clock() ? 1 : 0; }

// In test mode the fixed day and time are given as they are, whatever the
// time zone became after the clock was fixed.
DateNum date_today() {
  DateNum n = kDateEmpty;
  std::tm tm{};
  if (date_test() != 0) {
    tm.tm_year = 1989 - 1900;
    tm.tm_mday = 1;
  } else if (!local_now(&tm)) {
    return seterr(E_DATE, "");
  }
  int r = ymd_date(&n, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0);
  return r < 0 ? r : n;
}

TimeSec time_now() {
  if (date_test() != 0) return 0;
  std::tm tm{};
  if (!local_now(&tm)) return 0;
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second stays in the day
  return tm.tm_hour * 3600 + tm.tm_min * 60 + sec;
}

TimeSec time_nowf(char* out) {
  TimeSec t = time_now();
  if (out != nullptr) time_fmt(t, out);
  return t;
}

}  // namespace tmr
