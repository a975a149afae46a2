// time_of_day.cpp - building, splitting and writing times of day.
//
// NOTES: the clock itself (time_now, time_nowf) lives with today's date in
// date_clock.cpp, which holds the test mode both obey.
#include "core/values/time_of_day.h"

#include <cstdio>

#include "core/mem/mem.h"

namespace tmr {

int time_hms(TimeSec* out, int h, int m, int s) {
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return seterr(E_DATE, "");
  *out = h * 3600 + m * 60 + s;
  return 0;
}

int time_split(TimeSec t, int* h, int* m, int* s) {
  if (t < 0 || t > kTimeMax) return seterr(E_DATE, "");
  *h = t / 3600;
  *m = t % 3600 / 60;
  *s = t % 60;
  return 0;
}

int time_fmt(TimeSec t, char out[kTimeTextSize]) {
  int h = 0, m = 0, s = 0;
  out[0] = '\0';
  int r = time_split(t, &h, &m, &s);
  if (r < 0) return r;
  std::snprintf(out, kTimeTextSize, "%2.2d:%2.2d:%2.2d", h, m, s);
  return 0;
}

}  // namespace tmr
