// zone_table_test.cpp - zone descriptors: new zones, handles, flags, and
// freeing whole zones.
#include <climits>
#include <functional>
#include <vector>

#include "core/mem/zone_keep.h"
#include "core/mem/zone_testkit.h"

namespace tmr {
namespace {

class ZoneTableTest : public ZoneTest {};
INSTANTIATE_TEST_SUITE_P(BackEnds, ZoneTableTest,
                         ::testing::Values(kZoneBackSystem, kZoneBackOwn), back_end_name);

TEST_P(ZoneTableTest, NewZonesAreKeptAndTakeDescriptorsInOrder) {
  EXPECT_EQ(tmg_dzone(), 1);
  ZoneHandle a = tmg_new(nullptr, nullptr);
  ZoneHandle b = tmg_new(nullptr, nullptr);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(tmg_index(b), 3);
  EXPECT_EQ(tmg_iskept(a), 1);
  EXPECT_EQ(tmg_islocked(a), 0);
  EXPECT_EQ(tmg_handle(3), 3);
  EXPECT_EQ(tmg_handle(-1), 0);
  EXPECT_EQ(tmg_handle(kZoneCount), 0);
  EXPECT_EQ(tmg_index(0), 0);  // handle 0 is no zone
  EXPECT_EQ(tmg_index(-5), 0);
}

TEST_P(ZoneTableTest, StaleHandleFailsEveryOperation) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* p = tmg_malloc(z, 10);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(tmg_used(), 0u);

  // A pointer result as 0 or the last error negated.
  auto ptr = [](void* q) { return q != nullptr ? 0 : -err_last(); };
  struct Case {
    const char* name;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"tmg_malloc", [&] { return ptr(tmg_malloc(z, 10)); }},
      {"tmg_realloc", [&] { return ptr(tmg_realloc(z, p, 100)); }},
      {"tmg_memfree", [&] { return tmg_memfree(z, p); }},
      {"tmg_free", [&] { return tmg_free(z); }},
      {"tmg_keep", [&] { return tmg_keep(z); }},
      {"tmg_unkeep", [&] { return tmg_unkeep(z); }},
      {"tmg_lock", [&] { return tmg_lock(z); }},
      {"tmg_unlock", [&] { return tmg_unlock(z); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raz_err();
    EXPECT_EQ(c.call(), -E_INVALID);
    expect_error(E_INVALID, c.name);
  }
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(tmg_iskept(z), 0);
  EXPECT_EQ(tmg_size(z), 0u);

  // The descriptor comes back under a handle 1024 higher.
  ZoneHandle again = tmg_new(nullptr, nullptr);
  EXPECT_EQ(again, z + 1024);
  EXPECT_EQ(tmg_index(again), tmg_index(z + 1024));
  EXPECT_EQ(tmg_index(z), 0);
}

TEST_P(ZoneTableTest, FreeingTheDefaultZoneEmptiesItAndChangesItsHandle) {
  ZoneHandle d = tmg_dzone();
  ASSERT_NE(tmg_dmalloc(500), nullptr);
  ASSERT_EQ(tmg_unkeep(d), 0);  // the default zone stays kept
  EXPECT_EQ(tmg_iskept(d), 1);
  EXPECT_EQ(tmg_free(d), 0);
  EXPECT_EQ(tmg_dzone(), d + 1024);
  EXPECT_EQ(tmg_index(d), 0);
  EXPECT_EQ(tmg_used(), 0u);
  EXPECT_EQ(tmg_iskept(tmg_dzone()), 1);
  void* p = tmg_dmalloc(20);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tmg_size(tmg_dzone()), 60u);
  EXPECT_EQ(tmg_dmemfree(p), 0);
  // The default zone is not handed out again by tmg_new.
  EXPECT_EQ(tmg_new(nullptr, nullptr), 2);
}

// A keeper of translations trusts the zones it saw live while the world
// count stands: every handle the live mirror drops moves it (a zone freed,
// the mirror written again), a zone made or written does not.
TEST_P(ZoneTableTest, EveryHandleDroppedMovesTheWorldCount) {
  uint32_t world = g_guard.world;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(tmg_malloc(z, 64), nullptr);
  EXPECT_EQ(g_guard.world, world);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_NE(g_guard.world, world);
  world = g_guard.world;
  EXPECT_LT(tmg_free(z), 0);  // a stale handle drops nothing
  EXPECT_EQ(g_guard.world, world);
  ASSERT_EQ(Ini_malloc(128, GetParam()), 0);
  EXPECT_NE(g_guard.world, world);
}

// A handle stays valid exactly while its descriptor holds it: every way a
// zone ends (freed, purged, a second start-up) makes its copies stale.
TEST_P(ZoneTableTest, HandleValidityFollowsEveryChangeOfTheState) {
  ZoneHandle kept = zone_with(100, false);
  ZoneHandle purged = zone_with(100, true);
  ASSERT_EQ(tmg_index(kept), 2);
  ASSERT_EQ(tmg_index(purged), 3);
  // An allocation beyond the limit purges the unkept zone.
  ZoneHandle big = tmg_new(nullptr, nullptr);
  while (tmg_index(purged) != 0 && tmg_malloc(big, 8000) != nullptr) {
  }
  EXPECT_EQ(tmg_index(purged), 0);
  EXPECT_EQ(tmg_index(kept), 2);
  if (tmg_index(big) != 0) {  // a failed allocation frees it
    ASSERT_EQ(tmg_free(big), 0);
  }

  EXPECT_NE(tmg_malloc(kept, 8), nullptr);

  // A second start-up ends every zone but the default one.
  ASSERT_EQ(Ini_malloc(128, GetParam()), 0);
  EXPECT_EQ(tmg_index(kept), 0);
  EXPECT_EQ(tmg_index(tmg_dzone()), 1);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 2);
}

