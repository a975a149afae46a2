// date_test.cpp - tests of the day-number calendar, weeks, month arithmetic,
// the two-digit window, the text forms and the test-mode clock.
#include "core/values/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/values/time_of_day.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace chr = std::chrono;

// Day number 1 is 1 January 1600, so civil(n) adds n - 1 days to it: civil(1) is 1600-01-01 and
// civil(60) is 1600-02-29.
constexpr chr::sys_days kDay1 = chr::sys_days{chr::year{1600} / 1 / 1};

chr::sys_days civil(DateNum n) { return kDay1 + chr::days{n - 1}; }

DateNum make(int y, int m, int d) {
  // Starts at -1 because ymd_date leaves *out untouched on failure, so a refused date comes back
  // as -1 and the EXPECT names it. Pivot 0 puts two-digit years through the window of tmrdcs.
  DateNum n = -1;
  EXPECT_EQ(ymd_date(&n, y, m, d, 0), 0) << y << "-" << m << "-" << d;
  return n;
}

// Restores the pivot and test mode a test changes.
class DateTest : public ::testing::Test {
 protected:
  // tmrdcs and the test clock are process-wide, so each test starts from the default pivot, test
  // mode off and no recorded error.
  void SetUp() override {
    tmrdcs = kDatePivotDefault;
    date_set_test(0);
    raz_err();
  }
  void TearDown() override {
    tmrdcs = kDatePivotDefault;
    date_set_test(0);
  }
};

TEST_F(DateTest, WholeRangeMatchesCivilCalendar) {
  int fails = 0;
  // Walks every day number from 1 to kDateMax against the standard library's civil calendar, and
  // stops after five failures so a broken split does not flood the output.
  for (DateNum n = 1; n <= kDateMax && fails < 5; ++n) {
    chr::sys_days sd = civil(n);
    chr::year_month_day ymd{sd};
    int y, m, d;
    if (date_ymd(n, &y, &m, &d) != 0 || y != int(ymd.year()) ||
        m != int(unsigned(ymd.month())) || d != int(unsigned(ymd.day()))) {
      ADD_FAILURE() << "split of " << n << " gives " << y << "-" << m << "-" << d;
      ++fails;
      // After a failed split, y, m and d are not a date, so the build and weekday checks are
      // skipped.
      continue;
    }
    DateNum back = -1;
    if (ymd_date(&back, y, m, d, 0) != 0 || back != n) {
      ADD_FAILURE() << "building " << y << "-" << m << "-" << d << " gives " << back;
      ++fails;
    }
    // iso_encoding counts 1 Monday to 7 Sunday, the same as date_dow.
    unsigned iso = chr::weekday{sd}.iso_encoding();
    if (date_dow(n) != int(iso)) {
      ADD_FAILURE() << "weekday of " << n << " is " << date_dow(n) << ", not " << iso;
      ++fails;
    }
  }
  EXPECT_EQ(fails, 0);
  EXPECT_EQ(chr::year_month_day{civil(kDateMax)}, chr::year{9999} / 12 / 31);
}

TEST_F(DateTest, YearStartsMatchCivilCalendar) {
  for (int y = 0; y <= 8400; ++y) {
    auto jan1 = chr::sys_days{chr::year{1600 + y} / 1 / 1};
    // date_y0(y) + 1 is the day number of 1 January of 1600 + y. For y = 1, the leap year 1600 has
    // 366 days, so 1 January 1601 is day 367. y = 8400 checks 1 January 10000, one past the last
    // year.
    ASSERT_EQ(date_y0(y) + 1, (jan1 - kDay1).count() + 1) << "year " << 1600 + y;
  }
}

