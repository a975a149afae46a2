// date_clock.cpp - today's date and the time of day from the local clock,
// and the test mode that fixes them.
//
// NOTES: test mode (the runtime's -b option) makes runs repeatable: today
// is 1 January 1989 and the time of day 0. The local calendar comes from
// the C library's local-time conversion (the TZ setting of the process).
#include <ctime>

#include "core/values/date.h"
#include "core/mem/error.h"
#include "core/values/time_of_day.h"

namespace tmr {

namespace {

int g_test_mode = 0;

bool local_now(std::tm* tm) {
  std::time_t t = std::time(nullptr);
  return t != static_cast<std::time_t>(-1) && localtime_r(&t, tm) != nullptr;
}

}  // namespace

void date_set_test(int on) { g_test_mode = on != 0 ? 1 : 0; }

int date_test() { return g_test_mode; }

DateNum date_today() {
  DateNum n = kDateEmpty;
  int r;
  if (g_test_mode) {
    r = ymd_date(&n, 1989, 1, 1, 0);
  } else {
    std::tm tm{};
    if (!local_now(&tm)) return seterr(E_DATE, "");
    r = ymd_date(&n, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0);
  }
  return r < 0 ? r : n;
}

TimeSec time_now() {
  if (g_test_mode) return 0;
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
