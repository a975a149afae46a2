// var_frames_test.cpp - the stack of call frames' records: records stay
// where they were taken while others come and go, blocks start and end
// as records cross them, a deep stack leaves one block held (of at most
// 8 KB, kept for the next stack as deep) that goes when memory is short,
// and a zone state set up anew takes the stack with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "lang/vars/var_class.h"

namespace tmr {
namespace {

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(128, 0), 0);
  }
  void TearDown() override { tmg_test_end(); }

  static uint32_t held() { return tmg_size(tmg_dzone()); }
};

struct Taken {
  uint8_t* p;
  size_t n;
  uint8_t mark;
};

void fill(const Taken& t) { std::memset(t.p, t.mark, t.n); }
bool intact(const Taken& t) {
  for (size_t k = 0; k < t.n; ++k) {
    if (t.p[k] != t.mark) return false;
  }
  return true;
}

TEST_F(FramesTest, RecordsStayWhereTakenAndComeBackInOrder) {
  // Sizes that fill a block exactly, cross its end, exceed a whole next
  // block, and the smallest.
  const size_t sizes[] = {16, 100, 576, 1, 2048, 3000, 9000, 208, 368, 40};
  const uint32_t before = held();
  // One small record taken and given back: the first block stays held.
  void* first = frm_take(16);
  ASSERT_NE(first, nullptr);
  frm_give(first);
  const uint32_t idle = held();
  EXPECT_GT(idle, before);
  uint32_t kept = 0;

  for (int round = 0; round < 3; ++round) {
    std::vector<Taken> stack;
    for (int k = 0; k < 60; ++k) {
      const size_t n = sizes[k % std::size(sizes)];
      auto* p = static_cast<uint8_t*>(frm_take(n));
      ASSERT_NE(p, nullptr) << "record " << k;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "record " << k;
      stack.push_back({p, n, static_cast<uint8_t>(k + 1)});
      fill(stack.back());
    }
    for (size_t k = 0; k < stack.size(); ++k) EXPECT_TRUE(intact(stack[k])) << "record " << k;
    // Back down, each record above the first given back taken again at
    // once at the same place (a recursion going up and down), the ones
    // below untouched; the first given back empties the stack.
    while (!stack.empty()) {
      const Taken t = stack.back();
      frm_give(t.p);
      stack.pop_back();
      if (!stack.empty()) {
        EXPECT_EQ(frm_take(t.n), t.p);
        frm_give(t.p);
        EXPECT_TRUE(intact(stack.back())) << stack.size();
      }
    }
    // One block stays held, the same after each round: no more than a
    // next block's 8 KB (beside its header) over the first block's 2 KB.
    if (round == 0) {
      kept = held();
      EXPECT_LE(kept, idle + 8192);
      first = frm_take(16);
      frm_give(first);
    }
    EXPECT_EQ(held(), kept) << "round " << round;
  }
  EXPECT_EQ(frm_take(16), first);
  frm_give(first);
}

TEST_F(FramesTest, ARecursionAcrossABlocksEndKeepsItsRecordsAndOneBlock) {
  // Levels of 400 bytes (five fill the first block) go up and down across
  // the first block's end as a tree's walk does, the stack emptied after
  // each walk: a level taken again lies where its depth lay before, the
  // levels below stay intact, and each walk after the first leaves held
  // what the first left (one block, made once).
  constexpr size_t kLevel = 400;
  const int depths[] = {8, 6, 8, 7, 8, 4, 8, 1, 8, 5, 6};
  std::vector<Taken> stack;
  std::vector<uint8_t*> at(8, nullptr);
  uint32_t kept = 0;
  for (int walk = 0; walk < 3; ++walk) {
    SCOPED_TRACE(walk);
    for (int depth : depths) {
      while (static_cast<int>(stack.size()) > depth) {
        frm_give(stack.back().p);
        stack.pop_back();
      }
      while (static_cast<int>(stack.size()) < depth) {
        const size_t d = stack.size();
        auto* p = static_cast<uint8_t*>(frm_take(kLevel));
        ASSERT_NE(p, nullptr);
        if (at[d] != nullptr) {
          EXPECT_EQ(p, at[d]) << "depth " << d;
        }
        at[d] = p;
        stack.push_back({p, kLevel, static_cast<uint8_t>(d + 1)});
        fill(stack.back());
      }
      for (size_t k = 0; k < stack.size(); ++k) ASSERT_TRUE(intact(stack[k])) << "depth " << k;
    }
    while (!stack.empty()) {
      frm_give(stack.back().p);
      stack.pop_back();
    }
    if (walk == 0) {
      // The block kept is the stack's first from now on: the levels lie
      // in it.
      kept = held();
      std::fill(at.begin(), at.end(), nullptr);
    } else {
      EXPECT_EQ(held(), kept);
    }
  }
}

TEST_F(FramesTest, MemoryShortTheBlocksHeldForTheNextCallsAreGivenBack) {
  // A deep stack emptied (its one 8 KB block held), and a stack back in
  // its first block (the next block kept aside): an allocation that fits
  // only without them is made, the records still in use intact, and the
  // stack takes records again afterwards.
  for (bool emptied : {true, false}) {
    SCOPED_TRACE(emptied);
    std::vector<Taken> stack;
    for (int k = 0; k < 12; ++k) {
      stack.push_back({static_cast<uint8_t*>(frm_take(1000)), 1000, static_cast<uint8_t>(k + 1)});
      ASSERT_NE(stack.back().p, nullptr);
      fill(stack.back());
    }
    const size_t keep = emptied ? 0 : 1;
    while (stack.size() > keep) {
      frm_give(stack.back().p);
      stack.pop_back();
    }
    const uint32_t before = held();
    ZoneHandle z = tmg_new(nullptr, nullptr);
    const size_t want = tmg_limit() - tmg_used() + 4096;
    raz_err();
    ASSERT_NE(tmg_malloc(z, want), nullptr);
    EXPECT_EQ(err_last(), 0);
    EXPECT_LE(held() + 8192, before);
    for (const Taken& t : stack) EXPECT_TRUE(intact(t));
    ASSERT_EQ(tmg_free(z), 0);
    for (int k = 0; k < 12; ++k) {
      stack.push_back({static_cast<uint8_t*>(frm_take(1000)), 1000, static_cast<uint8_t>(k + 20)});
      ASSERT_NE(stack.back().p, nullptr);
      fill(stack.back());
    }
    for (const Taken& t : stack) EXPECT_TRUE(intact(t));
    while (!stack.empty()) {
      frm_give(stack.back().p);
      stack.pop_back();
    }
  }
}

TEST_F(FramesTest, ANewZoneStateTakesTheStackWithIt) {
  // The stack emptied after a record that fit its first block, and after
  // one longer than that block, taken on the emptied stack (in a block
  // over the empty first one): either way nothing of it is used in the
  // new state.
  for (size_t longer : {size_t{0}, size_t{3000}}) {
    SCOPED_TRACE(longer);
    void* p = frm_take(64);
    ASSERT_NE(p, nullptr);
    frm_give(p);
    if (longer != 0) {
      p = frm_take(longer);
      ASSERT_NE(p, nullptr);
      frm_give(p);
    }
    // A start-up made again (the blocks went with the old default zone).
    ASSERT_EQ(Ini_malloc(128, 0), 0);
    const uint32_t fresh = held();
    auto* q = static_cast<uint8_t*>(frm_take(64));
    ASSERT_NE(q, nullptr);
    std::memset(q, 7, 64);
    EXPECT_GT(held(), fresh);  // made again in the new default zone
    frm_give(q);
  }
}

}  // namespace
}  // namespace tmr
