// server_table_test.cpp - server names to slots, the alias table, the
// users of slots, the service port and client descriptions.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {
namespace {

// Every name of the form host<N> (any case) is one machine, "localhost".
int resolver(const char* name, char official[256], char dotted[16]) {
  if (strncasecmp(name, "host", 4) != 0) return -1;
  strcpy(official, "localhost");
  strcpy(dotted, "127.0.0.1");
  return 0;
}

// Each hostN is a machine of its own, "hostN.test".
int distinct(const char* name, char official[256], char dotted[16]) {
  if (strncmp(name, "host", 4) != 0) return -1;
  snprintf(official, 256, "%s.test", name);
  strcpy(dotted, "127.0.0.2");
  return 0;
}

class Slots : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_reset();
    set_svc("1801");
    sys_set_host_resolver(resolver);
    raz_err();
  }
  void TearDown() override {
    sys_set_host_resolver(nullptr);
    set_svc("tamrol");
    srv_reset();
  }
};

TEST_F(Slots, FixedNames) {
  EXPECT_EQ(srvslt("#"), kSlotClient);
  EXPECT_EQ(srvslt(""), kSlotLauncher);
  EXPECT_EQ(srvslt(nullptr), kSlotDefault);
  // The fixed names take no alias: a first host still lands on slot 2.
  EXPECT_EQ(srvslt("hostA"), kSlotDefault);
}

TEST_F(Slots, PortsAndOfficialNames) {
  int a = srvslt("hostA");
  int a0 = srvslt("hostA:0");
  int upper = srvslt("HOSTA");
  EXPECT_GE(a, 2);
  EXPECT_NE(a0, a);  // ports 1801 and 0 differ, though both reach 1801
  EXPECT_EQ(upper, a);
  EXPECT_EQ(srv_slot(a)->port, 1801);
  EXPECT_EQ(srv_slot(a0)->port, 0);
  char host[256];
  EXPECT_EQ(srvhost(a, host, sizeof host), static_cast<int>(strlen("localhost")) + 1);
  EXPECT_STREQ(host, "localhost");
  EXPECT_EQ(srvhost(26, host, sizeof host), 0);
  EXPECT_EQ(srvslt("hostA"), a);  // the alias answers again
}

TEST_F(Slots, NewHostTakesTheDefaultUserButNotItsPassword) {
  setdusr("bob");
  setdpw("secret");
  EXPECT_EQ(srvslt("hostA"), kSlotDefault);  // slot 2 is the first free one
  int b = srvslt("hostB:7");
  ASSERT_GT(b, kSlotDefault);
  EXPECT_STREQ(srv_slot(b)->user, "bob");
  EXPECT_STREQ(srv_slot(b)->password, "");
  setdusr("carol");
  EXPECT_STREQ(srv_slot(b)->user, "bob");
  ASSERT_EQ(srvusr("hostB:7", "dave", "pw"), 0);
  EXPECT_STREQ(srv_slot(b)->password, "pw");
  char out[80];
  getdusr(out, sizeof out);
  EXPECT_STREQ(out, "carol");
  getdpw(out, sizeof out);
  EXPECT_STREQ(out, "secret");
}

TEST_F(Slots, FullTablesRefuse) {
  sys_set_host_resolver(distinct);
  // 24 hosts fill slots 2..25 and the 24 aliases.
  for (int i = 0; i < 24; ++i) {
    std::string name = "host" + std::to_string(i);
    EXPECT_EQ(srvslt(name.c_str()), 2 + i) << name;
  }
  raz_err();
  EXPECT_EQ(srvslt("host99"), -E_TABLEFULL);
  EXPECT_STREQ(err_name(), "host99");
  EXPECT_EQ(srvslt("host3"), 5);  // known names still answer
}

TEST_F(Slots, AliasTableFullForAKnownHost) {
  // One host under 24 spellings fills the alias table; a 25th is refused.
  for (int i = 0; i < 24; ++i) {
    std::string name = "host:" + std::to_string(1000 + i % 2);
    if (i >= 2) name = "HOST" + std::string(i, 'x') + ":1000";
    ASSERT_GE(srvslt(name.c_str()), 2) << name;
  }
  raz_err();
  EXPECT_EQ(srvslt("hostzz:1000"), -E_TABLEFULL);
}

TEST_F(Slots, UnknownHostAndUnknownService) {
  sys_set_host_resolver(nullptr);
  EXPECT_EQ(srvslt("no-such-host.invalid:5"), -E_NOTFOUND);
  set_svc("no-such-service-tmr");
  if (sys_getenv(kServicePortEnv) == nullptr) {
    raz_err();
    EXPECT_EQ(get_port(), -E_NOTFOUND);
    EXPECT_STREQ(err_name(), "no-such-service-tmr");
  }
}

TEST(ServicePort, Forms) {
  struct Row { const char* svc; int port; } rows[] = {
      {"1801", 1801}, {"", 0}, {"0123", 0}, {"ssh", 22}};
  for (const Row& r : rows) {
    set_svc(r.svc);
    EXPECT_EQ(get_port(), r.port) << r.svc;
  }
  set_svc("tmr-unknown-svc");
  ASSERT_EQ(sys_setenv(kServicePortEnv, "4321"), 0);
  EXPECT_EQ(get_port(), 4321);
  sys_setenv(kServicePortEnv, nullptr);
  set_svc("tamrol");
}

}  // namespace
}  // namespace tmr
