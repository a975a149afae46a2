// zone_alloc_test.cpp - blocks of a zone: rounding, reallocation, release,
// running out of memory and back-end failures.
#include <cstdint>
#include <cstring>

#include "core/mem/zone_reuse.h"
#include "core/mem/zone_testkit.h"

namespace tmr {
namespace {

class ZoneAllocTest : public ZoneTest {};
INSTANTIATE_TEST_SUITE_P(BackEnds, ZoneAllocTest,
                         ::testing::Values(kZoneBackSystem, kZoneBackOwn), back_end_name);

int g_released = 0;
int count_release(ZoneHandle) {
  ++g_released;
  return 0;
}

TEST_P(ZoneAllocTest, SizesAreRoundedToGranules) {
  struct Case {
    size_t request;
    uint32_t accounted;
  };
  const Case cases[] = {{1, 60}, {60, 60}, {61, 124}, {124, 124}, {125, 188}, {4092, 4092}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ZoneHandle z = tmg_new(nullptr, nullptr);
    void* p = tmg_malloc(z, c.request);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, c.request);
    EXPECT_EQ(tmg_size(z), c.accounted);
    EXPECT_EQ(tmg_used(), c.accounted);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    ASSERT_EQ(tmg_free(z), 0);
  }
}

TEST_P(ZoneAllocTest, SizeZeroIsRefused) {
  EXPECT_EQ(tmg_dmalloc(0), nullptr);
  expect_error(E_INVALID, "tmg_malloc");
  void* p = tmg_dmalloc(10);
  EXPECT_EQ(tmg_drealloc(p, 0), nullptr);
  expect_error(E_INVALID, "tmg_realloc");
}

TEST_P(ZoneAllocTest, ReallocGrowsKeepsContentAndNeverShrinks) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  char* p = static_cast<char*>(tmg_malloc(z, 50));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "zone block", 11);
  EXPECT_EQ(tmg_realloc(z, p, 60), p);  // within the block's 60 bytes
  EXPECT_EQ(tmg_realloc(z, p, 1), p);
  EXPECT_EQ(tmg_size(z), 60u);
  char* q = static_cast<char*>(tmg_realloc(z, p, 5000));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "zone block");
  std::memset(q, 1, 5000);
  EXPECT_EQ(tmg_size(z), 5052u);
  EXPECT_EQ(tmg_used(), 5052u);
  EXPECT_EQ(tmg_memfree(z, q), 0);
  EXPECT_EQ(tmg_used(), 0u);
}

TEST_P(ZoneAllocTest, AddressMustBeABlockOfThatZone) {
  ZoneHandle a = tmg_new(nullptr, nullptr);
  ZoneHandle b = tmg_new(nullptr, nullptr);
  void* pa = tmg_malloc(a, 10);
  void* pb = tmg_malloc(b, 10);
  char local = 0;
  EXPECT_EQ(tmg_realloc(a, pb, 200), nullptr);
  expect_error(E_INVALID, "tmg_realloc");
  EXPECT_EQ(tmg_realloc(a, nullptr, 200), nullptr);
  expect_error(E_INVALID, "tmg_realloc");
  EXPECT_EQ(tmg_memfree(a, &local), -E_INVALID);
  expect_error(E_INVALID, "tmg_memfree");
  EXPECT_EQ(tmg_memfree(a, pa), 0);
  EXPECT_EQ(tmg_memfree(a, pa), -E_INVALID);  // twice
  expect_error(E_INVALID, "tmg_memfree");
  EXPECT_EQ(tmg_used(), 60u);
  EXPECT_EQ(tmg_memfree(b, pb), 0);
}