// Week numbers of the whole range agree with ISO weeks, except the days
// before the first Monday (week 0 here) and the last days of December that
// ISO gives to the next year (week 53 here).
TEST_F(DateTest, WeeksAgreeWithIsoWeeksWithinTheYear) {
  int fails = 0;
  for (DateNum n = 1; n <= kDateMax && fails < 5; ++n) {
    chr::sys_days sd = civil(n);
    unsigned iso = chr::weekday{sd}.iso_encoding();
    // Moves to the Thursday of sd's ISO week: the ISO year is that Thursday's year, and the ISO
    // week counts whole weeks from that year's 1 January.
    chr::sys_days thursday = sd - chr::days{iso - 1} + chr::days{3};
    chr::year iso_year = chr::year_month_day{thursday}.year();
    int iso_week = (thursday - chr::sys_days{iso_year / 1 / 1}).count() / 7 + 1;
    chr::year year = chr::year_month_day{sd}.year();
    // For 2021-01-01, a Friday, the Thursday is 2020-12-31, so the ISO year is earlier and the
    // wanted week is 0. A late-December day whose ISO year is the next one wants 53.
    int want = iso_year < year ? 0 : iso_year > year ? 53 : iso_week;
    int got = date_week(n);
    if (got != want) {
      ADD_FAILURE() << "week of " << n << " is " << got << ", not " << want;
      ++fails;
    }
  }
  EXPECT_EQ(fails, 0);
}