TEST_P(ZoneTableTest, HandleGenerationWrapsWithoutZeroOrNegative) {
  ZoneHandle low = INT32_MAX;
  ZoneHandle high = 0;
  for (int n = 0; n < (1 << 21); ++n) {
    ASSERT_EQ(tmg_free(tmg_dzone()), 0);
    ZoneHandle h = tmg_dzone();
    if (h < low) low = h;
    if (h > high) high = h;
  }
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 1 + 1024 * ((1 << 21) - 1));
  EXPECT_EQ(tmg_dzone(), 1);  // a full cycle
  EXPECT_NE(tmg_dmalloc(8), nullptr);
}

int g_zone_released = 0;
ZoneHandle g_zone_released_handle = 0;
int g_zone_release_answer = 0;
std::vector<ZoneHandle> g_freed;
uint32_t g_used_in_hook = 0;

int release_cb(ZoneHandle z) {
  ++g_zone_released;
  g_zone_released_handle = z;
  return g_zone_release_answer;
}

void freed_hook(ZoneHandle z) {
  g_freed.push_back(z);
  g_used_in_hook = tmg_used();
}

TEST_P(ZoneTableTest, ReleaseCallbackCanRefuseAndHookSeesOldHandle) {
  g_zone_released = 0;
  g_zone_release_answer = -43;
  g_freed.clear();
  tmg_set_freed_hook(freed_hook);
  ZoneHandle z = tmg_new(release_cb, nullptr);
  ASSERT_NE(tmg_malloc(z, 1000), nullptr);
  uint32_t used = tmg_used();

  EXPECT_EQ(tmg_free(z), -43);
  EXPECT_EQ(g_zone_released, 1);
  EXPECT_EQ(g_zone_released_handle, z);
  EXPECT_EQ(tmg_index(z), 2);
  EXPECT_EQ(tmg_size(z), used);
  EXPECT_TRUE(g_freed.empty());

  g_zone_release_answer = 0;
  EXPECT_EQ(tmg_free(z), 0);
  EXPECT_EQ(g_zone_released, 2);
  ASSERT_EQ(g_freed.size(), 1u);
  EXPECT_EQ(g_freed[0], z);
  EXPECT_EQ(g_used_in_hook, 0u);  // blocks are gone before the hook runs
  tmg_set_freed_hook(nullptr);
}

TEST_P(ZoneTableTest, NoDescriptorLeftFailsWithNoMemory) {
  for (int i = 2; i < kZoneCount; ++i) ASSERT_EQ(tmg_new(nullptr, nullptr), i);
  raz_err();
  EXPECT_EQ(tmg_new(nullptr, nullptr), 0);
  expect_error(E_NOMEM, "");
}

// Descriptors are taken lazily: freed ones first (newest first), then the
// ones never taken, in order; nothing past the last one taken answers as a
// zone, and a new start of the tables forgets all of them.
TEST_P(ZoneTableTest, FreedDescriptorsComeBeforeUntakenOnesAndARestartForgetsAll) {
  std::vector<ZoneHandle> made;
  for (int i = 2; i < 12; ++i) {
    made.push_back(tmg_new(nullptr, nullptr));
    ASSERT_EQ(made.back(), i);
  }
  ASSERT_EQ(tmg_free(5), 0);
  ASSERT_EQ(tmg_free(8), 0);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 8 + 1024);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 5 + 1024);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 12);

  // Past the last descriptor taken: no zone, and every operation fails.
  const ZoneHandle untaken[] = {13, 500, kZoneCount - 1, 13 + 1024};
  for (ZoneHandle h : untaken) {
    SCOPED_TRACE(h);
    EXPECT_EQ(tmg_index(h), 0);
    EXPECT_EQ(tmg_iskept(h), 0);
    EXPECT_EQ(tmg_size(h), 0u);
    raz_err();
    EXPECT_EQ(tmg_free(h), -E_INVALID);
    EXPECT_EQ(tmg_malloc(h, 10), nullptr);
    raz_err();
  }
  EXPECT_EQ(tmg_handle(13), 13);
  EXPECT_EQ(tmg_handle(12), 12);

  // A purge reaches the unkept zones up to the last one taken.
  ZoneHandle last = zone_with(100, true);
  ASSERT_EQ(last, 13);
  EXPECT_EQ(tmg_purge(0, 0), 1);
  EXPECT_EQ(tmg_index(last), 0);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 13 + 1024);

  // A new start: every handle made before is stale, numbering starts again.
  ASSERT_EQ(Ini_malloc(128, GetParam()), 0);
  for (ZoneHandle h : made) EXPECT_EQ(tmg_index(h), 0) << h;
  EXPECT_EQ(tmg_index(13 + 1024), 0);
  EXPECT_EQ(tmg_index(12), 0);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 2);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 3);
  EXPECT_EQ(tmg_used(), 0u);
}

