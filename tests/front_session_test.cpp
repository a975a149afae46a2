// front_session_test.cpp - sessions through the real front end on
// 127.0.0.1: a client connects to the listener daemon `tmrd`, the real
// launcher logs its user on (PAM through pam_wrapper and pam_matrix, the
// user "bob" through nss_wrapper) and starts the real runtime `tamrol -c`
// on the connection; the runtime reads its start-up lines from the client,
// runs the application's MENU and ends the session; a Kerberos client
// (throwaway KDC) gets `tamrol -c -k` on its delegated ticket. The daemon
// query `tmrdwhat` asks the same kind of daemon for TMRDIR.
//
// The installation (TMRDIR) is the fixture's, with the installation tree
// copied in, an application folder APP whose MENU prcomp compiles, and the
// real tamrol in its bin folder. As root the session runs as bob, who then
// owns the installation (the runtime writes its sessions files).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::FrontInstall;

// The application's MENU: shows a text, lets the client edit a line (the
// session waits for the client there, so it is seen alive), shows another
// text and ends.
const char* kMenu = R"(Nap "fond"
Edi "ligne"
Nap "fin"
)";

// The client's start-up lines: the application APP, protocol level 66.
std::vector<std::string> start_lines() {
  std::vector<std::string> lines(17);
  lines[0] = "APP";
  lines[1] = "150066";
  return lines;
}

class FrontSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation's own environment (inst_.env()) stays.
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {});
    ASSERT_EQ(a.why, "");
    inst_.set("TMRNOAR=1");
    inst_.put_program("tamrol", TMR_TAMROL);
    testkit::RunResult prcomp = testkit::app_compile(TMR_PRCOMP, inst_.env(), inst_.root(), "MENU", kMenu);
    ASSERT_EQ(prcomp.status, 0) << prcomp.out;
    if (sys_euid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(inst_.root()))
        sys_chown_file(e.path().c_str(), testing::kTestUid, testing::kTestUid);
      sys_chown_file(inst_.root().c_str(), testing::kTestUid, testing::kTestUid);
    }
  }

  // Runs the session on connection s to its end as the client: MENU
  // shows its text and waits for the client's line; meanwhile the process
  // `pid` is seen to be the runtime, running as the user who logged on.
  void see_session(int s, int pid) {
    uic::Client client;
    client.adopt(s);
    ASSERT_TRUE(client.send_lines(start_lines())) << client.error;
    uic::Frame f;
    ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript;
    EXPECT_EQ(client.model.nap, "fond");
    int uid = -1;
    char exe[4096] = "";
    ASSERT_EQ(sys_proc_info(pid, &uid, exe, sizeof exe, nullptr), 0);
    EXPECT_EQ(fs::path(exe).filename().string(), fs::path(TMR_TAMROL).filename().string());
    if (sys_euid() == 0) {
      EXPECT_EQ(uid, testing::kTestUid);
    }
    uic::DialogAnswer line;
    line.data = uic::Bytes{'o', 'k'};
    client.dialogs.push_back(line);
    ASSERT_TRUE(client.drain()) << client.error << "\n" << client.transcript;
    EXPECT_EQ(client.model.nap, "fin");
    EXPECT_TRUE(client.model.ended) << client.transcript;
  }

  FrontInstall inst_;
  int port_ = 0;
};

TEST_F(FrontSession, TheRuntimeStartedForAClientRunsMenuAndEnds) {
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  int s = sys_tcp_connect("127.0.0.1", port_);
  ASSERT_GE(s, 0);
  std::string hello = std::string(1, static_cast<char>(cnx_qkind(kKindTamrol, kAuthPassword))) +
                      testing::cred("bob", "bob", "secret");
  ASSERT_EQ(sys_sock_send(s, hello.data(), static_cast<int>(hello.size())), 0);
  uint8_t answer[4];
  int got = 0;
  while (got < 4) {
    int n = sys_read_wait(s, answer + got, 4 - got, 10000);
    ASSERT_GT(n, 0) << "no answer from the launcher";
    got += n;
  }
  int32_t pid = wire_get32(answer);
  ASSERT_GT(pid, 0);

  see_session(s, pid);
}

TEST_F(FrontSession, TmrdwhatThroughTheDaemonPrintsTmrdir) {
  inst_.set("TMRMODE0=9");
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  std::string out;
  EXPECT_EQ(inst_.run("tmrdwhat", {std::to_string(port_)}, &out), 0);
  EXPECT_EQ(out, "TMRDIR : " + inst_.root() + "\n");
}

// A Kerberos client: the session layer's client side (krbcon) with bob's
// forwardable ticket; the launcher accepts it, keeps the delegated ticket
// in a cache bob owns and starts `tamrol -c -k`, whose start-up takes its
// credential from that cache before it runs MENU.
TEST_F(FrontSession, AKerberosClientGetsARuntimeThatStartsOnItsDelegatedTicket) {
  testkit::Kdc kdc({"bob"}, "secret");
  ASSERT_EQ(kdc.why(), "");
  if (!kdc.ok()) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
  std::string ccname = "FILE:" + kdc.dir() + "/client-cache";
  ASSERT_EQ(kdc.kinit("bob", ccname), 0);
  testkit::EnvGuard config("KRB5_CONFIG", kdc.config());
  testkit::EnvGuard cache("KRB5CCNAME", ccname);
  // The session runs as bob: it reads its own copy of the configuration.
  std::string session_config = inst_.root() + "/krb5.conf";
  fs::copy_file(kdc.config(), session_config);
  if (sys_euid() == 0) sys_chown_file(session_config.c_str(), testing::kTestUid, testing::kTestUid);
  inst_.set("KRB5_CONFIG=" + session_config);
  inst_.set("KRB5_KTNAME=" + kdc.keytab());
  inst_.set("TMPDIR=" + inst_.root());  // where the launcher keeps the delegated ticket
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  ASSERT_EQ(inicred(), 0);
  ASSERT_EQ(krbget(0, nullptr), 0) << err_name();
  int s = -1;
  int c = testing::open_channel(port_, &s);
  ASSERT_GE(c, 0);
  char first = static_cast<char>(cnx_qkind(kKindTamrol, kAuthKerberos));
  ASSERT_EQ(w_qraw(c, &first, 1), 0);
  ASSERT_EQ(krbcon(c, "HOST/localhost"), 0) << err_name();
  CnxAnswer answer;
  ASSERT_EQ(r_cnx_answer(c, &answer), 0) << answer.text;
  chnfree(c);
  libctx(0);
  libcrd(0);
  ASSERT_GT(answer.pid, 0);

  see_session(s, answer.pid);
}

}  // namespace
}  // namespace tmr