TEST_P(ZoneAllocTest, FreedEntriesAreReusedAcrossTheWholeTable) {
  // More allocations than the table holds, freed as they go.
  ASSERT_EQ(tmrmsz(1024), 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* ring[64] = {};
  for (int n = 0; n < 3 * kZoneBlockCount; ++n) {
    void*& slot = ring[n % 64];
    if (slot != nullptr) {
      ASSERT_EQ(tmg_memfree(z, slot), 0);
    }
    slot = tmg_malloc(z, 1 + n % 300);
    ASSERT_NE(slot, nullptr);
  }
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(tmg_used(), 0u);
}

TEST_P(ZoneAllocTest, FullBlockTablePurgesUnkeptZones) {
  ASSERT_EQ(tmrmsz(2048), 0);
  ZoneHandle cache = tmg_new(nullptr, nullptr);  // zone 2: never purged for 0
  ZoneHandle old = tmg_new(nullptr, nullptr);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(tmg_malloc(cache, 1), nullptr);
  ASSERT_NE(tmg_malloc(old, 1), nullptr);
  for (int n = 2; n < kZoneBlockCount - 1; ++n) ASSERT_NE(tmg_malloc(z, 1), nullptr);
  ASSERT_EQ(tmg_unkeep(cache), 0);
  ASSERT_EQ(tmg_unkeep(old), 0);
  ASSERT_EQ(tmg_unkeep(z), 0);  // the requester itself is never purged
  EXPECT_NE(tmg_malloc(z, 1), nullptr);
  EXPECT_EQ(tmg_index(old), 0);
  EXPECT_NE(tmg_index(cache), 0);
  EXPECT_NE(tmg_index(z), 0);
  // Now only zone 2 could give an entry back, and the purge for 0 skips it.
  raz_err();
  EXPECT_EQ(tmg_malloc(z, 1), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_NE(tmg_index(cache), 0);
}

TEST_P(ZoneAllocTest, LockedZoneRefusesAllocationAndStays) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* p = tmg_malloc(z, 100);
  ASSERT_EQ(tmg_lock(z), 0);
  EXPECT_EQ(tmg_malloc(z, 10), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_realloc(z, p, 1000), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_realloc(z, p, 100), p);  // no growth, no allocation
  EXPECT_EQ(tmg_index(z), 2);
  EXPECT_EQ(tmg_memfree(z, p), 0);
  ASSERT_EQ(tmg_unlock(z), 0);
  EXPECT_NE(tmg_malloc(z, 10), nullptr);
}

TEST_P(ZoneAllocTest, LimitReachedFreesTheRequestingZoneButNotTheDefault) {
  g_released = 0;
  ZoneHandle z = tmg_new(count_release, nullptr);
  ASSERT_NE(tmg_malloc(z, 100 * 1024), nullptr);
  raz_err();
  EXPECT_EQ(tmg_malloc(z, 40 * 1024), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(tmg_used(), 0u);

  ZoneHandle d = tmg_dzone();
  void* p = tmg_dmalloc(100 * 1024);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tmg_dmalloc(40 * 1024), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_dzone(), d);
  EXPECT_EQ(tmg_size(d), tmg_used());
  EXPECT_EQ(tmg_dmemfree(p), 0);
}

// A block that a layer holds only for speed, given back by its shed hook;
// the hook's calls counted.
ZoneHandle g_held_zone = 0;
void* g_held_block = nullptr;
int g_sheds = 0;
int shed_held() {
  ++g_sheds;
  if (g_held_block == nullptr) return 0;
  EXPECT_EQ(tmg_memfree(g_held_zone, g_held_block), 0);
  g_held_block = nullptr;
  return 1;
}

TEST_P(ZoneAllocTest, MemoryHeldForSpeedIsGivenBackBeforeAnAllocationFails) {
  tmg_add_shed_hook(shed_held);
  tmg_add_shed_hook(shed_held);  // (once)
  struct Case {
    const char* what;
    bool grow;        // a reallocation of the requester's block (else a new block)
    bool held;        // a block of 40 KB held for speed
    size_t unkept;    // an unkept zone of that many bytes (0: none)
    bool ok;
    int sheds;
  };
  const Case cases[] = {
      {"allocation: the held block given back", false, true, 0, true, 1},
      {"reallocation: the held block given back", true, true, 0, true, 1},
      {"an unkept zone purged first", false, true, 30 * 1024, true, 0},
      {"nothing held: out of memory", false, false, 0, false, 1},
      {"nothing held: the reallocation refused", true, false, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoneHandle z = tmg_new(nullptr, nullptr);
    char* p = static_cast<char*>(tmg_malloc(z, 40 * 1024));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'r', 40 * 1024);
    g_held_zone = tmg_new(nullptr, nullptr);
    g_held_block = c.held ? tmg_malloc(g_held_zone, 40 * 1024) : nullptr;
    ZoneHandle other = c.unkept != 0 ? zone_with(c.unkept, true) : 0;
    // 10 KB more than the room left.
    const size_t want = tmg_limit() - tmg_used() + 10 * 1024;
    g_sheds = 0;
    raz_err();
    char* q = static_cast<char*>(c.grow ? tmg_realloc(z, p, want) : tmg_malloc(z, want));
    EXPECT_EQ(q != nullptr, c.ok);
    EXPECT_EQ(g_sheds, c.sheds);
    EXPECT_EQ(g_held_block == nullptr, c.sheds == 1);
    EXPECT_NE(tmg_index(g_held_zone), 0);  // (blocks given back, not zones)
    if (c.unkept != 0) {
      EXPECT_EQ(tmg_index(other), 0);
    }
    if (c.ok) {
      EXPECT_EQ((c.grow ? q : p)[40 * 1024 - 1], 'r');
      std::memset(q, 'n', want);
    } else {
      expect_error(E_NOMEM, "");
      EXPECT_EQ(tmg_index(z) != 0, c.grow);  // a failed reallocation keeps its zone
    }
    g_held_block = nullptr;
    if (tmg_index(z) != 0) {
      ASSERT_EQ(tmg_free(z), 0);
    }
    ASSERT_EQ(tmg_free(g_held_zone), 0);
    EXPECT_EQ(tmg_used(), 0u);
  }
}

TEST_P(ZoneAllocTest, RequestTooLargeForTheAccountingIsRefused) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* p = tmg_malloc(z, 10);
  EXPECT_EQ(tmg_realloc(z, p, SIZE_MAX), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(z), 2);  // a failed reallocation keeps the zone
  EXPECT_EQ(tmg_malloc(z, uint64_t{UINT32_MAX} - 10), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(tmg_used(), 0u);
}

TEST_P(ZoneAllocTest, PurgeForAnAllocationNeverFreesTheRequestingZone) {
  // The requester is unkept and the smallest covering zone: only the other
  // zone may go.
  ZoneHandle z = zone_with(40 * 1024, true);
  ZoneHandle other = zone_with(50 * 1024, true);
  EXPECT_NE(tmg_malloc(z, 50 * 1024), nullptr);
  EXPECT_EQ(tmg_index(other), 0);
  EXPECT_NE(tmg_index(z), 0);
}

TEST_P(ZoneAllocTest, PurgeForAReallocationNeverFreesTheRequestingZone) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  char* p = static_cast<char*>(tmg_malloc(z, 60 * 1024));
  ASSERT_NE(p, nullptr);
  std::memset(p, 'z', 60 * 1024);
  ASSERT_EQ(tmg_unkeep(z), 0);
  ZoneHandle other = zone_with(40 * 1024, true);
  // Room for the whole new block: 64 KB - 28 KB free = 36 KB short, which
  // both zones cover; z has the smaller handle but is the requester.
  char* q = static_cast<char*>(tmg_realloc(z, p, 64 * 1024));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 'z');
  EXPECT_EQ(q[60 * 1024 - 1], 'z');
  EXPECT_EQ(tmg_index(other), 0);
  EXPECT_EQ(tmg_index(z), 2);
  EXPECT_EQ(tmg_used(), tmg_size(z));
}