TEST_F(DateTest, CalendarEdges) {
  struct Case {
    DateNum n;
    int y, m, d, dow;
  } cases[] = {
      {1, 1600, 1, 1, 6},         {60, 1600, 2, 29, 2},       {61, 1600, 3, 1, 3},
      {36525, 1699, 12, 31, 4},   {36526, 1700, 1, 1, 5},     {kDateMax, 9999, 12, 31, 5},
      {0, 0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    int y = -1, m = -1, d = -1;
    EXPECT_EQ(date_ymd(c.n, &y, &m, &d), 0);
    // Packs the three parts into one number, such as 16000229, so one comparison reports the whole
    // date.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.n;
    EXPECT_EQ(date_dow(c.n), c.dow) << c.n;
    EXPECT_EQ(date_part(c.n, 0), c.d);
    EXPECT_EQ(date_month(c.n), c.m);
    EXPECT_EQ(date_year(c.n), c.y);
  }
}

TEST_F(DateTest, InvalidDayNumbersAndSelectors) {
  int y = 7, m = 7, d = 7;
  for (DateNum n : {-1, kDateMax + 1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(date_ymd(n, &y, &m, &d), -E_DATE) << n;
    EXPECT_EQ(date_dow(n), -E_DATE) << n;
    EXPECT_EQ(date_week(n), -E_DATE) << n;
    EXPECT_EQ(date_day(n), -E_DATE) << n;
  }
  // The failed splits must not have touched y, m or d, which all started at 7.
  EXPECT_EQ(y * 100 + m * 10 + d, 777);  // outputs untouched
  EXPECT_EQ(date_part(1, 3), -E_DATE);
  EXPECT_EQ(date_part(1, -1), -E_DATE);
  // E_DATE is recorded with an empty name.
  EXPECT_STREQ(err_name(), "");
}

TEST_F(DateTest, BuildingRefusesInvalidDates) {
  struct Case {
    int y, m, d;
  } bad[] = {
      {1700, 2, 29}, {1900, 2, 29}, {1599, 12, 30}, {1599, 1, 1}, {-1, 1, 1},
      {100, 1, 1},   {1599 + 0, 11, 31}, {10000, 1, 1}, {2001, 0, 1}, {2001, 13, 1},
      {2001, 4, 31}, {2001, 1, 0},  {2001, 1, -5},  {0, 0, 1},   {2001, 1, 32},
  };
  for (const Case& c : bad) {
    DateNum n = 123;
    EXPECT_EQ(ymd_date(&n, c.y, c.m, c.d, 0), -E_DATE) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(n, 123);
  }
  // 2000 is a leap year because it is divisible by 400.
  EXPECT_EQ(make(2000, 2, 29), make(2000, 3, 1) - 1);
  EXPECT_EQ(make(1599, 12, 31), 0);
  EXPECT_EQ(make(0, 0, 0), 0);
}

TEST_F(DateTest, TwoDigitWindow) {
  struct Case {
    int pivot, yy, year;
  } cases[] = {
      {1957, 56, 2056}, {1957, 57, 1957}, {1957, 0, 2000}, {1957, 99, 1999},
      {2000, 99, 2099}, {2000, 0, 2000},  {1600, 0, 1600}, {9900, 99, 9999},
  };
  for (const Case& c : cases) {
    DateNum n = 0;
    ASSERT_EQ(ymd_date(&n, c.yy, 6, 15, c.pivot), 0) << c.pivot << " " << c.yy;
    EXPECT_EQ(date_year(n), c.year) << c.pivot << " " << c.yy;
  }
  // Pivot 0 takes the process-wide pivot.
  tmrdcs = 2000;
  DateNum n = 0;
  ASSERT_EQ(ymd_date(&n, 56, 1, 1, 0), 0);
  EXPECT_EQ(date_year(n), 2056);
  ASSERT_EQ(ymd_date(&n, 99, 1, 1, 0), 0);
  EXPECT_EQ(date_year(n), 2099);
  // A pivot that carries the window off the calendar gives no date.
  EXPECT_EQ(ymd_date(&n, 1, 1, 1, 1500), -E_DATE);
  EXPECT_EQ(ymd_date(&n, 49, 1, 1, 9950), -E_DATE);
}

TEST_F(DateTest, WeekNumbers) {
  struct Case {
    int y, m, d, week;
  } cases[] = {
      {2021, 1, 1, 0},  {2021, 1, 3, 0},   {2021, 1, 4, 1},   {2021, 12, 31, 52},
      {2020, 1, 1, 1},  {2019, 12, 30, 53}, {2020, 1, 5, 1},  {2020, 1, 6, 2},
      {2020, 12, 31, 53}, {2024, 1, 1, 1}, {2024, 12, 29, 52}, {2024, 12, 30, 53},
      {2024, 12, 31, 53},
  };
  for (const Case& c : cases)
    EXPECT_EQ(date_week(make(c.y, c.m, c.d)), c.week) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(date_week(0), 0);
}

TEST_F(DateTest, MondayOfAWeek) {
  struct Case {
    int week, year;
    int y, m, d;
  } cases[] = {
      {1, 2021, 2021, 1, 4},  {1, 2020, 2019, 12, 30}, {53, 2024, 2024, 12, 30},
      {2, 2021, 2021, 1, 11}, {0, 2020, 2019, 12, 23}, {54, 2024, 2025, 1, 6},
      {1, 21, 2021, 1, 4},    {1, 1600, 1600, 1, 3},
  };
  for (const Case& c : cases) {
    DateNum n = 0;
    ASSERT_EQ(week_date(&n, c.week, c.year), 0) << c.week << "/" << c.year;
    EXPECT_EQ(n, make(c.y, c.m, c.d)) << c.week << "/" << c.year;
    EXPECT_EQ(date_dow(n), 1);
  }
  DateNum n = 5;
  // The year is valid in each of these calls, so the failures come from a Monday off the calendar
  // or from the invalid year 1599. n stays 5 throughout.
  EXPECT_EQ(week_date(&n, 0, 1600), -E_DATE);
  EXPECT_EQ(week_date(&n, 53, 9999), -E_DATE);
  EXPECT_EQ(week_date(&n, INT32_MAX, 2000), -E_DATE);
  EXPECT_EQ(week_date(&n, INT32_MIN, 2000), -E_DATE);
  EXPECT_EQ(week_date(&n, 1, 1599), -E_DATE);
  EXPECT_EQ(n, 5);
}

TEST_F(DateTest, AddingMonths) {
  struct Case {
    int y, m, d, k;
    int ty, tm, td;
  } cases[] = {
      {2021, 1, 31, 1, 2021, 2, 28},  {2024, 1, 31, 1, 2024, 2, 29},
      {2021, 3, 31, -1, 2021, 2, 28}, {2024, 3, 31, -1, 2024, 2, 29},
      {2021, 1, 15, -13, 2019, 12, 15}, {2021, 1, 15, -12, 2020, 1, 15},
      {2021, 1, 15, -1, 2020, 12, 15}, {2021, 12, 15, 1, 2022, 1, 15},
      {2021, 5, 31, 1, 2021, 6, 30},  {2021, 5, 30, 0, 2021, 5, 30},
      {1600, 1, 1, 12 * 8399 + 11, 9999, 12, 1},
      {9999, 12, 31, -(12 * 8399 + 11), 1600, 1, 31},
      // Targets in the first century keep their year: no two-digit window.
      {1650, 6, 10, -12 * 49, 1601, 6, 10}, {1620, 3, 1, -12 * 20, 1600, 3, 1},
  };
  for (const Case& c : cases) {
    DateNum n = 0;
    ASSERT_EQ(date_addm(&n, make(c.y, c.m, c.d), c.k), 0) << c.y << "-" << c.m << "-" << c.d
                                                           << " + " << c.k;
    EXPECT_EQ(n, make(c.ty, c.tm, c.td)) << c.y << "-" << c.m << "-" << c.d << " + " << c.k;
  }
}

TEST_F(DateTest, AddingMonthsOffTheCalendarFails) {
  DateNum n = 9;
  // January 1600 minus one month is December 1599. That is refused and never becomes the empty
  // date.
  EXPECT_EQ(date_addm(&n, make(1600, 1, 1), -1), -E_DATE);       // 1599-12, never the empty date
  EXPECT_EQ(date_addm(&n, make(1600, 12, 31), -12), -E_DATE);
  EXPECT_EQ(date_addm(&n, make(1650, 6, 10), -12 * 1600), -E_DATE);  // year 50, not 2050
  EXPECT_EQ(date_addm(&n, make(9999, 12, 1), 1), -E_DATE);
  // The month count is carried in 64 bits, so INT32_MAX and INT32_MIN land far off the calendar
  // without overflowing.
  EXPECT_EQ(date_addm(&n, make(2000, 1, 1), INT32_MAX), -E_DATE);
  EXPECT_EQ(date_addm(&n, make(2000, 12, 1), INT32_MIN), -E_DATE);
  EXPECT_EQ(date_addm(&n, 0, 1), -E_DATE);
  EXPECT_EQ(date_addm(&n, kDateMax + 1, 1), -E_DATE);
  // No failed shift writes to n.
  EXPECT_EQ(n, 9);
}

TEST_F(DateTest, EndOfMonth) {
  struct Case {
    int y, m, d, last;
  } cases[] = {{2024, 2, 1, 29}, {2023, 2, 28, 28}, {1900, 2, 10, 28}, {2000, 2, 10, 29},
               {2021, 4, 30, 30}, {9999, 12, 5, 31}, {1600, 1, 1, 31}};
  for (const Case& c : cases) {
    DateNum n = 0;
    // The month end is found as n - d + month_len(m, y), so 1900 gives 28 days and 2000 gives 29.
    ASSERT_EQ(date_eom(&n, make(c.y, c.m, c.d)), 0);
    EXPECT_EQ(n, make(c.y, c.m, c.last));
  }
  DateNum n = 4;
  // The empty date succeeds and gives the empty date.
  EXPECT_EQ(date_eom(&n, 0), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(date_eom(&n, -3), -E_DATE);
}

TEST_F(DateTest, PrevAndNext) {
  EXPECT_EQ(date_prev(61), 60);
  // There is no bound check, so the result lies beyond kDateMax.
  EXPECT_EQ(date_next(kDateMax), kDateMax + 1);  // no check
}

TEST_F(DateTest, TextForms) {
  char text[kDateTextSize];
  EXPECT_EQ(date_fmt(0, text), 0);
  EXPECT_STREQ(text, "00/00/0000");
  EXPECT_EQ(date_fmt(make(2024, 3, 7), text), 0);
  EXPECT_STREQ(text, "07/03/2024");
  EXPECT_EQ(date_fmt(kDateMax, text), 0);
  EXPECT_STREQ(text, "31/12/9999");
  // A refused date leaves an empty text rather than the previous one.
  EXPECT_EQ(date_fmt(kDateMax + 1, text), -E_DATE);
  EXPECT_STREQ(text, "");

  char16_t w[256];
  EXPECT_EQ(date_ymd8(0, w, 256), 8);
  EXPECT_EQ(std::u16string(w), u"00000000");
  EXPECT_EQ(date_ymd8(make(2024, 3, 7), w, 256), 8);
  EXPECT_EQ(std::u16string(w), u"20240307");
  // A cap of 9 holds the 8 digits and the terminator. A cap of 8 fails with -E_BOUNDS and leaves
  // an empty text.
  EXPECT_EQ(date_ymd8(1, w, 9), 8);
  EXPECT_EQ(std::u16string(w), u"16000101");
  EXPECT_EQ(date_ymd8(1, w, 8), -E_BOUNDS);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(date_ymd8(-1, w, 256), -E_DATE);
  EXPECT_EQ(w[0], 0);
}

TEST_F(DateTest, ReadingCompactDates) {
  struct Case {
    const char* text;
    int result;
    int y, m, d;  // 0, 0, 0: the empty date
  } cases[] = {
      {"20240307", 0, 2024, 3, 7}, {"240307", 0, 2024, 3, 7},  {"570307", 0, 1957, 3, 7},
      {"00000000", 0, 0, 0, 0},    {"000000", 0, 0, 0, 0},     {"15991231", 0, 0, 0, 0},
      {"20240230", -E_DATE, 0, 0, 0}, {"2024037", -E_TYPE, 0, 0, 0}, {"", -E_TYPE, 0, 0, 0},
      {"202403071", -E_TYPE, 0, 0, 0}, {"2024a307", -E_DATE, 0, 0, 0},
      {"2024 3 7", -E_DATE, 0, 0, 0}, {"2024-3-7", -E_DATE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DateNum n = -7;
    EXPECT_EQ(ymd_parse(c.text, &n), c.result) << c.text;
    if (c.result == 0) {
      DateNum want = c.y == 0 ? 0 : make(c.y, c.m, c.d);
      EXPECT_EQ(n, want) << c.text;
    } else {
      // No failure writes to *out.
      EXPECT_EQ(n, -7) << c.text;
    }
  }
  DateNum n = 0;
  EXPECT_EQ(ymd_parse(nullptr, &n), -E_TYPE);
}

TEST_F(DateTest, CompactTextReadsBack) {
  for (DateNum n : {DateNum{0}, DateNum{1}, DateNum{60}, DateNum{1000000}, kDateMax}) {
    char16_t w[16];
    int len = date_ymd8(n, w, 16);
    ASSERT_GT(len, 0);
    char text[16];
    // Narrowing each UCS-2 unit to a char keeps the digits, and the loop copies the terminator too
    // (i <= len).
    for (int i = 0; i <= len; ++i) text[i] = static_cast<char>(w[i]);
    DateNum back = -1;
    ASSERT_EQ(ymd_parse(text, &back), 0) << text;
    EXPECT_EQ(back, n);
  }
}

TEST_F(DateTest, TestModeFixesTodayAndTime) {
  // In test mode, today is 1 January 1989 and the time of day is 0, so the formatted time is
  // "00:00:00".
  date_set_test(1);
  EXPECT_EQ(date_test(), 1);
  EXPECT_EQ(date_today(), make(1989, 1, 1));
  EXPECT_EQ(time_now(), 0);
  char text[kTimeTextSize] = "x";
  EXPECT_EQ(time_nowf(text), 0);
  EXPECT_STREQ(text, "00:00:00");
  date_set_test(0);
  EXPECT_EQ(date_test(), 0);

  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // date_today reads the clock after localtime_r does, so it can be a day later if midnight passes
  // between the two readings.
  DateNum today = date_today();
  // The day may turn between the two readings.
  DateNum local = make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  EXPECT_TRUE(today == local || today == local + 1) << today << " " << local;
  TimeSec now = time_now();
  EXPECT_GE(now, 0);
  EXPECT_LE(now, kTimeMax);
}

// The fixed instant is local midnight of 1 January 1989 in the zone of the
// moment test mode began, also when it is first read after the zone changed
// (it is worked out at that first reading).
TEST_F(DateTest, TestModesInstantIsMidnightInTheZoneItBeganIn) {
  // In EST5, local midnight is 5 hours after midnight UTC. In JST-9 it is 9 hours before.
  constexpr int64_t kUtcMidnight = 599616000;  // 1989-01-01 00:00:00 UTC
  struct Case {
    const char* zone;
    int64_t instant;
  } cases[] = {{"UTC0", kUtcMidnight}, {"EST5", kUtcMidnight + 5 * 3600}, {"JST-9", kUtcMidnight - 9 * 3600}};
  testkit::EnvGuard tz("TZ");
  for (const Case& c : cases) {
    tz.set(c.zone);
    date_set_test(1);
    EXPECT_TRUE(sys_test_clock());
    // The zone changes before the first sys_now call, yet the instant must still be midnight in
    // the zone that was set when test mode began.
    tz.set("NZST-12");
    EXPECT_EQ(sys_now(), c.instant) << c.zone;
    // sys_now_ms is the same instant in milliseconds.
    EXPECT_EQ(sys_now_ms(), c.instant * 1000) << c.zone;
    EXPECT_EQ(date_today(), make(1989, 1, 1));
    date_set_test(0);
    EXPECT_FALSE(sys_test_clock());
  }
}

}  // namespace
}  // namespace tmr
