// client_desc_test.cpp - the client description: the host and the service
// read from it, and descriptions that lack a part.
#include <gtest/gtest.h>

#include "core/connect/connect.h"

namespace tmr {
namespace {

TEST(ClientDescription, HostAndService) {
  struct Case {
    const char* desc;
    int result;
    const char* host;
    const char* service;
  } const cases[] = {
      {"(client=PC12,port=1801,srv=2)", 1, "PC12", "2"},
      {"(client=host.example,port=0,srv=tamrol)", 1, "host.example", "tamrol"},
      {"(client=PC12)", 0, "", ""},
      {"(client=PC12,port=1801)", 0, "PC12", ""},
      {"nothing", 0, "", ""},
  };
  for (const Case& c : cases) {
    char host[256] = "", service[256] = "";
    EXPECT_EQ(anacli(c.desc, host, service), c.result) << c.desc;
    EXPECT_STREQ(host, c.host) << c.desc;
    EXPECT_STREQ(service, c.service) << c.desc;
  }
}

}  // namespace
}  // namespace tmr
