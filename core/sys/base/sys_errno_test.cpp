// sys_errno_test.cpp - the saved system code and system-error reporting.
#include "core/sys/base/sys_errno.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/err/err.h"

namespace tmr {
namespace {

TEST(SysErrno, SavedCodeComesFirst) {
  errno = ENOENT;
  set_syserr(EAGAIN);
  EXPECT_EQ(sys_errno(), EAGAIN);
  set_syserr(0);
  EXPECT_EQ(sys_errno(), ENOENT);
  EXPECT_EQ(net_errno(), ENOENT);
}

TEST(SysErrno, FailureIsMappedAndNamed) {
  raz_err();
  EXPECT_EQ(sys_fail(EACCES, "/some/path"), -E_ACCESS);
  EXPECT_EQ(err_first(), E_ACCESS);
  EXPECT_STREQ(err_name(), "/some/path");
  EXPECT_EQ(err_syscode(), EACCES);
  EXPECT_EQ(sys_fail(0, "later"), -E_SYSTEM);  // the first error stays
  EXPECT_EQ(err_first(), E_ACCESS);
  EXPECT_EQ(err_last(), E_SYSTEM);
  raz_err();
}

}  // namespace
}  // namespace tmr
