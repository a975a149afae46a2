// slot_table_test.cpp - slot tables: lookups, reservation with reclaim,
// release, refused numbers (255 included) and a full registry.
#include "core/mem/slot_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "core/err/err.h"
#include "core/mem/zone.h"

namespace tmr {
namespace {

// An entry of the owner's table; it lives in its own zone.
struct Entry {
  int32_t key;
  int32_t other;
  ZoneHandle zone;
};

constexpr int kCount = 4;
void* g_entries[kCount + 1];  // the owner's array, element 0 unused
int g_release_answer = 0;     // what the release callback answers
bool g_release_empties = true;

// Release callback of the entries' zones: empties the entry it owned.
int release_entry(ZoneHandle z) {
  if (g_release_answer < 0) return g_release_answer;
  for (void*& e : g_entries)
    if (e != nullptr && static_cast<Entry*>(e)->zone == z && g_release_empties) e = nullptr;
  return 0;
}

class SlotTableTest : public testing::Test {
 protected:
  void SetUp() override {
    for (void*& e : g_entries) e = nullptr;
    g_release_answer = 0;
    g_release_empties = true;
    table_ = inislt(kCount, g_entries, offsetof(Entry, key), offsetof(Entry, other),
                    offsetof(Entry, zone));
    ASSERT_GT(table_, 0);
  }
  void TearDown() override {
    g_release_answer = 0;
    for (void* e : g_entries)
      if (e != nullptr) tmg_free(static_cast<Entry*>(e)->zone);
    raz_err();
  }
  // Fills entry i with key k in a new zone, kept or not.
  void fill(int i, int32_t k, bool kept) {
    ZoneHandle z = tmg_new(release_entry, nullptr);
    ASSERT_NE(z, 0);
    auto* e = static_cast<Entry*>(tmg_malloc(z, sizeof(Entry)));
    ASSERT_NE(e, nullptr);
    *e = Entry{k, 0, z};
    if (!kept) tmg_unkeep(z);
    g_entries[i] = e;
  }
  int table_ = 0;
};

TEST_F(SlotTableTest, RefusedTableNumbers) {
  int unused = table_ + 1;  // registered by no one (tables are taken in order)
  for (int t : {0, -1, 255, 256, unused}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(getslt(t, 1), -E_INVALID);
    EXPECT_EQ(rsvslt(t, 1), -E_INVALID);
    EXPECT_EQ(slt_lb(t, 1), -E_INVALID);
    EXPECT_EQ(sltfre(t, 1), -E_INVALID);
    EXPECT_EQ(sltzok(t, 1), 0);
    EXPECT_EQ(sltzone(t, 1), 0);
    EXPECT_EQ(sltkey(t, 1), 0);
  }
  EXPECT_EQ(inislt(1, nullptr, 0, 0, 0), -E_INVALID);
}

TEST_F(SlotTableTest, GetFindsTheFirstEntryWithTheKey) {
  fill(2, 42, true);
  fill(3, 42, true);
  fill(4, 7, true);
  EXPECT_EQ(getslt(table_, 42), 2);
  EXPECT_EQ(getslt(table_, 7), 4);
  EXPECT_EQ(getslt(table_, 5), 0);
  EXPECT_EQ(sltkey(table_, 4), 7);
  EXPECT_EQ(sltzone(table_, 4), static_cast<Entry*>(g_entries[4])->zone);
  EXPECT_EQ(sltzok(table_, 1), 0);  // empty
  EXPECT_EQ(sltzok(table_, 5), 0);  // beyond the count

  void* keyless[3] = {};
  int t = inislt(2, keyless, -1, 0, 0);
  ASSERT_GT(t, 0);
  EXPECT_EQ(getslt(t, 99), 1);
}

TEST_F(SlotTableTest, ReserveTakesTheFirstEntryWithoutValidZone) {
  fill(1, 1, true);
  fill(2, 2, false);
  // Entry 3 lives outside its zone, which is freed without emptying it.
  static Entry outside;
  outside = Entry{3, 0, tmg_new(nullptr, nullptr)};
  g_entries[3] = &outside;
  ASSERT_EQ(tmg_free(outside.zone), 0);
  EXPECT_EQ(sltzok(table_, 3), 0);
  EXPECT_EQ(sltkey(table_, 3), 0);
  EXPECT_EQ(rsvslt(table_, 99), 3);  // before reclaiming the unkept entry 2
  g_entries[3] = nullptr;
  EXPECT_EQ(rsvslt(table_, 99), 3);
  EXPECT_TRUE(sltzok(table_, 2));
}

TEST_F(SlotTableTest, ReserveReclaimsAnUnkeptEntry) {
  for (int i = 1; i <= kCount; i++) fill(i, i, i != 3);
  ZoneHandle z3 = static_cast<Entry*>(g_entries[3])->zone;
  EXPECT_EQ(rsvslt(table_, 99), 3);
  EXPECT_EQ(g_entries[3], nullptr);  // emptied by the release callback
  EXPECT_EQ(tmg_index(z3), 0);       // the zone was freed
}

TEST_F(SlotTableTest, ReserveFailures) {
  struct Case {
    const char* what;
    bool last_kept;
    int release_answer;
    bool release_empties;
    int error;
  };
  const Case cases[] = {
      {"all kept: table full", true, 0, true, -E_TABLEFULL},
      {"release refused", false, -77, true, -77},
      {"release left the entry", false, 0, false, -E_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= kCount; i++) fill(i, i, i == kCount ? c.last_kept : true);
    g_release_answer = c.release_answer;
    g_release_empties = c.release_empties;
    EXPECT_EQ(rsvslt(table_, 99), c.error);
    if (!c.release_empties) g_entries[kCount] = nullptr;  // its memory went with its zone
    g_release_answer = 0;
    g_release_empties = true;
    for (void*& e : g_entries) {
      if (e != nullptr) tmg_free(static_cast<Entry*>(e)->zone);
      e = nullptr;
    }
  }
}

TEST_F(SlotTableTest, ReserveDropsTheEntryWithTheKey) {
  for (int i = 1; i <= kCount; i++) fill(i, 10 + i, true);
  tmg_unkeep(static_cast<Entry*>(g_entries[2])->zone);
  EXPECT_EQ(rsvslt(table_, 12), 2);  // its zone freed, the entry reused
  EXPECT_EQ(g_entries[2], nullptr);

  fill(2, 12, true);  // kept: cannot be dropped
  raz_err();
  EXPECT_EQ(rsvslt(table_, 12), -E_NORECLAIM);
  EXPECT_STREQ(err_name(), "");

  auto* e = static_cast<Entry*>(g_entries[4]);
  tmg_free(e->zone);  // emptied by its callback; put it back with zone 0
  e = static_cast<Entry*>(tmg_dmalloc(sizeof(Entry)));
  *e = Entry{14, 0, 0};
  g_entries[4] = e;
  EXPECT_EQ(rsvslt(table_, 14), -E_NORECLAIM);
  g_entries[4] = nullptr;
  tmg_dmemfree(e);
}

TEST_F(SlotTableTest, TableWithoutEntriesIsFull) {
  void* none[1] = {};
  int t = inislt(0, none, 0, 0, 0);
  ASSERT_GT(t, 0);
  EXPECT_EQ(rsvslt(t, 1), -E_TABLEFULL);
}

TEST_F(SlotTableTest, ReleaseAndFree) {
  fill(1, 5, true);
  fill(2, 6, true);
  ZoneHandle z1 = static_cast<Entry*>(g_entries[1])->zone;
  EXPECT_EQ(slt_lb(table_, 1), 0);  // emptied, zone left alone
  EXPECT_EQ(g_entries[1], nullptr);
  EXPECT_NE(tmg_index(z1), 0);
  EXPECT_EQ(slt_lb(table_, 1), -E_INVALID);
  EXPECT_EQ(slt_lb(table_, kCount + 1), -E_INVALID);
  tmg_free(z1);

  g_release_answer = -77;
  EXPECT_EQ(sltfre(table_, 2), -77);  // refused: the entry stays
  EXPECT_NE(g_entries[2], nullptr);
  g_release_answer = 0;
  g_release_empties = false;
  EXPECT_EQ(sltfre(table_, 2), 0);
  EXPECT_EQ(g_entries[2], nullptr);  // emptied by sltfre itself
  EXPECT_EQ(sltfre(table_, 2), -E_INVALID);
}

TEST(SlotTableDeathTest, RegistryHoldsAtMost254Tables) {
  // In a child: the tables registered here stay taken for the process.
  EXPECT_EXIT(
      {
        raz_err();
        static void* slots[2];
        int last = 0;
        for (int i = 0; i < 300; i++) {
          int t = inislt(1, slots, -1, 0, 0);
          if (t < 0) {
            bool ok = t == -E_TABLEFULL && last == kSlotTableCount &&
                      std::string(err_name()) == "inislt";
            std::exit(ok ? 0 : 1);
          }
          last = t;
        }
        std::exit(2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tmr
