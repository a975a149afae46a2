// zone_own_heap_test.cpp - the own heap: granules, first fit, lazy merging,
// chunks and its reallocation.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "core/err/err.h"
#include "core/mem/zone.h"

namespace tmr {
namespace {

class OwnHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(1, kZoneBackOwn), 0);  // one chunk of 16 granules
  }
  void TearDown() override { tmg_test_end(); }

  static intptr_t gap(void* a, void* b) {
    return reinterpret_cast<intptr_t>(b) - reinterpret_cast<intptr_t>(a);
  }
  // Fills the 1 KB chunk with 16 blocks of one granule each.
  void fill(void* (&blocks)[16]) {
    for (void*& b : blocks) {
      b = mem_al(60);
      ASSERT_NE(b, nullptr);
    }
  }
};

TEST_F(OwnHeapTest, BlocksTakeWholeGranules) {
  char* a = static_cast<char*>(mem_al(1));
  char* b = static_cast<char*>(mem_al(60));
  char* c = static_cast<char*>(mem_al(61));
  char* d = static_cast<char*>(mem_al(1));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
  EXPECT_EQ(gap(a, b), 64);
  EXPECT_EQ(gap(b, c), 64);
  EXPECT_EQ(gap(c, d), 128);
  std::memset(c, 7, 124);  // the whole payload, up to the next header
  mem_fr(d);
  EXPECT_EQ(mem_al(1), d);
}

TEST_F(OwnHeapTest, FullHeapGivesNullWithoutError) {
  void* blocks[16];
  fill(blocks);
  EXPECT_EQ(mem_al(1), nullptr);
  EXPECT_EQ(err_last(), 0);
  mem_fr(blocks[9]);
  EXPECT_EQ(mem_al(10), blocks[9]);
}

TEST_F(OwnHeapTest, FreeNeighboursAreMergedWhenPassedOver) {
  void* blocks[16];
  fill(blocks);
  mem_fr(blocks[1]);
  mem_fr(blocks[4]);
  mem_fr(blocks[5]);
  mem_fr(blocks[6]);
  EXPECT_EQ(mem_al(188), blocks[4]);  // 3 granules: 1 is too small
  EXPECT_EQ(mem_al(60), blocks[1]);
  EXPECT_EQ(mem_al(1), nullptr);
  // A merged run is split again when a smaller block takes its start.
  mem_fr(blocks[4]);
  EXPECT_EQ(mem_al(60), blocks[4]);
  EXPECT_EQ(mem_al(60), blocks[5]);
  EXPECT_EQ(mem_al(60), blocks[6]);
  EXPECT_EQ(mem_al(1), nullptr);
}

TEST_F(OwnHeapTest, ChunksFormOneCircleButBlocksStayWithinAChunk) {
  void* blocks[16];
  fill(blocks);
  ASSERT_EQ(tmrmsz(3), 0);  // a second chunk of 2 KB
  char* big = static_cast<char*>(mem_al(2044));
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 2044);
  EXPECT_EQ(mem_al(1), nullptr);
  mem_fr(big);
  mem_fr(blocks[15]);
  EXPECT_EQ(mem_al(2044 + 64), nullptr);  // spans both chunks: refused
  EXPECT_EQ(mem_al(60), blocks[15]);       // first fit: the first chunk
  EXPECT_EQ(mem_al(60), big);
}

TEST_F(OwnHeapTest, ReallocationKeepsAFittingBlockAndCopiesOtherwise) {
  char* a = static_cast<char*>(mem_al(100));  // 2 granules
  ASSERT_NE(a, nullptr);
  std::memset(a, 'a', 124);
  EXPECT_EQ(mem_ra(a, 124), a);
  char* b = static_cast<char*>(mem_ra(a, 125));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(b[0], 'a');
  EXPECT_EQ(b[123], 'a');
  EXPECT_EQ(mem_al(124), a);  // the old block was freed
}

TEST_F(OwnHeapTest, ReallocationOfAFullHeapKeepsTheBlock) {
  void* blocks[16];
  fill(blocks);
  std::memcpy(blocks[0], "kept", 5);
  EXPECT_EQ(mem_ra(blocks[0], 100), nullptr);
  EXPECT_STREQ(static_cast<char*>(blocks[0]), "kept");
  EXPECT_EQ(mem_ra(blocks[0], 60), blocks[0]);
}

TEST_F(OwnHeapTest, UnknownAddressesAreRefusedOrIgnored) {
  void* a = mem_al(10);
  char local[16] = {};
  EXPECT_EQ(mem_ra(local + 4, 10), nullptr);
  EXPECT_EQ(err_first(), E_INVALID);
  EXPECT_STREQ(err_name(), "mem_ra");
  raz_err();
  mem_fr(a);
  EXPECT_EQ(mem_ra(a, 10), nullptr);  // a free block
  EXPECT_STREQ(err_name(), "mem_ra");
  raz_err();
  mem_fr(local + 4);  // outside the heap: nothing happens
  mem_fr(nullptr);
  EXPECT_EQ(mem_al(10), a);
  EXPECT_EQ(err_last(), 0);
}

TEST_F(OwnHeapTest, CorruptHeaderIsAnErrorNotAnEndlessWalk) {
  char* a = static_cast<char*>(mem_al(60));
  char* b = static_cast<char*>(mem_al(60));
  ASSERT_NE(b, nullptr);
  uint32_t header;
  std::memcpy(&header, b - 4, 4);
  uint32_t backwards = header - 4096;  // points before the block
  std::memcpy(b - 4, &backwards, 4);
  EXPECT_EQ(mem_al(60), nullptr);
  EXPECT_EQ(err_first(), E_INVALID);
  EXPECT_STREQ(err_name(), "mem_al");
  (void)a;
}

TEST_F(OwnHeapTest, ZoneLayerOnTheOwnHeap) {
  // The limit counts 60 bytes for a granule, the heap spends 64: the heap
  // is exhausted before the limit and the zone layer reports it.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  for (int n = 0; n < 16; ++n) ASSERT_NE(tmg_malloc(z, 60), nullptr);
  EXPECT_EQ(tmg_used(), 960u);
  EXPECT_EQ(tmg_dmalloc(60), nullptr);
  EXPECT_EQ(err_first(), E_NOMEM);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_NE(tmg_dmalloc(1020), nullptr);  // the whole chunk in one block
}

}  // namespace
}  // namespace tmr
