// var_testkit.h - the fixture of the variable-layer tests: a fresh
// class table with S and V, the start-up default lists, and helpers to
// declare, store and read variables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_ref.h"
#include "lang/testing/class_lists.h"

namespace tmr {

class VarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raz_err();
    ASSERT_EQ(set_test_classes(ClassOrder::kSession, &v_, &s_), 0);
    for (int k = 1; k < kKindCount; ++k) set_kres(k, nullptr, nullptr);
  }

  void TearDown() override {
    for (int c = 1; c <= kClassCount; ++c) del_class(c);
    const int32_t defaults[kTuneCount] = {4096, 4096, 4096, 32, 32, 32};
    for (int i = 0; i < kTuneCount; ++i) set_var_tune(i, defaults[i]);
    raz_err();
  }

  // A new class in a zone of its own.
  static int new_class(const char* name, int kind, int32_t data, int cap, int ext) {
    ZoneHandle z = tmg_new(nullptr, nullptr);
    EXPECT_NE(z, 0);
    int c = cre_class(z, name, kind, data, cap, ext);
    EXPECT_GT(c, 0);
    return c;
  }

  // Declares an integer array NAME(lower .. lower + size - 1).
  static VarDesc* int_array(int cls, const char* name, int32_t size, int16_t lower) {
    EXPECT_EQ(dcl_var(cls, name, VT_INT, 0, &size, &lower, 1, nullptr), 0);
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(cls, name, &d), 1);
    return d;
  }

  static int put_int(VarDesc* d, std::vector<int16_t> idx, int32_t value) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = value;
    return st_var(d, idx.data(), static_cast<int>(idx.size()), &v);
  }

  // The integer at the element, or INT32_MIN when the load fails.
  static int32_t get_int(VarDesc* d, std::vector<int16_t> idx) {
    TypedValue v{};
    int r = ld_var(d, idx.data(), static_cast<int>(idx.size()), &v);
    if (r < 0 || v.type != VT_INT) return INT32_MIN;
    return v.integer;
  }

  // Checks the error state after a failure, then clears it.
  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_first(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }

  int v_ = 0;
  int s_ = 0;
};

}  // namespace tmr
