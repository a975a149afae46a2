// library_test.cpp - libraries loaded at run time.
#include "core/sys/host/library.h"

#include <gtest/gtest.h>

#include "core/err/err.h"

namespace tmr {
namespace {

TEST(Library, LoadsMathLibrary) {
  int e = 0;
  ASSERT_EQ(loadlib("libm.so.6", &e), 0);
  EXPECT_GE(e, 1);
  void* p = nullptr;
  ASSERT_EQ(loadproc(e, "cos", &p), 0);
  // The address from loadproc is cast to the signature of cos; cos(0.0) is exactly 1.
  auto cosine = reinterpret_cast<double (*)(double)>(p);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  raz_err();
  // A missing symbol gives -E_NOTFOUND, leaves p null and names the error after the call.
  EXPECT_EQ(loadproc(e, "no_such_function_here", &p), -E_NOTFOUND);
  EXPECT_EQ(p, nullptr);
  EXPECT_STREQ(err_name(), "loadproc");
  EXPECT_EQ(freelib(e), 0);
  EXPECT_EQ(freelib(e), 0);  // an empty entry: nothing to do
  raz_err();
  // After freelib the entry is empty, so loadproc refuses it as invalid.
  EXPECT_EQ(loadproc(e, "cos", &p), -E_INVALID);
  EXPECT_STREQ(err_name(), "loadproc");
}

TEST(Library, Failures) {
  int e = 7;
  raz_err();
  // e starts at 7 to show that a failed load resets *entry to 0.
  EXPECT_EQ(loadlib("libno_such_library_xyz.so", &e), -E_NOTFOUND);
  EXPECT_EQ(e, 0);
  EXPECT_STREQ(err_name(), "loadlib");
  EXPECT_EQ(freelib(0), -E_INVALID);
  // Entry numbers run 1..kLibCount, so 0 and kLibCount + 1 are both out of range.
  EXPECT_EQ(freelib(kLibCount + 1), -E_INVALID);
  void* p;
  EXPECT_EQ(loadproc(-3, "cos", &p), -E_INVALID);
}

TEST(Library, TableOfFiveEntries) {
  int e[kLibCount + 1] = {};
  for (int i = 0; i < kLibCount; ++i) ASSERT_EQ(loadlib("libm.so.6", &e[i]), 0);
  raz_err();
  EXPECT_EQ(loadlib("libm.so.6", &e[kLibCount]), -E_INVALID);
  EXPECT_STREQ(err_name(), "loadlib");
  ASSERT_EQ(freelib(e[2]), 0);
  int again = 0;
  ASSERT_EQ(loadlib("libm.so.6", &again), 0);
  // loadlib scans from the first entry, so the slot freed by e[2] is the first free one and is
  // reused.
  EXPECT_EQ(again, e[2]);  // the freed entry is taken again
  e[2] = again;
  for (int i = 0; i < kLibCount; ++i) EXPECT_EQ(freelib(e[i]), 0);
}

}  // namespace
}  // namespace tmr
