// front_session_test.cpp - sessions through the real front end on
// 127.0.0.1: a client connects to the listener daemon `tmrd`, the real
// launcher logs its user on (PAM through pam_wrapper and pam_matrix, the
// user "bob" through nss_wrapper) and starts the real runtime `tamrol -c`
// on the connection; the runtime reads its start-up lines from the client,
// runs the application's MENU and ends the session. The daemon query
// `tmrdwhat` asks the same kind of daemon for TMRDIR.
//
// The installation (TMRDIR) is the fixture's, with the installation tree
// copied in, an application folder APP whose MENU prcomp compiles, and the
// real tamrol in its bin folder. As root the session runs as bob, who then
// owns the installation (the runtime writes its sessions files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sys/proc_check.h"
#include "core/sys/user_start.h"
#include "core/wire/wire_bytes.h"
#include "frontend/testing/front_fixture.h"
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

class FrontSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::copy(TMR_INSTALL_TREE, inst_.root(), fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::create_directories(inst_.root() + "/APP/TRT");
    std::ofstream(inst_.root() + "/APP/.users").flush();
    std::ofstream(inst_.root() + "/APP/TRT/MENU.src") << kMenu;
    inst_.set("TMRNOAR=1");
    inst_.put_program("tamrol", TMR_TAMROL);
    std::string out;
    ASSERT_EQ(run_prcomp(&out), 0) << out;
    if (sys_euid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(inst_.root()))
        sys_chown_file(e.path().c_str(), testing::kTestUid, testing::kTestUid);
      sys_chown_file(inst_.root().c_str(), testing::kTestUid, testing::kTestUid);
    }
  }

  int run_prcomp(std::string* out) {
    std::vector<std::string> words = {TMR_PRCOMP, "APP", "MENU"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<const char*> envp;
    for (auto& e : inst_.env()) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    SysChild c;
    if (sys_spawn(TMR_PRCOMP, argv.data(), envp.data(), &c) != 0) return -1;
    char buf[512];
    int n;
    while ((n = sys_read_wait(c.out_fd, buf, sizeof buf, 20000)) > 0) out->append(buf, n);
    sys_child_close(&c);
    int st = -1;
    sys_wait(c.pid, 20000, &st);
    return st;
  }

  FrontInstall inst_;
  int port_ = testing::free_port();
};

TEST_F(FrontSession, TheRuntimeStartedForAClientRunsMenuAndEnds) {
  inst_.start("tmrd", {"-s", std::to_string(port_)}, port_);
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

  uic::Client client;
  client.adopt(s);
  client.level = 66;
  std::vector<std::string> lines(17);
  lines[0] = "APP";
  lines[1] = "150066";
  ASSERT_TRUE(client.send_lines(lines)) << client.error;
  uic::Frame f;
  ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript;
  EXPECT_EQ(client.model.nap, "fond");
  // The session waits for the client's line: the answered pid is the
  // runtime, running as the user who logged on.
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

TEST_F(FrontSession, TmrdwhatThroughTheDaemonPrintsTmrdir) {
  inst_.set("TMRMODE0=9");
  inst_.start("tmrd", {"-s", std::to_string(port_)}, port_);
  std::string out;
  EXPECT_EQ(inst_.run("tmrdwhat", {std::to_string(port_)}, &out), 0);
  EXPECT_EQ(out, "TMRDIR : " + inst_.root() + "\n");
}

}  // namespace
}  // namespace tmr
