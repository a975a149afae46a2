// fsr_stats_test.cpp - the data-access statistics: each result in its
// count, nothing while they are off.
#include <gtest/gtest.h>

#include "core/err/err.h"
#include "core/tables/tables.h"

namespace tmr {
namespace {

class FsrStatsTest : public ::testing::Test {
 protected:
  void SetUp() override { fsrstat_clear(); }
  void TearDown() override {
    fsrstat_set(false);
    fsrstat_clear();
  }
};

TEST_F(FsrStatsTest, EachResultGoesToItsCount) {
  fsrstat(kTabFound);  // off: not counted
  EXPECT_FALSE(fsrstat_on());
  EXPECT_EQ(fsrstat_block().requests, 0);
  fsrstat_set(true);
  const int results[] = {kTabFound, kTabFound, kTabLocked, kTabNear, kTabDup, kTabNotFound,
                         6, 7, 127, -E_NOMEM, -E_CHANNEL};
  for (int r : results) fsrstat(r);
  const FsrStats& s = fsrstat_block();
  EXPECT_EQ(s.requests, 11);
  const int64_t want[kFsrStatuses] = {2, 1, 1, 1, 1, 0, 1, 2};  // 7 and 127 share the last
  for (int i = 0; i < kFsrStatuses; ++i) EXPECT_EQ(s.status[i], want[i]) << i;
  EXPECT_EQ(s.errors, 2);
  fsrstat_set(false);
  fsrstat(-E_NOMEM);
  EXPECT_EQ(fsrstat_block().requests, 11) << "counted while off";
  fsrstat_clear();
  EXPECT_EQ(fsrstat_block().requests, 0);
  EXPECT_EQ(fsrstat_block().status[0], 0);
}

}  // namespace
}  // namespace tmr
