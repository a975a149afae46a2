// clock_env.cpp - the environment and the clock (see clock_env.h).
#include "core/sys/base/clock_env.h"

#include "core/sys/base/test_day.h"

#include <cstdlib>
#include <cstring>
#include <time.h>

namespace tmr {

namespace {

// The fixed instant of test mode; -1 none, kTestDayPending a day not yet
// converted (g_test_day).
int64_t g_test_clock = -1;
// Kept apart from -1, meaning no test clock, and from every instant, which is zero or more, so the
// readers can tell a pending day from both.
constexpr int64_t kTestDayPending = -2;
std::tm g_test_day;

}  // namespace

void sys_set_test_day(int year, int month, int day) {
  g_test_day = std::tm{};
  g_test_day.tm_year = year - 1900;
  g_test_day.tm_mon = month - 1;
  g_test_day.tm_mday = day;
  g_test_clock = kTestDayPending;
}

void sys_settle_test_clock() {
  if (g_test_clock != kTestDayPending) return;
  int64_t t = sys_local_epoch(&g_test_day);
  // A day that mktime cannot represent (-1), or one before the epoch, is clamped to 0, so the
  // pending state is left for good.
  g_test_clock = t < 0 ? 0 : t;
}

const char* sys_getenv(const char* name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  return std::getenv(name);
}

int64_t sys_now() {
  if (g_test_clock >= 0) return g_test_clock;
  if (g_test_clock == kTestDayPending) {
    sys_settle_test_clock();
    return g_test_clock;
  }
  return static_cast<int64_t>(std::time(nullptr));
}

int64_t sys_now_ms() {
  // The test clock holds whole seconds, so an instant of 5 reads as 5000 milliseconds.
  if (g_test_clock >= 0) return g_test_clock * 1000;
  if (g_test_clock == kTestDayPending) {
    sys_settle_test_clock();
    return g_test_clock * 1000;
  }
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds are truncated, so 1 s plus 999999999 ns gives 1999.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Every negative value becomes -1, so no caller can set the pending-day marker by accident.
void sys_set_test_clock(int64_t t) { g_test_clock = t < 0 ? -1 : t; }

bool sys_test_clock() { return g_test_clock != -1; }

bool sys_local_tm(int64_t t, std::tm* out) {
  std::time_t tt = static_cast<std::time_t>(t);
  if (localtime_r(&tt, out) != nullptr) return true;
  std::memset(out, 0, sizeof *out);
  return false;
}

int64_t sys_local_epoch(const std::tm* tm) {
  std::tm copy = *tm;
  // Works on a copy because mktime normalises its argument; -1 lets the system decide daylight
  // saving.
  copy.tm_isdst = -1;
  std::time_t t = ::mktime(&copy);
  return t == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(t);
}

int64_t sys_mono_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace tmr
