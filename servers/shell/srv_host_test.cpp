// srv_host_test.cpp - the data server's own host name: the official name
// of this machine becomes the host of server slot 1.
#include <gtest/gtest.h>

#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "servers/shell/shell.h"

namespace tmr {
namespace {

TEST(ServerHost, TheOfficialNameOfThisMachineBecomesTheLocalHost) {
  srv_reset();
  char name[257];
  ASSERT_EQ(sys_hostname(name, sizeof name, "test"), 0);
  char official[256];
  ASSERT_EQ(hstinf(name, official, sizeof official, nullptr, 0), 0);
  ASSERT_EQ(stlhst(), 0);
  char host[256];
  EXPECT_EQ(srvhost(kSlotLauncher, host, sizeof host), static_cast<int>(std::strlen(official)) + 1);
  EXPECT_STREQ(host, official);
  srv_reset();
}

}  // namespace
}  // namespace tmr
