// container_test.cpp - growth, limit, unique adds and freeing of pools.
#include "core/units/container.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/units/code_unit_testkit.h"

namespace tmr {
namespace {

using ContainerTest = UnitTest;

TEST_F(ContainerTest, FirstAddAllocatesOneStepAndClearsSlotZero) {
  ExprNode n = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(gc_add(&u_.exp, &n, 1), 1);
  EXPECT_EQ(u_.exp.cap, 64);
  EXPECT_EQ(gc_len(&u_.exp), 1);
  const ExprNode* zero = static_cast<const ExprNode*>(gc_item(&u_.exp, 0));
  EXPECT_EQ(zero->code | zero->vtype | zero->oper | zero->first | zero->second |
                zero->next, 0);
  // Slot 0 and 63 nodes fill the first 64 slots; the 64th node grows.
  for (int i = 2; i <= 63; ++i) ASSERT_EQ(gc_add(&u_.exp, &n, 1), i);
  EXPECT_EQ(u_.exp.cap, 64);
  ASSERT_EQ(gc_add(&u_.exp, &n, 1), 64);
  EXPECT_EQ(u_.exp.cap, 128);
}

TEST_F(ContainerTest, LimitStopsBelow65536SlotsAndKeepsTheElements) {
  // An int pool (step 32, not searched here) reaches its limit after
  // element 65503: capacity 65504, the next growth would give 65536.
  Container c;
  gc_ini(&c, zone_, 4, 32, 0, 1);
  for (int32_t i = 1; i <= 65503; ++i) ASSERT_EQ(gc_add(&c, &i, 1), i);
  EXPECT_EQ(c.cap, 65504);
  int32_t one = 7;
  EXPECT_EQ(gc_add(&c, &one, 1), -E_NOMEM);
  expect_error(E_NOMEM, "gc_ext");
  EXPECT_EQ(c.count, 65503);
  EXPECT_EQ(c.cap, 65504);
  EXPECT_EQ(*static_cast<int32_t*>(gc_item(&c, 65503)), 65503);
}

TEST_F(ContainerTest, UniqueAddReturnsTheStoredElement) {
  ClassRef a = {3, 0}, b = {3, 9};
  EXPECT_EQ(stfcla(&u_, &a), 1);
  EXPECT_EQ(stfcla(&u_, &b), 2);
  EXPECT_EQ(stfcla(&u_, &a), 1);
  EXPECT_EQ(gc_len(&u_.cla), 2);
  // A run longer than what follows an element is never compared past the
  // count.
  Container c;
  gc_ini(&c, zone_, 2, 8, 1, 1);
  uint16_t two[2] = {5, 6};
  ASSERT_EQ(gc_add(&c, two, 2), 1);
  uint16_t again[2] = {6, 0};
  EXPECT_EQ(gc_add(&c, again, 2), 3);
}

TEST_F(ContainerTest, FailedGrowthLeavesThePoolAsItWas) {
  ExprNode n = {9, 0, 0, 0, 0, 0};
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(gc_add(&u_.exp, &n, 1), i);
  uint8_t* before = u_.exp.buf;
  tmg_inject_faults(1, 1);
  EXPECT_EQ(gc_add(&u_.exp, &n, 1), -E_NOMEM);
  tmg_inject_faults(0, 0);
  raz_err();
  EXPECT_EQ(u_.exp.buf, before);
  EXPECT_EQ(u_.exp.cap, 64);
  EXPECT_EQ(u_.exp.count, 63);
  EXPECT_GT(tmg_index(zone_), 0);
  EXPECT_EQ(gc_add(&u_.exp, &n, 1), 64);
}

TEST_F(ContainerTest, BadArgumentsAreRefused) {
  int32_t v = 1;
  EXPECT_EQ(gc_add(&u_.ints, &v, 0), -E_INVALID);
  expect_error(E_INVALID, "gc_add");
  EXPECT_EQ(gc_add(&u_.ints, nullptr, 1), -E_INVALID);
  expect_error(E_INVALID, "gc_add");
  EXPECT_EQ(gc_ext(&u_.ints, -1), -E_INVALID);
  expect_error(E_INVALID, "gc_ext");
  EXPECT_EQ(u_.ints.cap, 0);
}

TEST_F(ContainerTest, FreeReleasesTheWholeZoneOnce) {
  ASSERT_EQ(stfint(&u_, 5), 1);
  Container c = u_.ints;
  EXPECT_EQ(gc_fre(&c), 0);
  EXPECT_EQ(tmg_index(zone_), 0);
  EXPECT_EQ(c.zone, 0);
  EXPECT_EQ(c.buf, nullptr);
  EXPECT_EQ(c.count, 0);
  // The other pools of the unit still name the old zone: freeing through
  // one of them does nothing and reports nothing.
  EXPECT_EQ(gc_fre(&u_.exp), 0);
  EXPECT_EQ(err_last(), 0);
}

}  // namespace
}  // namespace tmr
