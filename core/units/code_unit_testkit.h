// code_unit_testkit.h - the fixture of the compiled-unit tests: a
// sandboxed zone state and one unit set up in a zone of its own.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "core/units/code_unit.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/units/unit_pool.h"
#include "tests/support/zone_unit.h"

namespace tmr {

class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_GT(zone_, 0);
    std::memset(static_cast<void*>(&u_), 0, sizeof u_);
    u_.zone = zone_;
    ini_ctx(&u_);
  }
  void TearDown() override { tmg_test_end(); }

  // Checks the error state after a failure, then clears it.
  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_last(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }

  // A new unit set up in a zone of its own.
  static CodeUnit* new_unit() {
    CodeUnit* u = testkit::zone_unit();
    EXPECT_NE(u, nullptr);
    return u;
  }

  ZoneHandle zone_ = 0;
  CodeUnit u_;
};

// Fills every pool of `u` with a few elements whose words use both bytes,
// so that every flag of the packed form and every stored byte is exercised.
inline void fill_sample(CodeUnit* u) {
  u->type = 't';
  u->entry = 1;
  ASSERT_EQ(stfide(u, "NAME"), 1);
  ASSERT_EQ(stfide(u, "LAB1"), 6);
  ASSERT_EQ(stfstu(u, u"h\u00e9llo"), 1);
  ASSERT_EQ(stfstu(u, u"\u20ac"), 7);
  ASSERT_EQ(stfint(u, 42), 1);
  ASSERT_EQ(stfint(u, -70000), 2);
  Decimal a, b;
  ASSERT_EQ(dcbasc(&a, "1.5"), 0);
  ASSERT_EQ(dcbasc(&b, "-300"), 0);
  ASSERT_EQ(stfdcb(u, &a), 1);
  ASSERT_EQ(stfdcb(u, &b), 2);
  ClassRef cr = {1, 6};
  ASSERT_EQ(stfcla(u, &cr), 1);
  VarRef vr = {1, 1, 0, nullptr};
  ASSERT_EQ(stfcid(u, &vr), 1);
  ASSERT_EQ(newep(u, 302, 1, 0, 0, 302, 2), 1);
  ASSERT_EQ(newep(u, 258, 0x1234, 1, 3, 0x0100, 0), 2);
  ASSERT_EQ(newep(u, 0xfeed, 0xffff, 0xff00, 0x00ff, 0xffff, 1), 3);
  InstrRec ins[3] = {{12, 0, 2, 1, 0, 0}, {255, 1, 3, 2, 0x1ff, 6},
                     {40, 0x8000, 0, 0, 0, 0xabcd}};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(gc_add(&u->ins, &ins[i], 1), i + 1);
  LabelRec lab = {6, 2};
  ASSERT_EQ(gc_add(&u->lab, &lab, 1), 1);
  for (int i = 1; i <= 3; ++i) {
    SrcPos p = {static_cast<uint16_t>(10 * i), static_cast<uint16_t>(300 + i)};
    ASSERT_EQ(gc_add(&u->ist, &p, 1), i);
    ASSERT_EQ(gc_add(&u->est, &p, 1), i);
  }
}

// Checks that pool `id` of `b` holds the elements 1..count of `a`.
inline void expect_same_pool(const CodeUnit* a, const CodeUnit* b, int id) {
  const Container* ca = unit_pool(const_cast<CodeUnit*>(a), id);
  const Container* cb = unit_pool(const_cast<CodeUnit*>(b), id);
  ASSERT_EQ(ca->count, cb->count) << "pool " << id;
  if (ca->count == 0) return;
  EXPECT_EQ(std::memcmp(gc_item(ca, 1), gc_item(cb, 1),
                        static_cast<size_t>(ca->count) * ca->esize),
            0)
      << "pool " << id;
}

}  // namespace tmr
