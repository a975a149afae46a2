// launch_kerberos_test.cpp - the Kerberos mode through the real daemon and
// launcher, against a throwaway MIT KDC on 127.0.0.1 (tests/support): the
// session layer's own client side (krbcon) runs the token exchange; a
// forwardable ticket starts the program with -k and a ticket cache its
// user owns; a ticket that cannot be forwarded is refused with error 97.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/kdc.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<testkit::Kdc> g_kdc;

class KerberosLaunch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_kdc = std::make_unique<testkit::Kdc>(std::vector<std::string>{"bob"}, "secret"); }
  static void TearDownTestSuite() { g_kdc.reset(); }
  void SetUp() override {
    ASSERT_EQ(g_kdc->why(), "");
    if (!g_kdc->ok()) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
    inst_.set("KRB5_CONFIG=" + g_kdc->config());
    inst_.set("KRB5_KTNAME=" + g_kdc->keytab());
    libcrd(0);
    libctx(0);
  }
  void TearDown() override {
    libcrd(0);
    libctx(0);
  }
  // A ticket for bob, forwardable or not, as this process's credential.
  void logon(bool forwardable) {
    ASSERT_EQ(g_kdc->kinit("bob", ccname_, forwardable), 0);
    ASSERT_EQ(inicred(), 0);
    ASSERT_EQ(krbget(0, nullptr), 0) << err_name();
  }
  // Connects to the daemon with the first byte of `kind` in mode 2 and
  // runs the exchange towards host/localhost. Returns krbcon's result; the
  // connection's socket in *s.
  int connect(int port, int kind, int* s) {
    int c = testing::open_channel(port, s);
    EXPECT_GE(c, 0);
    if (c < 0) return c;
    char first = static_cast<char>(cnx_qkind(kind, kAuthKerberos));
    EXPECT_EQ(w_qraw(c, &first, 1), 0);
    raz_err();
    int r = krbcon(c, "HOST/localhost");
    chnfree(c);
    return r;
  }
  testing::FrontInstall inst_;
  testkit::EnvGuard config_{"KRB5_CONFIG", g_kdc->config()};
  std::string ccname_ = "FILE:" + inst_.root() + "/ccache";
  testkit::EnvGuard cc_{"KRB5CCNAME", ccname_};
};

TEST_F(KerberosLaunch, AForwardableTicketStartsTheProgramWithItsOwnCache) {
  logon(true);
  int port = 0;
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port), 0);
  int s = -1;
  ASSERT_EQ(connect(port, kKindTamrol, &s), 0) << err_name();
  std::string rest = testing::drain(s);
  ASSERT_GE(rest.size(), 4u);
  std::map<std::string, std::string> f;
  std::istringstream in(rest.substr(4));
  std::string line;
  while (std::getline(in, line))
    if (line.find('=') != std::string::npos) f[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  if (sys_euid() != 0) {
    EXPECT_EQ(f["argv"].rfind("tamrol|-c|", 0), 0u) << f["argv"];
    return;
  }
  EXPECT_EQ(f["argv"].rfind("tamrol|-c|-k|", 0), 0u) << f["argv"];
  EXPECT_EQ(f["uid"], std::to_string(testing::kTestUid));
  ASSERT_EQ(f["ccname"].rfind("FILE:", 0), 0u);
  struct stat st;
  std::string cc = f["ccname"].substr(5);
  ASSERT_EQ(::stat(cc.c_str(), &st), 0);
  EXPECT_EQ(static_cast<int>(st.st_uid), testing::kTestUid);
  fs::remove_all(fs::path(cc).parent_path());
}

TEST_F(KerberosLaunch, ATicketThatCannotBeForwardedIsRefusedWith97) {
  logon(false);
  int port = 0;
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port), 0);
  int s = -1;
  EXPECT_EQ(connect(port, kKindStmora, &s), -E_NODELEG);
  EXPECT_EQ(testing::drain(s), "");  // nothing more: no program started
}

}  // namespace
}  // namespace tmr
