// zone_purge_test.cpp - purging unkept zones to make room.
#include <vector>

#include "core/mem/zone_testkit.h"

namespace tmr {
namespace {

// Each test runs once for the system heap and once for the own heap; GetParam gives the mode that
// Ini_malloc receives.
class ZonePurgeTest : public ZoneTest {};
INSTANTIATE_TEST_SUITE_P(BackEnds, ZonePurgeTest,
                         ::testing::Values(kZoneBackSystem, kZoneBackOwn), back_end_name);

constexpr size_t kKb = 1024;

// Zones of 40 KB (handle h2) and 100 KB (handle h1 > h2), both unkept. The
// 100 KB block is allocated first so that the 40 KB one lies after it.
struct TwoZones {
  ZoneHandle h1;
  ZoneHandle h2;
};

// h2 is made first, so it gets the smaller handle. Both zones are unkept at the end, which
// tmg_purge needs before it counts a zone as a candidate.
TwoZones two_zones() {
  TwoZones t;
  t.h2 = tmg_new(nullptr, nullptr);
  t.h1 = tmg_new(nullptr, nullptr);
  EXPECT_LT(t.h2, t.h1);
  EXPECT_NE(tmg_malloc(t.h1, 100 * kKb), nullptr);
  EXPECT_NE(tmg_malloc(t.h2, 40 * kKb), nullptr);
  EXPECT_EQ(tmg_unkeep(t.h1), 0);
  EXPECT_EQ(tmg_unkeep(t.h2), 0);
  return t;
}

// Both zones cover 30 KB, and h2 has the smaller handle. Freeing its 40 KB drops the aim to 0, so
// h1 survives.
TEST_P(ZonePurgeTest, CoveringZoneWithTheSmallestHandleGoesFirst) {
  ASSERT_EQ(Ini_malloc(256, GetParam()), 0);  // room for both zones at once
  TwoZones t = two_zones();
  EXPECT_EQ(tmg_purge(30 * kKb, 0), 1);
  EXPECT_EQ(tmg_index(t.h2), 0);
  EXPECT_NE(tmg_index(t.h1), 0);
}

// Neither zone covers 150 KB, so the larger one (h1) goes first and leaves 50 KB to find. h2 still
// does not cover that but is the only candidate left; freeing it leaves 10 KB, and with no
// candidate remaining the purge answers 0.
TEST_P(ZonePurgeTest, PurgeShortOfItsAimFreesAllItCanAndFails) {
  ASSERT_EQ(Ini_malloc(256, GetParam()), 0);
  TwoZones t = two_zones();
  EXPECT_EQ(tmg_purge(150 * kKb, 0), 0);  // 10 KB still missing
  EXPECT_EQ(tmg_index(t.h1), 0);
  EXPECT_EQ(tmg_index(t.h2), 0);
  EXPECT_EQ(tmg_used(), 0u);
}

TEST_P(ZonePurgeTest, AllocationPastTheLimitPurgesFor30Kb) {
  ASSERT_EQ(Ini_malloc(256, GetParam()), 0);
  TwoZones t = two_zones();
  ZoneHandle z = tmg_new(nullptr, nullptr);
  size_t room = tmg_limit() - tmg_used();
  ASSERT_NE(tmg_malloc(z, room + 30 * kKb), nullptr);
  EXPECT_EQ(tmg_index(t.h2), 0);
  EXPECT_NE(tmg_index(t.h1), 0);
  EXPECT_LE(tmg_used(), tmg_limit());
}

// The default zone is kept, so even a purge that frees everything else leaves its descriptor live.
TEST_P(ZonePurgeTest, AllocationPastTheLimitPurgesFor150KbAndFails) {
  ASSERT_EQ(Ini_malloc(256, GetParam()), 0);
  TwoZones t = two_zones();
  size_t room = tmg_limit() - tmg_used();
  raz_err();
  EXPECT_EQ(tmg_dmalloc(room + 150 * kKb), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(t.h1), 0);
  EXPECT_EQ(tmg_index(t.h2), 0);
  EXPECT_NE(tmg_index(tmg_dzone()), 0);
}

// A negative answer from refuse makes tmg_free fail with it, which raises the purge's floor.
// consent_never's 0 makes the zone no candidate at all.
int refuse(ZoneHandle) { return -7; }
int consent_never(ZoneHandle) { return 0; }

// Which zones a purge for n KB frees, among zones made in order (handles
// rising) with the given sizes and callbacks.
TEST_P(ZonePurgeTest, ChoiceOfZones) {
  struct ZoneSetup {
    int kb = 0;  // 0: no block
    bool refuses = false;
    bool no_consent = false;
  };
  struct Case {
    const char* what;
    std::vector<ZoneSetup> zones;
    int purge_kb;
    int result;
    std::vector<int> freed;  // positions in `zones`
  };
  // Take "largest first, then the covering one". No zone covers 12 KB, so the 9 KB zone goes and
  // the aim drops below 3 KB. The 5 KB zone covers that and goes next, while the 2 KB zone stays.
  const Case cases[] = {
      {"largest when none covers", {{5}, {9}, {9}, {2}}, 20, 1, {0, 1, 2}},
      {"everything and still short", {{5}, {9}, {9}, {2}}, 30, 0, {0, 1, 2, 3}},
      {"largest first, then the covering one", {{5}, {9}, {2}}, 12, 1, {0, 1}},
      {"smallest handle among covering", {{3}, {30}, {10}, {50}}, 8, 1, {1}},
      {"refused release raises the floor", {{10, true}, {5}, {50}}, 8, 1, {2}},
      {"zones below the floor stay", {{5}, {10, true}}, 8, 0, {}},
      {"no consent, no purge", {{50, false, true}, {10}}, 8, 1, {1}},
      {"nothing unkept", {}, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh zone state, so its zones are the only unkept ones.
    tmg_test_end();
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(512, GetParam()), 0);
    std::vector<ZoneHandle> hs;
    for (const ZoneSetup& s : c.zones) {
      ZoneHandle h = tmg_new(s.refuses ? refuse : nullptr, s.no_consent ? consent_never : nullptr);
      if (s.kb > 0) {
        // The minus 4 is the own heap's header: a block of kb KB − 4 bytes takes exactly kb KB.
        // The zone's used count stays just under a whole number of KB.
        ASSERT_NE(tmg_malloc(h, s.kb * kKb - 4), nullptr);
      }
      ASSERT_EQ(tmg_unkeep(h), 0);
      hs.push_back(h);
    }
    EXPECT_EQ(tmg_purge(c.purge_kb * int64_t{kKb}, 0), c.result);
    for (size_t i = 0; i < hs.size(); ++i) {
      bool freed = false;
      for (int f : c.freed) freed = freed || f == static_cast<int>(i);
      EXPECT_EQ(tmg_index(hs[i]) == 0, freed) << "zone " << i;
    }
  }
}

// The purge for 0 scans from descriptor 3 and returns 1 only when something went. The first call
// frees nothing, and in the second the zone whose consent answers 0 stays.
TEST_P(ZonePurgeTest, PurgeForZeroSkipsZoneTwoAndKeptZones) {
  ZoneHandle two = zone_with(100, true);
  ZoneHandle kept = zone_with(100, false);
  EXPECT_EQ(tmg_purge(0, 0), 0);
  EXPECT_NE(tmg_index(two), 0);
  ZoneHandle a = zone_with(100, true);
  ZoneHandle b = zone_with(100, true);
  ZoneHandle no = zone_with(100, true, nullptr, consent_never);
  EXPECT_EQ(tmg_purge(0, 0), 1);
  EXPECT_EQ(tmg_index(a), 0);
  EXPECT_EQ(tmg_index(b), 0);
  EXPECT_NE(tmg_index(no), 0);
  EXPECT_NE(tmg_index(kept), 0);
  EXPECT_NE(tmg_index(two), 0);
  EXPECT_EQ(tmg_purge(0, 0), 0);
}

// A release callback may free other zones while a purge runs.
ZoneHandle g_victim = 0;
// free_victim frees the other zone and then answers 0, so the purge goes on to free this one.
int free_victim(ZoneHandle) {
  if (g_victim != 0) tmg_free(g_victim);
  return 0;
}

// Afterwards the new zone's size is all that is counted, which shows the victim's 40 KB went too.
TEST_P(ZonePurgeTest, ReleaseCallbackFreeingAnotherZoneDuringAPurge) {
  ASSERT_EQ(Ini_malloc(256, GetParam()), 0);
  ZoneHandle a = zone_with(50 * kKb, true, free_victim);
  g_victim = zone_with(40 * kKb, true);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  size_t room = tmg_limit() - tmg_used();
  // 45 KB short: only the 50 KB zone covers it; its callback frees the other.
  ASSERT_NE(tmg_malloc(z, room + 45 * kKb), nullptr);
  EXPECT_EQ(tmg_index(a), 0);
  EXPECT_EQ(tmg_index(g_victim), 0);
  EXPECT_EQ(tmg_used(), tmg_size(z));
  // Reset so that a later call of free_victim frees nothing.
  g_victim = 0;
}

}  // namespace
}  // namespace tmr
