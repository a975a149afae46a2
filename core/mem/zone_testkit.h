// zone_testkit.h - the fixture of the zone tests: a fresh zone state
// per test, on each back end.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/err/err.h"
#include "core/mem/zone.h"

namespace tmr {

// Each test runs on a zone state of its own: the runtime's start-up limit
// (128 KB) on the back end given as the parameter.
class ZoneTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(128, GetParam()), 0);
  }
  void TearDown() override { tmg_test_end(); }

  // A new zone with one block of `bytes`, unkept when `unkept`.
  static ZoneHandle zone_with(size_t bytes, bool unkept, ZoneReleaseFn release = nullptr,
                              ZoneConsentFn consent = nullptr) {
    ZoneHandle z = tmg_new(release, consent);
    EXPECT_GT(z, 0);
    EXPECT_NE(tmg_malloc(z, bytes), nullptr);
    if (unkept) {
      EXPECT_EQ(tmg_unkeep(z), 0);
    }
    return z;
  }

  // Checks the error state after a failure, then clears it.
  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_last(), number);
    EXPECT_EQ(err_first(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }
};

inline std::string back_end_name(const ::testing::TestParamInfo<int>& info) {
  return info.param == kZoneBackSystem ? "SystemHeap" : "OwnHeap";
}

}  // namespace tmr
