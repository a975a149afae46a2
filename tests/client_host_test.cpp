// client_host_test.cpp - the runtime's connections to programs on the
// client's side, through the real front end on 127.0.0.1:
//
// - a client call on another host: the runtime connects to server kind 5
//   through the listener daemon `tmrd` (the real launcher logs bob on with
//   PAM through pam_wrapper), which starts the test client as the program
//   `lp`; the version lines, the call and its end (18/2) travel there and
//   the answers come back into the process;
// - pipe mode (-p): the runtime starts the launcher on pipes, which starts
//   the test client as the client program `q5`; the client gets the eight
//   lines and the session runs on those pipes;
// - the file server of the client's machine: the scripted client answers
//   17/10 with the port of a real stmfsq that `tmrd -o` started, and the
//   runtime reads a file through the server "#".
//
// The client-side programs are tests/uiclient/uic_peer.cpp; each writes a
// report file that the test reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::FrontInstall;

constexpr int kWaitMs = 10000;

std::vector<std::string> start_lines() {
  std::vector<std::string> lines(17);
  lines[0] = "APP";
  lines[1] = "150066";
  return lines;
}

// The lines "key=value" of a report up to its transcript.
std::vector<std::string> events(const std::string& report) {
  std::vector<std::string> out;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("stop=", 0) == 0) break;
    out.push_back(line);
  }
  return out;
}

class ClientHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation's own environment (inst_.env()) stays.
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {});
    ASSERT_EQ(a.why, "");
    reports_ = inst_.root() + "/reports";
    fs::create_directories(reports_);
    fs::permissions(reports_, fs::perms::all);  // the peers may run as bob
    inst_.put_program("lp", TMR_UIC_PEER);
    inst_.put_program("q5", TMR_UIC_PEER);
    inst_.put_program("stmfsq", TMR_STMFSQ);
    inst_.put_program("tmrd", TMR_TMRD);
    inst_.set("UICPEER_REPORT=" + reports_);
  }

  // The environment of a runtime the test starts itself: the installation,
  // without the wrappers of the daemon's logons.
  std::vector<std::string> runtime_env() {
    return {"TMRDIR=" + inst_.root(), "TMRREG=" + inst_.root() + "/reg", "TMRNOAR=1", "HOMEPATH",
            "UICPEER_REPORT=" + reports_};
  }

  // Compiles MENU from `source` with prcomp.
  void menu(const std::string& source) {
    testkit::RunResult r = testkit::app_compile(TMR_PRCOMP, runtime_env(), inst_.root(), "MENU", source);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // The reports of the peers named `role`, waiting until `count` are there.
  std::vector<std::string> reports(const std::string& role, size_t count) {
    std::vector<std::string> found;
    for (int i = 0; i < kWaitMs / 20; ++i) {
      found.clear();
      for (const auto& e : fs::directory_iterator(reports_))
        if (e.path().filename().string().rfind(role + ".", 0) == 0) found.push_back(testkit::slurp(e.path()));
      if (found.size() >= count) break;
      sys_sleep_ms(20);
    }
    return found;
  }

  FrontInstall inst_;
  std::string reports_;
  int port_ = 0;
};

