// vtb_vars_test.cpp - pending variable lists and records loaded from
// variables.
#include "data/virtual_tables/vtb_vars.h"

#include <cstring>

#include "lang/vars/var_testkit.h"
#include "core/mem/mem.h"

namespace tmr {
namespace {

class VtbVars : public VarTest {
 protected:
  // The reference starts at the variable's lower bound with count 0, so it runs to the end of the
  // last dimension.
  ArgRec ref(VarDesc* d) {
    ArgRec a{};
    a.mode = kArgByRef;
    a.desc = d;
    a.ndims = d->ndims;
    a.first[0] = d->lower;
    return a;
  }
  ZoneHandle zone_ = tmg_new(nullptr, nullptr);
  // Pending handles are dropped so that lists a test leaves behind do not fill the slots for the
  // next test.
  void TearDown() override {
    tmg_free(zone_);
    for (int h = 1; h <= kVtbPending; h++) vtb_drop(h);
    VarTest::TearDown();
  }
};

TEST_F(VtbVars, RecordIsElementIOfEachVariable) {
  int cls = new_class("V2", 1, 1024, 16, 1);
  // Both arrays have lower bound 1, so record 9 is element 10.
  int_array(cls, "A", 10, 1);
  int_array(cls, "B", 10, 1);
  VarDesc *a, *b;  // found once both are declared (descriptors move)
  fnd_var(cls, "A", &a);
  fnd_var(cls, "B", &b);
  for (int i = 1; i <= 10; i++) {
    put_int(a, {static_cast<int16_t>(i)}, i);
    put_int(b, {static_cast<int16_t>(i)}, 100 + i);
  }
  ArgRec args[3] = {ref(a), ref(b), ArgRec{}};
  int h = vtb_put(args);
  ASSERT_GE(h, 1);
  VtbSrc* src = nullptr;
  int n = 0;
  ASSERT_EQ(vtb_take(h, zone_, &src, &n), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(vtb_take(h, zone_, &src, &n), -E_INVALID);  // taken once
  // Two 4-byte integer fields, each covering one element.
  const VtbField f[] = {{0, VT_INT, 0, 1, "A"}, {4, VT_INT, 0, 1, "B"}};
  EXPECT_EQ(vtb_check(src, n, f, 2, "ABR"), 10);
  uint8_t rec[8];
  ASSERT_EQ(vtb_load(src, n, f, 2, 9, rec), 0);
  EXPECT_EQ(wire_get32(rec), 10);
  EXPECT_EQ(wire_get32(rec + 4), 110);
  // A change of the variable is seen by the next load.
  put_int(a, {10}, 77);
  ASSERT_EQ(vtb_load(src, n, f, 2, 9, rec), 0);
  EXPECT_EQ(wire_get32(rec), 77);
  // Fields that do not cover the variables.
  raz_err();
  // A single field covers one element of the two per record.
  EXPECT_EQ(vtb_check(src, n, f, 1, "ABR"), -E_PARAMS);
  EXPECT_STREQ(err_name(), "ABR");
}

TEST_F(VtbVars, DifferentCountsAndBadHandles) {
  int cls = new_class("V2", 1, 1024, 16, 1);
  int_array(cls, "A", 10, 0);
  int_array(cls, "B", 11, 0);
  VarDesc *a, *b;
  fnd_var(cls, "A", &a);
  fnd_var(cls, "B", &b);
  ArgRec args[3] = {ref(a), ref(b), ArgRec{}};
  int h = vtb_put(args);
  VtbSrc* src = nullptr;
  int n = 0;
  ASSERT_EQ(vtb_take(h, zone_, &src, &n), 0);
  // One field of dim 2 covers both elements, so the count mismatch is the error reported.
  const VtbField f[] = {{0, VT_INT, 0, 2, "F"}};
  raz_err();
  EXPECT_EQ(vtb_check(src, n, f, 1, "ABR"), -E_NINDEX);
  EXPECT_STREQ(err_name(), "B(10)");
  // 0 and 9 are out of range, and 3 names no pending list.
  for (int bad : {0, 9, 3}) {
    raz_err();
    EXPECT_EQ(vtb_take(bad, zone_, &src, &n), -E_INVALID) << bad;
    EXPECT_STREQ(err_name(), "vtbopen");
  }
}

}  // namespace
}  // namespace tmr
