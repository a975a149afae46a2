// wstring_pool_test.cpp - strings of temporaries kept for reuse: what a
// waiting string may become (reused, purged, refused) and that a value
// never gets a string that is gone or handed out twice.
#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/mem/zone_reuse.h"
#include "core/text/wstring_pool.h"

namespace tmr {
namespace {

class WStringPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(128, kZoneBackSystem), 0);
  }
  void TearDown() override { tmg_test_end(); }
};

TEST_F(WStringPoolTest, AGivenStringComesBackEmptyKeptAndWithRoom) {
  WString* a = wst_take(10);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(wst_seta(a, "abcdef", 0), 0);
  ZoneHandle zone = a->zone;
  wst_give(a);
  EXPECT_EQ(tmg_iskept(zone), 0);  // a purge may take it while it waits
  WString* b = wst_take(300);     // more than the waiting string holds
  ASSERT_EQ(b, a);
  EXPECT_EQ(b->zone, zone);
  EXPECT_EQ(tmg_iskept(zone), 1);
  EXPECT_EQ(wst_len(b), 0);
  EXPECT_EQ(wst_buf(b)[0], 0);
  EXPECT_GE(b->cap, 301);
  EXPECT_EQ(wst_cat(b, u"xyz"), 0);
  EXPECT_EQ(std::u16string(wst_buf(b)), u"xyz");
  EXPECT_EQ(err_last(), 0);
  wst_give(b);
}

TEST_F(WStringPoolTest, APurgedStringIsNeverHandedOut) {
  WString* a = wst_take(10);
  ASSERT_NE(a, nullptr);
  ZoneHandle zone = a->zone;
  wst_give(a);
  ASSERT_EQ(tmg_purge(1, 0), 1);  // a purge for memory frees it
  EXPECT_EQ(tmg_index(zone), 0);
  WString* b = wst_take(10);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->zone, zone);
  EXPECT_NE(tmg_index(b->zone), 0);
  EXPECT_EQ(tmg_iskept(b->zone), 1);
  EXPECT_EQ(err_last(), 0);  // the stale entry is dropped without an error
  wst_give(b);
}

TEST_F(WStringPoolTest, StringsThatCannotWaitAreFreed) {
  struct Case {
    const char* what;
    int extra_waiting;  // strings handed back before the one watched
    int room;
  };
  const Case cases[] = {
      {"too large", 0, kWstPoolCap + 1},
      {"no room left", kWstPoolSize, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WString* waiting[kWstPoolSize] = {};
    for (int i = 0; i < c.extra_waiting; ++i) waiting[i] = wst_new(0, 10);
    WString* ws = wst_new(0, c.room);
    ASSERT_NE(ws, nullptr);
    ZoneHandle zone = ws->zone;
    for (int i = 0; i < c.extra_waiting; ++i) wst_give(waiting[i]);
    wst_give(ws);
    EXPECT_EQ(tmg_index(zone), 0);
    EXPECT_EQ(err_last(), 0);
  }
}

TEST_F(WStringPoolTest, AStringGivenTwiceIsHandedOutOnce) {
  WString* a = wst_take(10);
  ASSERT_NE(a, nullptr);
  wst_give(a);
  wst_give(a);
  WString* b = wst_take(10);
  WString* c = wst_take(10);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(b, c);
  EXPECT_NE(b->zone, c->zone);
  wst_give(b);
  wst_give(c);
}

TEST_F(WStringPoolTest, AnotherZoneStateNeverSeesTheWaitingStrings) {
  WString* a = wst_take(10);
  ASSERT_NE(a, nullptr);
  wst_give(a);
  ZoneHandle old = a->zone;
  // A second start-up gives every block back: the waiting string is gone,
  // and its old handle names a zone of the new state.
  ASSERT_EQ(Ini_malloc(128, kZoneBackSystem), 0);
  ZoneHandle other = tmg_new(nullptr, nullptr);
  ASSERT_EQ(other, old);
  WString* b = wst_take(10);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->zone, other);
  EXPECT_NE(tmg_index(b->zone), 0);
  EXPECT_EQ(tmg_iskept(b->zone), 1);
  wst_give(b);
}

}  // namespace
}  // namespace tmr
