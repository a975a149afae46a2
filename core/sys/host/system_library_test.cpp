// system_library_test.cpp - system libraries loaded on first use.
#include "core/sys/host/system_library.h"

#include <gtest/gtest.h>

#include "core/err/err.h"
#include "core/sys/host/library.h"

namespace tmr {
namespace {

TEST(SystemLibrary, LoadedOnceAndFoundByName) {
  void* lib = sys_lib_open("libm.so.6", "t");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(sys_lib_open("libm.so.6", "t"), lib);
  auto cosine = reinterpret_cast<double (*)(double)>(sys_lib_symbol(lib, "cos", "t"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  // The 4GL's library table is left alone: all its entries stay free.
  int entries[kLibCount];
  for (int& e : entries) EXPECT_EQ(loadlib("libm.so.6", &e), 0);
  for (int e : entries) EXPECT_EQ(freelib(e), 0);
}

TEST(SystemLibrary, MissingLibraryOrNameIsErrorTwentyNamedByTheCaller) {
  struct Case {
    const char* what;
    bool library;
  };
  for (const Case& c : {Case{"libtmr_absent.so.9", true}, Case{"tmr_absent_name", false}}) {
    SCOPED_TRACE(c.what);
    raz_err();
    void* p = c.library ? sys_lib_open(c.what, "who")
                        : sys_lib_symbol(sys_lib_open("libm.so.6", "t"), c.what, "who");
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(err_last(), E_NOTFOUND);
    EXPECT_STREQ(err_name(), "who");
  }
  // A failed load is tried again, and fails again, at the next call.
  raz_err();
  EXPECT_EQ(sys_lib_open("libtmr_absent.so.9", "again"), nullptr);
  EXPECT_STREQ(err_name(), "again");
}

}  // namespace
}  // namespace tmr
