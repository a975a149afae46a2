// keyed_server_process_test.cpp - the runtime's way to its data servers,
// with real processes only: a real tamrol opens keyed tables (kind 2) whose
// server is the test data server tmrkeyed (tests/keyed/keyed_server.cpp),
// installed as bin/stmora of a private installation and started for the
// session
//   - by the launcher tmrsrv on pipes (the tables' server is the local one),
//   - through the listener daemon tmrd on 127.0.0.1 (the tables name the
//     host and port; the launcher logs bob on through PAM, pam_wrapper).
// The server appends what it serves to TMRKEYED/journal ("<pid> start",
// "<pid> begin", ...), so the test sees how many servers were started and
// which commands reached them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "data/table_open/fde_fixture.h"
#include "frontend/testing/front_fixture.h"
#include "tests/support/app_install.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // the longest any step may take

// A keyed table of kind 2: CODE (integer), NOM (text of 10); key CODE.
std::string table_fde(const std::string& abbr, const std::string& server) {
  FdeFixture f;
  f.abbr = abbr;
  f.kind = TK_ORACLE;
  f.path = server.empty() ? "" : server + "!" + abbr;
  f.fields = {{abbr + "COD", 302, 0, 1}, {abbr + "NOM", 306, 10, 1}};
  f.reclen = 4 + 10;
  f.keys = {{abbr + "K", 1, {{1}}}};
  return f.bytes();
}

// Rows written, counted and read on ART, a second table CLI of the same
// kind and server, a transaction committed and one rolled back.
const char* kReadWrite = R"(#<TmrTL> @(#) 1.0.0.0 Keyed
tmrifs = ";"
Openo "OUT", 0
File "ART" [ART]
For i = 1 To 3
  [ART]ARTCOD = 4 - i
  [ART]ARTNOM = mid$("abc", i, 1)
  Write [ART]
Next i
Wrseq "write", fstat, nbrecord([ART])
Read [ART] First
Wrseq "first", fstat, [ART]ARTCOD, [ART]ARTNOM
Read [ART] Next
Wrseq "next", fstat, [ART]ARTCOD, [ART]ARTNOM
[ART]ARTCOD = 3
Write [ART]
Wrseq "again", fstat
File "CLI" [CLI]
[CLI]CLICOD = 7
[CLI]CLINOM = "sept"
Write [CLI]
Wrseq "cli", fstat, nbrecord([CLI])
Trbegin "ART" [ART]
Commit
Trbegin "ART" [ART]
Rollback
Openo ""
End
)";

class KeyedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_FALSE(testkit::app_install(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", &why).empty())
        << why;
    store_ = inst_.root() + "/store";
    sync_ = inst_.root() + "/sync";
    fs::create_directories(store_);
    fs::create_directories(sync_);
    fs::create_directories(inst_.root() + "/APP/FIL");
    inst_.put_program("stmora", TMR_KEYED_SERVER);
    inst_.put_program("tmrd", TMR_TMRD);
    inst_.set("TMRKEYED=" + store_);
  }

  // The environment of the runtime: the installation, without the
  // wrappers of the daemon's logons.
  std::vector<std::string> runtime_env() const {
    return {"TMRDIR=" + inst_.root(), "TMRREG=" + inst_.root() + "/reg", "TMRNOAR=1", "HOMEPATH",
            "TMRKEYED=" + store_, "SYNC=" + sync_};
  }

  void tables(const std::string& server) {
    std::ofstream(inst_.root() + "/APP/FIL/ART.fde", std::ios::binary) << table_fde("ART", server);
    std::ofstream(inst_.root() + "/APP/FIL/CLI.fde", std::ios::binary) << table_fde("CLI", server);
  }

  void menu(const std::string& source) {
    testkit::RunResult r = testkit::app_compile(TMR_PRCOMP, runtime_env(), inst_.root(), "MENU", source);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  std::string output() const { return slurp(inst_.root() + "/APP/OUT"); }
  std::string journal() const { return slurp(store_ + "/journal"); }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The journal as commands of one server: "start|begin|commit|...", and
  // the pid that wrote them; empty when two servers wrote in it.
  static std::string commands(const std::string& journal, int* pid) {
    std::istringstream in(journal);
    std::string out;
    int who = 0, p = 0;
    std::string what;
    while (in >> p >> what) {
      if (who != 0 && p != who) return "two servers: " + journal;
      who = p;
      out += (out.empty() ? "" : "|") + what;
    }
    *pid = who;
    return out;
  }

  // Runs tamrol -a -b APP (with `extra` options first) to its end.
  testkit::RunResult run(std::vector<std::string> extra = {}) {
    std::vector<std::string> words = {TMR_TAMROL};
    words.insert(words.end(), extra.begin(), extra.end());
    words.insert(words.end(), {"-a", "-b", "APP"});
    return testkit::run(words, runtime_env(), 1, "", kWaitMs);
  }

  testing::FrontInstall inst_;
  std::string store_, sync_;
};

constexpr const char* kReadWriteOut =
    "write;0;3\n"
    "first;0;1;c\n"
    "next;0;2;b\n"
    "again;3\n"
    "cli;0;1\n";

// The tables' server is the local one: the session starts its server
// program through the launcher on pipes, once for both tables; every
// broadcast reaches it and the session's end disconnects it.
TEST_F(KeyedServer, TablesOfTheLocalServerReachTheProgramTheLauncherStartsOnPipes) {
  tables("");
  menu(kReadWrite);
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), kReadWriteOut) << r.err;
  int pid = 0;
  EXPECT_EQ(commands(journal(), &pid), "start|begin|commit|begin|rollback|disconnect");
  EXPECT_NE(pid, 0);
}

}  // namespace
}  // namespace tmr
