// headers_test.cpp - every header of the system layer compiles on its own.
#include "core/sys/command_pipe.h"
#include "core/sys/descriptor.h"
#include "core/sys/fault.h"
#include "core/sys/library.h"
#include "core/sys/local_file.h"
#include "core/sys/message_box.h"
#include "core/sys/options.h"
#include "core/sys/registry.h"
#include "core/sys/sys_errno.h"

#include <gtest/gtest.h>

TEST(SysHeaders, LockOffsets) {
  EXPECT_EQ(tmr::kLockBase, 4294967296LL);
  EXPECT_EQ(tmr::kLockGuard, 8589934592LL);
}
