// cbuf_test.cpp - circular buffers: wrap-around, growth, order after a
// growth of wrapped data, refused reads, memory failures.
#include "core/wire/cbuf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "core/mem/mem.h"

namespace tmr {
namespace {

class CBufTest : public testing::Test {
 protected:
  void SetUp() override {
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_NE(zone_, 0);
    ASSERT_EQ(cb_init(&b_, zone_, 0), 0);
  }
  void TearDown() override {
    tmg_unlock(zone_);
    tmg_free(zone_);
    raz_err();
  }
  // Writes n bytes numbered from `next_in_`.
  int put(int32_t n) {
    std::vector<uint8_t> v(n);
    for (auto& x : v) x = static_cast<uint8_t>(next_in_++ * 7 + 1);
    return cb_write(&b_, v.data(), n);
  }
  // Reads n bytes and checks they continue the written sequence.
  void take(int32_t n) {
    std::vector<uint8_t> v(n);
    ASSERT_EQ(cb_read(v.data(), n, &b_), n);
    for (auto x : v) ASSERT_EQ(x, static_cast<uint8_t>(next_out_++ * 7 + 1));
  }
  ZoneHandle zone_ = 0;
  CBuf b_;
  uint32_t next_in_ = 0, next_out_ = 0;
};

TEST_F(CBufTest, StartsEmptyWithTheDefaultCapacity) {
  EXPECT_EQ(b_.cap, 4096);
  EXPECT_EQ(b_.count, 0);
  EXPECT_NE(b_.buf, nullptr);
}

TEST_F(CBufTest, WrapsAroundTheEnd) {
  ASSERT_EQ(put(3000), 3000);
  take(3000);
  ASSERT_EQ(put(2000), 2000);  // 1096 bytes to the end, 904 from the start
  EXPECT_EQ(b_.wpos, 904);
  EXPECT_EQ(b_.cap, 4096);
  take(2000);
  EXPECT_EQ(b_.count, 0);
  EXPECT_EQ(b_.rpos, b_.wpos);
}

TEST_F(CBufTest, PositionsGoBackToZeroAtTheEnd) {
  ASSERT_EQ(put(4000), 4000);
  take(4000);
  ASSERT_EQ(put(96), 96);
  EXPECT_EQ(b_.wpos, 0);
  take(96);
  EXPECT_EQ(b_.rpos, 0);
}

TEST_F(CBufTest, CountNeverReachesTheCapacity) {
  ASSERT_EQ(put(4000), 4000);
  ASSERT_EQ(put(96), 96);  // 4096 bytes would fill 4096: grows first
  EXPECT_EQ(b_.cap, 8192);
  EXPECT_EQ(b_.count, 4096);
  ASSERT_EQ(put(10000), 10000);  // several steps at once
  EXPECT_EQ(b_.cap, 16384);
  take(14096);
}

TEST_F(CBufTest, WrappedDataKeepsItsOrderWhenGrowing) {
  ASSERT_EQ(put(3000), 3000);
  take(2500);
  ASSERT_EQ(put(3000), 3000);  // wraps: write position below read position
  ASSERT_LT(b_.wpos, b_.rpos);
  ASSERT_EQ(put(1000), 1000);  // 4500 bytes: grows with the data wrapped
  EXPECT_EQ(b_.cap, 8192);
  take(4500);

  ASSERT_EQ(put(6000), 6000);  // wrapped again, then an explicit growth
  ASSERT_LT(b_.wpos, b_.rpos);
  ASSERT_EQ(cb_grow(&b_, 100), 0);  // at least 4096
  EXPECT_EQ(b_.cap, 12288);
  take(6000);
}

TEST_F(CBufTest, ReadingMoreThanHeldIsRefused) {
  ASSERT_EQ(put(10), 10);
  uint8_t out[11];
  EXPECT_EQ(cb_read(out, 11, &b_), -E_INVALID);
  EXPECT_EQ(cb_read(out, -1, &b_), -E_INVALID);
  EXPECT_EQ(b_.count, 10);
  take(10);
}

TEST_F(CBufTest, ClearEmptiesTheBuffer) {
  ASSERT_EQ(put(100), 100);
  cb_clear(&b_);
  EXPECT_EQ(b_.count, 0);
  EXPECT_EQ(b_.rpos, 0);
  EXPECT_EQ(b_.wpos, 0);
}

TEST_F(CBufTest, MemoryFailureLeavesTheBufferUnchanged) {
  ASSERT_EQ(put(4000), 4000);
  ASSERT_EQ(tmg_lock(zone_), 0);  // no allocation in a locked zone
  CBuf before = b_;
  EXPECT_EQ(put(200), -E_NOMEM);
  EXPECT_EQ(b_.cap, before.cap);
  EXPECT_EQ(b_.count, before.count);
  EXPECT_EQ(b_.buf, before.buf);
  next_in_ -= 200;
  ASSERT_EQ(tmg_unlock(zone_), 0);
  ASSERT_EQ(put(200), 200);
  take(4200);
}

// A deferred buffer takes its storage at its first write, sized for it
// in steps of 256, then grows by steps of 4096;
// a failed first write leaves it deferred, and a buffer without zone is
// refused.
TEST_F(CBufTest, DeferredBufferTakesItsStorageAtTheFirstWrite) {
  cb_defer(&b_, zone_);
  EXPECT_EQ(b_.buf, nullptr);
  uint8_t out[1];
  EXPECT_EQ(cb_read(out, 0, &b_), 0);
  EXPECT_EQ(cb_read(out, 1, &b_), -E_INVALID);
  ASSERT_EQ(tmg_lock(zone_), 0);
  EXPECT_EQ(put(10), -E_NOMEM);
  EXPECT_EQ(b_.buf, nullptr);
  EXPECT_EQ(b_.cap, 0);
  next_in_ -= 10;
  ASSERT_EQ(tmg_unlock(zone_), 0);
  ASSERT_EQ(put(255), 255);
  EXPECT_EQ(b_.cap, 256);
  ASSERT_EQ(put(4800), 4800);  // grown by a step, the count kept below
  EXPECT_EQ(b_.cap, 256 + 8192);
  take(5055);
  CBuf none{};
  EXPECT_EQ(cb_write(&none, out, 1), -E_INVALID);
  raz_err();
}

TEST(CBuf, InitFailsInALockedZone) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(z, 0);
  ASSERT_EQ(tmg_lock(z), 0);
  CBuf b;
  EXPECT_EQ(cb_init(&b, z, 0), -E_NOMEM);
  EXPECT_EQ(b.buf, nullptr);
  EXPECT_EQ(b.cap, 0);
  EXPECT_EQ(cb_write(&b, "x", 1), -E_INVALID);  // no storage: refused
  EXPECT_EQ(cb_init(&b, z, -1), -E_INVALID);
  tmg_unlock(z);
  tmg_free(z);  // may already be freed by the failed allocation
  raz_err();
}

// Random writes and reads against a plain queue.
TEST_F(CBufTest, BehavesLikeAQueue) {
  std::mt19937 rng(7);
  std::deque<uint8_t> model;
  for (int step = 0; step < 2000; step++) {
    if (rng() % 2 == 0) {
      int32_t n = static_cast<int32_t>(rng() % 3000);
      std::vector<uint8_t> v(n);
      for (auto& x : v) x = static_cast<uint8_t>(rng());
      ASSERT_EQ(cb_write(&b_, v.data(), n), n);
      model.insert(model.end(), v.begin(), v.end());
    } else {
      int32_t n = model.empty() ? 0 : static_cast<int32_t>(rng() % (model.size() + 1));
      std::vector<uint8_t> v(n);
      ASSERT_EQ(cb_read(v.data(), n, &b_), n);
      ASSERT_TRUE(std::equal(v.begin(), v.end(), model.begin()));
      model.erase(model.begin(), model.begin() + n);
    }
    ASSERT_EQ(b_.count, static_cast<int32_t>(model.size()));
    ASSERT_LT(b_.count, b_.cap);
  }
}

}  // namespace
}  // namespace tmr
