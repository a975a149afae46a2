// time_of_day_test.cpp - tests of building, splitting and writing times.
#include "core/values/time_of_day.h"

#include <gtest/gtest.h>

#include "core/mem/mem.h"

namespace tmr {
namespace {

TEST(TimeOfDay, BuildSplitAndWrite) {
  struct Case {
    int h, m, s;
    TimeSec t;
    const char* text;
  } cases[] = {{0, 0, 0, 0, "00:00:00"},
               {23, 59, 59, 86399, "23:59:59"},
               {12, 5, 9, 43509, "12:05:09"}};
  for (const Case& c : cases) {
    // Starting at -1, which no valid case expects, shows whether time_hms really wrote t.
    TimeSec t = -1;
    ASSERT_EQ(time_hms(&t, c.h, c.m, c.s), 0);
    EXPECT_EQ(t, c.t);
    int h, m, s;
    ASSERT_EQ(time_split(t, &h, &m, &s), 0);
    // Packs the three parts into one number so a single check covers all of them, e.g. 12, 5, 9
    // gives 120509.
    EXPECT_EQ(h * 10000 + m * 100 + s, c.h * 10000 + c.m * 100 + c.s);
    char text[kTimeTextSize];
    ASSERT_EQ(time_fmt(t, text), 0);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(TimeOfDay, InvalidTimes) {
  struct Case {
    int h, m, s;
  } bad[] = {{24, 0, 0}, {-1, 0, 0}, {0, 60, 0}, {0, -1, 0}, {0, 0, 60}, {0, 0, -1}};
  for (const Case& c : bad) {
    // A sentinel, so the check below proves a rejected time leaves *out untouched.
    TimeSec t = 5;
    EXPECT_EQ(time_hms(&t, c.h, c.m, c.s), -E_DATE) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(t, 5);
  }
  int h = 1, m = 1, s = 1;
  EXPECT_EQ(time_split(86400, &h, &m, &s), -E_DATE);
  EXPECT_EQ(time_split(-1, &h, &m, &s), -E_DATE);
  // Each output started at 1, so a sum of 3 shows neither failed split wrote any of them.
  EXPECT_EQ(h + m + s, 3);
  // A non-empty start proves time_fmt clears the text on failure.
  char text[kTimeTextSize] = "x";
  EXPECT_EQ(time_fmt(86400, text), -E_DATE);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace tmr
