// stmsys_process_test.cpp - system-command tables on a named server, with
// real processes only: a real tamrol opens "localhost@command" tables; the
// session reaches the listener daemon tmrd on 127.0.0.1 (the service's
// port given by TMRSVCPORT), whose launcher logs bob on through PAM
// (pam_wrapper) and starts the real stmsys, which runs the command and
// serves its output. Also stmsys's own refusals: a client without a logon
// and a start as root.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

// Reads the output of a command on the named server forwards and
// backwards; its last line is the account the command ran as.
const char* kReadBothWays = R"(#<TmrTL> @(#) 1.0.0.0 Sys
tmrifs = ";"
Openo "OUT", 0
Onerrgo TRAP
File (W1, W2) From System "localhost@printf 'un  deux trois\nquatre\n'; id -u" As [SY]
Read [SY] First
Wrseq "first", fstat, [SY]W1, [SY]W2
Read [SY] Next
Wrseq "next", fstat, [SY]W1, [SY]W2
Read [SY] Next
Wrseq "uid", fstat, [SY]W1
Read [SY] Next
Wrseq "end", fstat
Read [SY] Prev
Wrseq "prev", fstat, [SY]W1
Read [SY] Last
Wrseq "last", fstat, [SY]W1
Read [SY] First
Read [SY] Prev
Wrseq "before", fstat
Openo ""
End
TRAP
Wrseq "trap", errn, errm
Openo ""
End
)";

class SysServer : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {"FIL"});
    ASSERT_EQ(a.why, "");
    inst_.put_program("stmsys", TMR_STMSYS);
    inst_.put_program("tmrd", TMR_TMRD);
  }

  std::vector<std::string> runtime_env() const {
    return {"TMRDIR=" + inst_.root(), "TMRREG=" + inst_.root() + "/reg", "TMRNOAR=1", "HOMEPATH",
            "TMRSVCPORT=" + std::to_string(port_)};
  }

  std::string run(const std::string& source) {
    EXPECT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
    testkit::RunResult c = testkit::app_compile(TMR_PRCOMP, runtime_env(), inst_.root(), "MENU", source);
    EXPECT_EQ(c.status, 0) << c.out;
    testkit::RunResult r =
        testkit::run({TMR_TAMROL, "-x", "bob", "-y", "secret", "-a", "-b", "APP"}, runtime_env(), 1, "", kWaitMs);
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(inst_.root() + "/APP/OUT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::FrontInstall inst_;
  int port_ = 0;
};

// The daemon's launcher starts stmsys as the session's user (bob, when the
// launcher can log him on as root; else the launcher's own account): the
// command's output is read forwards and backwards, and its last line is
// that account's id.
TEST_F(SysServer, ReadsACommandOnANamedServerForwardsAndBackwards) {
  int uid = sys_euid() == 0 ? testing::kTestUid : sys_euid();
  std::string u = std::to_string(uid);
  EXPECT_EQ(run(kReadBothWays),
            "first;0;un;deux\n"
            "next;0;quatre;\n"
            "uid;0;" + u + "\n"
            "end;4\n"
            "prev;0;" + u + "\n"
            "last;0;" + u + "\n"
            "before;4\n");
}

// A server whose starter says the client made no logon (security mode 0)
// runs no command: the table's open is refused with error 27, named by
// the reason. The test speaks the table protocol to stmsys on its standard
// input and output (run as bob when the test runs as root).
TEST_F(SysServer, RefusesTablesToAClientWithoutALogon) {
  std::vector<std::string> words = {TMR_STMSYS};
  if (sys_euid() == 0) {
    std::string id = std::to_string(testing::kTestUid);
    words.insert(words.begin(), {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
  }
  SysChild child;
  ASSERT_EQ(testkit::spawn(words, {"TMRDIR=" + inst_.root(), "TMRSECMODE=0"}, 1, &child), 0);
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  ASSERT_NE(zone, 0);
  int c = chnrsv(0x7f010000);
  ASSERT_GE(c, 0);
  ASSERT_EQ(crechn(c, 0x7f010000, zone, kChanDescriptor, child.in_fd, child.out_fd, child.in_fd, child.out_fd, 0,
                   nullptr),
            c);
  TabBody tb;
  uint8_t status = 0xff;
  ASSERT_GE(tab_opendb(&tb, TK_SYSCMD, c, 0, "APP"), 0);
  ASSERT_GE(w_req(c, 0, tb.b, tb.n), 0);
  ASSERT_GE(w_flush(c), 0);
  ASSERT_EQ(r_byte(c, &status), 0);
  EXPECT_EQ(status, 0);

  ASSERT_GE(tab_open(&tb, TK_SYSCMD, 0, "touch ran; id -u", "C", "", 1, 0, 255), 0);
  FldDesc f[2] = {};
  f[0].type = VT_TEXT8;
  f[0].size = 255;
  f[0].dim = 1;
  std::snprintf(f[0].name, sizeof f[0].name, "W1");
  ASSERT_GE(w_msg(c, 0, tb.n, tb.b), 0);
  ASSERT_GE(snd_descs(c, f, 1, nullptr, 0), 0);
  ASSERT_GE(w_flush(c), 0);
  ASSERT_EQ(r_byte(c, &status), 0);
  EXPECT_EQ(status, 256 - E_ACCESS);
  ASSERT_GE(tab_cmd(&tb, TK_SYSCMD, TC_ERRTEXT), 0);
  ASSERT_GE(w_req(c, 0, tb.b, tb.n), 0);
  ASSERT_GE(w_flush(c), 0);
  char text[256] = {};
  ASSERT_EQ(r_byte(c, &status), 0);
  ASSERT_EQ(status & 0x80, 0);
  ASSERT_GE(r_str(c, text), 0);
  EXPECT_STREQ(text, "stmsys: no logon");
  chnfree(c);
  testkit::finish(&child, kWaitMs);
  EXPECT_FALSE(fs::exists("ran"));
}

// Started as root, stmsys says why on its standard error stream and ends
// with 27 before serving anything.
TEST(SysServerStart, NeverRunsAsRoot) {
  if (sys_euid() != 0) GTEST_SKIP() << "needs root";
  testkit::RunResult r = testkit::run({TMR_STMSYS}, {}, 1, "", kWaitMs);
  EXPECT_EQ(r.status, 27);
  EXPECT_NE(r.err.find("root"), std::string::npos) << r.err;
}

// The command line: usage on -? and -h, an unknown option named.
TEST(SysServerStart, CommandLine) {
  for (const char* opt : {"-?", "-h"}) {
    testkit::RunResult r = testkit::run({TMR_STMSYS, opt}, {}, 1, "", kWaitMs);
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.out.rfind("usage: stmsys", 0), 0u) << r.out;
  }
  testkit::RunResult r = testkit::run({TMR_STMSYS, "-z"}, {}, 1, "", kWaitMs);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("-z"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tmr