// Two calls on a host: each opens its own connection to server kind 5
// (a new lp each time), sends the version lines with Protocol before
// Version, then the call; the answers are the process's results; 18/2
// ends each call there. The client itself sees none of it but the naps.
TEST_F(ClientHost, CallsOnAnotherHostRunOnServerKindFiveThroughTheDaemon) {
  inst_.set("UICPEER_ANSWERS=;vu|deux");
  inst_.set("UICPEER_TEXT=42");
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  std::string host = "127.0.0.1:" + std::to_string(port_);
  menu("Char R(40)(3)\n"
       "Callui R = \"" + host + "@UIAction=Go\" With \"x=1\", \"y\"\n"
       "If R(0) = \"vu\" And R(1) = \"deux\" And R(2) = \"\" Then\n"
       "  Nap \"callui ok\"\n"
       "Else\n"
       "  Nap \"callui faux\"\n"
       "Endif\n"
       "Askui R = \"" + host + "@question\" With \"q\"\n"
       "If R(0) = \"42\" Then\n"
       "  Nap \"askui 42\"\n"
       "Else\n"
       "  Nap \"askui faux\"\n"
       "Endif\n");

  uic::Client client;
  ASSERT_TRUE(client.start(TMR_TAMROL, {"APP"}, runtime_env())) << client.error;
  auto lines = start_lines();
  lines[8] = "bob";      // server user
  lines[9] = "secret";   // server password
  ASSERT_TRUE(client.send_lines(lines)) << client.error;
  uic::Frame f;
  ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
  EXPECT_EQ(client.model.nap, "callui ok");
  ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript;
  EXPECT_EQ(client.model.nap, "askui 42");
  ASSERT_TRUE(client.drain()) << client.error << "\n" << client.transcript;
  EXPECT_EQ(client.wait_exit(kWaitMs), 0) << client.stderr_text();
  EXPECT_EQ(client.model.calls, 1);  // the version exchange at the start only

  auto got = reports("lp", 2);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) {
    auto ev = events(r);
    ASSERT_EQ(ev.size(), 6u) << r;
    EXPECT_EQ(ev[0], "frame=18/12") << r;
    EXPECT_EQ(ev[1].rfind("call=UIAction=^ASetTechnoVers|Id=^A7|Protocol=^A150066|Version=^A", 0), 0u) << r;
    EXPECT_EQ(ev[1].size(), std::string("call=UIAction=^ASetTechnoVers|Id=^A7|Protocol=^A150066|Version=^A").size() + 7)
        << r;
    EXPECT_EQ(ev[4], "frame=18/2") << r;
    EXPECT_EQ(ev[5], "end=0") << r;
  }
  // The call itself: Callui (18/12) with its lines, Askui (18/13).
  std::vector<std::string> calls = {events(got[0])[2] + " " + events(got[0])[3],
                                    events(got[1])[2] + " " + events(got[1])[3]};
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls[0], "frame=18/12 call=x=1|y");
  EXPECT_EQ(calls[1], "frame=18/13 call=q");
}

// A host whose launcher refuses the user: the call fails with the
// launcher's refusal and the session goes on to its end.
TEST_F(ClientHost, ARefusedHostCallFailsTheStatement) {
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  std::string host = "127.0.0.1:" + std::to_string(port_);
  menu("Char R(40)(3)\n"
       "Onerrgo REFUS\n"
       "Callui R = \"" + host + "@UIAction=Go\" With \"x=1\"\n"
       "Nap \"accepte\"\n"
       "End\n"
       "REFUS\n"
       "Nap \"refuse\"\n"
       "End\n");
  uic::Client client;
  ASSERT_TRUE(client.start(TMR_TAMROL, {"APP"}, runtime_env())) << client.error;
  auto lines = start_lines();
  lines[8] = "bob";
  lines[9] = "mauvais";
  ASSERT_TRUE(client.send_lines(lines)) << client.error;
  uic::Frame f;
  ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
  EXPECT_EQ(client.model.nap, "refuse");
  ASSERT_TRUE(client.drain()) << client.error << "\n" << client.transcript;
  EXPECT_EQ(client.wait_exit(kWaitMs), 0) << client.stderr_text();
  EXPECT_TRUE(reports("lp", 0).empty());
}