TEST_P(ZoneAllocTest, ReallocationShortOfRoomFailsAndKeepsTheBlock) {
  ZoneHandle z = tmg_new(count_release, nullptr);
  char* p = static_cast<char*>(tmg_malloc(z, 60 * 1024));
  std::memset(p, 'k', 60 * 1024);
  g_released = 0;
  raz_err();
  // Growth of 10 KB fits the limit, but the whole new block does not.
  EXPECT_EQ(tmg_realloc(z, p, 70 * 1024), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(g_released, 0);
  EXPECT_EQ(tmg_index(z), 2);
  EXPECT_EQ(p[60 * 1024 - 1], 'k');
  EXPECT_EQ(tmg_memfree(z, p), 0);
}

// The back end failing: error 31, the requesting zone freed, the default
// zone kept; one failure is overcome by the purge and the second attempt.
TEST_P(ZoneAllocTest, BackEndFailureFreesTheRequestingZone) {
  g_released = 0;
  ZoneHandle z = tmg_new(count_release, nullptr);
  void* kept = tmg_malloc(z, 100);
  ASSERT_NE(kept, nullptr);
  void* d = tmg_dmalloc(100);
  tmg_inject_faults(2, 2);  // the 2nd and 3rd calls fail
  ASSERT_NE(tmg_malloc(z, 10), nullptr);
  raz_err();
  EXPECT_EQ(tmg_malloc(z, 10), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(tmg_used(), tmg_size(tmg_dzone()));
  tmg_inject_faults(0, 0);

  ZoneHandle dz = tmg_dzone();
  tmg_inject_faults(1, 2);
  EXPECT_EQ(tmg_dmalloc(10), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_dzone(), dz);
  EXPECT_EQ(tmg_dmemfree(d), 0);
  tmg_inject_faults(0, 0);
}

TEST_P(ZoneAllocTest, SingleBackEndFailureIsRetriedAfterAPurge) {
  ZoneHandle cache = tmg_new(nullptr, nullptr);  // zone 2, never purged for 0
  ZoneHandle spare = zone_with(100, true);
  ASSERT_EQ(tmg_unkeep(cache), 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  tmg_inject_faults(1, 1);
  EXPECT_NE(tmg_malloc(z, 10), nullptr);
  EXPECT_EQ(tmg_index(spare), 0);
  EXPECT_NE(tmg_index(cache), 0);
  EXPECT_EQ(tmg_size(z), 60u);
  tmg_inject_faults(0, 0);
}

TEST_P(ZoneAllocTest, BackEndFailureOnReallocationKeepsZoneAndBlock) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  char* p = static_cast<char*>(tmg_malloc(z, 100));
  std::memcpy(p, "old", 4);
  tmg_inject_faults(1, 1);
  raz_err();
  EXPECT_EQ(tmg_realloc(z, p, 1000), nullptr);
  expect_error(E_NOMEM, "");
  EXPECT_EQ(tmg_index(z), 2);
  EXPECT_STREQ(p, "old");
  EXPECT_EQ(tmg_size(z), 124u);
  char* q = static_cast<char*>(tmg_realloc(z, p, 1000));  // the next call works
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "old");
  tmg_inject_faults(0, 0);
}

TEST_P(ZoneAllocTest, LimitOnlyRises) {
  struct Case {
    int kb;
    int result;
  };
  const Case cases[] = {
      {128, 0},                     // the current limit: nothing
      {64, -E_BOUNDS},              // lower
      {-1, -E_BOUNDS},
      {kZoneLimitMaxKb + 1, -E_BOUNDS},
      {INT32_MAX, -E_BOUNDS},
      {256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kb);
    uint32_t before = tmg_limit();
    raz_err();
    EXPECT_EQ(tmrmsz(c.kb), c.result);
    if (c.result < 0) {
      expect_error(E_BOUNDS, "tmrmsz");
      EXPECT_EQ(tmg_limit(), before);
    } else {
      EXPECT_EQ(tmg_limit(), uint32_t(c.kb) * 1024);
    }
  }
  // The raised limit is usable at once, on either back end (the own heap
  // grew by a second chunk: no block spans both).
  for (int n = 0; n < 2; ++n) {
    void* p = tmg_dmalloc(120 * 1024);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, 120 * 1024);
  }
}

TEST_P(ZoneAllocTest, LargestLimitIsAccepted) {
  EXPECT_EQ(tmrmsz(kZoneLimitMaxKb), 0);
  EXPECT_EQ(tmg_limit(), uint32_t(kZoneLimitMaxKb) * 1024);
  void* p = tmg_dmalloc(8 << 20);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 8 << 20);
}

}  // namespace
}  // namespace tmr