int refuse_purge(ZoneHandle) { return -1; }
int consent_never_purge(ZoneHandle) { return 0; }

TEST_P(ZoneTableTest, NoDescriptorLeftFreesTheUnkeptZoneWithTheSmallestHandle) {
  for (int i = 2; i < kZoneCount; ++i) ASSERT_EQ(tmg_new(nullptr, nullptr), i);
  // Zone 2 is never taken this way; zone 5 refuses its release, zone 6
  // refuses consent, zones 9 and 7 may go: 7 has the smaller handle.
  const ZoneHandle unkept[] = {2, 5, 6, 9, 7};
  ASSERT_EQ(tmg_free(5), 0);
  ASSERT_EQ(tmg_new(refuse_purge, nullptr), 5 + 1024);
  ASSERT_EQ(tmg_free(6), 0);
  ASSERT_EQ(tmg_new(nullptr, consent_never_purge), 6 + 1024);
  for (ZoneHandle z : unkept) {
    ZoneHandle h = tmg_handle(z);
    ASSERT_EQ(tmg_unkeep(h), 0);
  }
  EXPECT_EQ(tmg_new(nullptr, nullptr), 7 + 1024);
  EXPECT_EQ(tmg_new(nullptr, nullptr), 9 + 1024);
  raz_err();
  EXPECT_EQ(tmg_new(nullptr, nullptr), 0);  // 2, 5 and 6 stay
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(2), 2);
  EXPECT_EQ(tmg_index(5 + 1024), 5);
  EXPECT_EQ(tmg_index(6 + 1024), 6);
}

TEST_P(ZoneTableTest, SizeCountsEveryBlockOfTheZone) {
  ZoneHandle a = tmg_new(nullptr, nullptr);
  ZoneHandle b = tmg_new(nullptr, nullptr);
  ASSERT_NE(tmg_malloc(a, 1), nullptr);
  ASSERT_NE(tmg_malloc(b, 61), nullptr);
  ASSERT_NE(tmg_malloc(a, 100), nullptr);
  EXPECT_EQ(tmg_size(a), 60u + 124u);
  EXPECT_EQ(tmg_size(b), 124u);
  EXPECT_EQ(tmg_used(), 60u + 124u + 124u);
}

TEST_P(ZoneTableTest, LockFlags) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  EXPECT_EQ(tmg_lock(z), 0);
  EXPECT_EQ(tmg_islocked(z), 1);
  EXPECT_EQ(tmg_unkeep(z), 0);
  EXPECT_EQ(tmg_iskept(z), 0);
  EXPECT_EQ(tmg_keep(z), 0);
  EXPECT_EQ(tmg_iskept(z), 1);
  EXPECT_EQ(tmg_unlock(z), 0);
  EXPECT_EQ(tmg_islocked(z), 0);
}

// Keeping in place (zone_keep.h) is what a purge and tmg_iskept see, as
// by tmg_keep and tmg_unkeep; a stale handle fails as tmg_keep does.
TEST_P(ZoneTableTest, KeptInPlaceAsByTheRoutines) {
  ASSERT_EQ(tmg_new(nullptr, nullptr), 2);  // (the purge for all starts at 3)
  ZoneHandle z = zone_with(100, true);
  ASSERT_EQ(tmg_index(z), 3);
  EXPECT_EQ(tmg_keep_in(z), 0);
  EXPECT_EQ(tmg_iskept(z), 1);
  EXPECT_EQ(tmg_purge(0, 0), 0);
  EXPECT_EQ(tmg_index(z), 3);
  tmg_unkeep_at(tmg_index(tmg_dzone()));
  EXPECT_EQ(tmg_iskept(tmg_dzone()), 1);  // the default zone stays kept
  tmg_unkeep_at(tmg_index(z));
  EXPECT_EQ(tmg_iskept(z), 0);
  EXPECT_EQ(tmg_iskept(2), 1);
  EXPECT_EQ(tmg_purge(0, 0), 1);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(tmg_index(2), 2);
  raz_err();
  EXPECT_EQ(tmg_keep_in(z), -E_INVALID);
  expect_error(E_INVALID, "tmg_keep");
  ZoneHandle again = tmg_new(nullptr, nullptr);  // a new zone is kept
  EXPECT_EQ(tmg_index(again), 3);
  EXPECT_EQ(tmg_iskept(again), 1);
}

}  // namespace
}  // namespace tmr