// Pipe mode: tamrol -p starts its client through the launcher on pipes.
// The client gets the eight lines (language, user, password, server,
// service, application, server user, server password), answers with its
// start-up lines at level 66 (so the version exchange runs on the pipes)
// and sees the session to its end.
TEST_F(ClientHost, PipeModeStartsTheClientProgramThroughTheLauncher) {
  menu("Nap \"par le tuyau\"\n");
  SysChild c;
  ASSERT_EQ(testkit::spawn({TMR_TAMROL, "-p", "-l", "FRA", "-o", "jean", "-w", "motdepasse", "APP"},
                           runtime_env(), 1, &c),
            0);
  int st = -1;
  EXPECT_EQ(sys_wait(c.pid, kWaitMs, &st), 1);
  std::string err = testkit::read_all(c.err_fd, 1000);
  sys_child_close(&c);
  EXPECT_EQ(st, 0) << err;

  auto got = reports("q5", 1);
  ASSERT_EQ(got.size(), 1u);
  auto ev = events(got[0]);
  ASSERT_FALSE(ev.empty()) << got[0];
  EXPECT_EQ(ev[0], "lines=FRA|jean|motdepasse|||APP||") << got[0];
  std::string all;
  for (const auto& e : ev) all += e + "\n";
  EXPECT_NE(all.find("frame=14/1/1\nframe=14/60\nframe=14/51\nframe=18/12\ncall=UIAction=^ASetTechnoVers|Id=^A7|Version=^A"),
            std::string::npos)
      << got[0];
  EXPECT_NE(all.find("nap=par le tuyau\n"), std::string::npos) << got[0];
  EXPECT_NE(all.find("title=APP\nended=1\n"), std::string::npos) << got[0];
}

// The file server of the client's machine: the client starts stmfsq
// through `tmrd -o` as a real client does, answers 17/10 with the port of
// its report, and the runtime reads the file through the server "#".
TEST_F(ClientHost, TheClientsFileServerStartedByTmrdServesServerHash) {
  menu("Char LIGNE(80)\n"
       "Openi \"#@APP.bonjour\"\n"
       "Rdseq LIGNE\n"
       "If LIGNE = \"salut le serveur\" Then\n"
       "  Nap \"lu\"\n"
       "Else\n"
       "  Nap \"pas lu\"\n"
       "Endif\n"
       "Openi \"\"\n");
  std::ofstream(inst_.root() + "/APP/bonjour") << "salut le serveur\n";
  testkit::EnvGuard root("TMRDIR", inst_.root());
  testkit::EnvGuard reg("TMRREG", inst_.root() + "/reg");
  int fds[2];
  ASSERT_EQ(sys_pipe(fds), 0);
  std::string pair = std::to_string(fds[0]) + ":" + std::to_string(fds[1]);
  std::string tmrd = inst_.root() + "/bin/tmrd";
  char* argv[] = {const_cast<char*>("tmrd"), const_cast<char*>("-o"), pair.data(), nullptr};
  ASSERT_EQ(sys_launch_detached(tmrd.c_str(), argv, fds, 2, "tmrd"), 0);
  sys_close(fds[1]);
  uint8_t report[128];
  ASSERT_EQ(sys_read_wait(fds[0], report, 1, kWaitMs), 1);
  int len = report[0];
  ASSERT_GE(len, 2);
  int got = 0;
  while (got < len) {
    int k = sys_read_wait(fds[0], report + 1 + got, len - got, kWaitMs);
    ASSERT_GT(k, 0);
    got += k;
  }
  sys_close(fds[0]);

  uic::Client client;
  client.server_answers.push_back(uic::Bytes(report, report + 1 + len));
  ASSERT_TRUE(client.start(TMR_TAMROL, {"APP"}, runtime_env())) << client.error;
  auto lines = start_lines();
  lines[13] = "127.0.0.1";  // the local file server's host
  ASSERT_TRUE(client.send_lines(lines)) << client.error;
  uic::Frame f;
  ASSERT_TRUE(client.until("17/10", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
  ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
  EXPECT_EQ(client.model.nap, "lu");
  ASSERT_TRUE(client.drain()) << client.error << "\n" << client.transcript;
  EXPECT_EQ(client.wait_exit(kWaitMs), 0) << client.stderr_text();
}

}  // namespace
}  // namespace tmr
