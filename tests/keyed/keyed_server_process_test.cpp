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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "data/table_open/fde_testkit.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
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
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {"FIL"});
    ASSERT_EQ(a.why, "");
    store_ = inst_.root() + "/store";
    sync_ = inst_.root() + "/sync";
    fs::create_directories(store_);
    fs::create_directories(sync_);
    // A server the daemon starts runs as bob when the launcher is root.
    std::ofstream(store_ + "/journal").flush();
    fs::permissions(store_, fs::perms::all);
    fs::permissions(store_ + "/journal", fs::perms::all);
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

  std::string output() const { return testkit::slurp(inst_.root() + "/APP/OUT"); }
  std::string journal() const { return testkit::slurp(store_ + "/journal"); }

  // The journal once every server it names has written its disconnect.
  // The session sends the disconnect without waiting for an answer, so a
  // server its daemon started may still be writing after tamrol ended.
  std::string settled_journal() const {
    for (int waited = 0;; waited += 10) {
      std::string j = journal();
      size_t starts = 0, ends = 0;
      for (const auto& [pid, commands] : servers(j)) {
        starts++;
        if (commands.ends_with("|disconnect")) ends++;
      }
      if (starts == ends || waited >= kWaitMs) return j;
      sys_sleep_ms(10);
    }
  }

  // The journal by server: pid -> "start|begin|commit|...", in the order
  // of each server's first line.
  static std::vector<std::pair<int, std::string>> servers(const std::string& journal) {
    std::istringstream in(journal);
    std::vector<std::pair<int, std::string>> out;
    int p = 0;
    std::string what;
    while (in >> p >> what) {
      auto it = std::find_if(out.begin(), out.end(), [p](const auto& e) { return e.first == p; });
      if (it == out.end()) {
        out.emplace_back(p, what);
      } else {
        it->second += "|" + what;
      }
    }
    return out;
  }

  // Waits until the program stands at its meeting point; false when it
  // ended first or the time ran out.
  bool reached(SysChild* c) {
    for (int64_t end = sys_mono_ms() + kWaitMs; sys_mono_ms() < end;) {
      if (fs::exists(sync_ + "/ready")) return true;
      int st = 0;
      if (sys_wait(c->pid, 0, &st) == 1) {
        c->pid = -1;
        ADD_FAILURE() << "ended (" << st << ") before its meeting point: " << testkit::read_all(c->err_fd, 1000);
        return false;
      }
      sys_sleep_ms(10);
    }
    ADD_FAILURE() << "never reached its meeting point";
    return false;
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
  auto got = servers(journal());
  ASSERT_EQ(got.size(), 1u) << journal();
  EXPECT_EQ(got[0].second, "start|begin|commit|begin|rollback|disconnect");
}

// The tables name a host and port: the session reaches that host's
// listener daemon, whose launcher logs bob on (PAM) and starts the server
// program on the connection; one connection for both tables.
TEST_F(KeyedServer, TablesOfANamedServerReachTheProgramItsDaemonStarts) {
  int port = 0;
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port), 0);
  tables("127.0.0.1:" + std::to_string(port));
  menu(kReadWrite);
  testkit::RunResult r = run({"-x", "bob", "-y", "secret"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), kReadWriteOut) << r.err;
  auto got = servers(settled_journal());
  ASSERT_EQ(got.size(), 1u) << journal();
  EXPECT_EQ(got[0].second, "start|begin|commit|begin|rollback|disconnect");

  // A wrong password: the daemon's launcher refuses the logon, and the
  // File statement fails with the refusal, named by the user; no server
  // is started.
  std::ofstream(store_ + "/journal", std::ios::trunc).flush();
  r = run({"-x", "bob", "-y", "mauvais"});
  EXPECT_NE(r.err.find("bob : "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": File \"ART\" [ART]"), std::string::npos) << r.err;
  EXPECT_EQ(journal(), "");
}

// One table on each server: the transaction's commands and the session's
// end reach both connections.
TEST_F(KeyedServer, BroadcastsReachEveryConnection) {
  int port = 0;
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port), 0);
  std::ofstream(inst_.root() + "/APP/FIL/ART.fde", std::ios::binary) << table_fde("ART", "");
  std::ofstream(inst_.root() + "/APP/FIL/CLI.fde", std::ios::binary)
      << table_fde("CLI", "127.0.0.1:" + std::to_string(port));
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Both
Trbegin "ART" [ART], "CLI" [CLI]
[ART]ARTCOD = 1
Write [ART]
[CLI]CLICOD = 1
Write [CLI]
Commit
Trbegin "ART" [ART], "CLI" [CLI]
Rollback
End
)");
  testkit::RunResult r = run({"-x", "bob", "-y", "secret"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto got = servers(settled_journal());
  ASSERT_EQ(got.size(), 2u) << journal();
  for (const auto& [pid, commands] : got)
    EXPECT_EQ(commands, "start|begin|commit|begin|rollback|disconnect") << pid;
}

// How the session reaches its server: the launcher on pipes, whose data
// servers run on rings of shared memory (the pipes only watch each side),
// or on the pipes themselves (TMRPIPES=1), or the daemon's socket.
enum class Way { kRings, kPipes, kDaemon };

const char* way_name(Way w) {
  switch (w) {
    case Way::kRings: return "Rings";
    case Way::kPipes: return "Pipes";
    case Way::kDaemon: return "Daemon";
  }
  return "?";
}

// Whether process `pid` maps a ring channel's object.
bool maps_rings(int pid) {
  return testkit::slurp("/proc/" + std::to_string(pid) + "/maps").find("memfd:tmrchan") != std::string::npos;
}

// Whether process `pid` has ended (gone, or a zombie nobody reaped yet).
bool ended(int pid) {
  std::string stat = testkit::slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return stat.empty() || (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

const char* kKilledProgram = R"(#<TmrTL> @(#) 1.0.0.0 Killed
tmrifs = ";"
Char w(10)
Openo "OUT", 0
Onerrgo TRAP
File "ART" [ART]
[ART]ARTCOD = 1
[ART]ARTNOM = "un"
Write [ART]
Wrseq "write", fstat
d = getenv$("SYNC")
System w = "touch '" + d + "/ready'; while [ ! -e '" + d + "/go' ] && [ -d '" + d + "' ]; do sleep 0.02; done"
Read [ART] First
Wrseq "after read"
Write [ART]
Wrseq "after write"
Openo ""
End
TRAP
Wrseq "trap", errn
Resume
)";

class KilledEnd : public KeyedServer, public ::testing::WithParamInterface<Way> {
 protected:
  // Starts the session on kKilledProgram and waits for its meeting point,
  // where its server (whose pid is given back) waits for the next request.
  int start_session(SysChild* c) {
    Way way = GetParam();
    int port = 0;
    if (way == Way::kDaemon && inst_.start_listener("tmrd", {}, &port) < 0) return -1;
    tables(way == Way::kDaemon ? "127.0.0.1:" + std::to_string(port) : "");
    menu(kKilledProgram);
    std::vector<std::string> words = {TMR_TAMROL, "-a", "-b", "APP"};
    if (way == Way::kDaemon) words.insert(words.begin() + 1, {"-x", "bob", "-y", "secret"});
    std::vector<std::string> env = runtime_env();
    env.push_back(way == Way::kPipes ? "TMRPIPES=1" : "TMRPIPES");
    if (testkit::spawn(words, env, 1, c) != 0) return -1;
    if (!reached(c)) return -1;
    auto got = servers(journal());
    if (got.size() != 1u) {
      ADD_FAILURE() << journal();
      return -1;
    }
    int pid = got[0].first;
    if (way != Way::kDaemon) {
      EXPECT_EQ(maps_rings(pid), way == Way::kRings) << pid;
    }
    return pid;
  }
};

// The server killed (kill -9) while the session runs: its next requests
// fail with error 24 (the connection's end), which the program traps; the
// session neither hangs nor ends.
TEST_P(KilledEnd, TheServerKilledFailsTheNextStatementsWithAnError) {
  SysChild c;
  int server = start_session(&c);
  if (server < 0) {
    testkit::finish(&c, 1000);
    return;
  }
  ASSERT_EQ(sys_kill(server, 9), 0);
  std::ofstream(sync_ + "/go").flush();
  testkit::RunResult r = testkit::finish(&c, kWaitMs);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "write;0\ntrap;24\nafter read\ntrap;24\nafter write\n") << r.err;
}

// The session killed (kill -9) while its server waits for a request: the
// server sees its client's end and ends within a second, as it does when
// its pipes close.
TEST_P(KilledEnd, TheSessionKilledEndsItsServerWithinASecond) {
  SysChild c;
  int server = start_session(&c);
  if (server < 0) {
    testkit::finish(&c, 1000);
    return;
  }
  ASSERT_EQ(sys_kill(c.pid, 9), 0);
  int64_t t0 = sys_mono_ms();
  testkit::finish(&c, kWaitMs);
  while (!ended(server) && sys_mono_ms() - t0 < kWaitMs) sys_sleep_ms(5);
  EXPECT_TRUE(ended(server));
  EXPECT_LT(sys_mono_ms() - t0, 1000);
  std::ofstream(sync_ + "/go").flush();  // the System's loop of the dead session
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledEnd, ::testing::Values(Way::kRings, Way::kPipes, Way::kDaemon),
                         [](const ::testing::TestParamInfo<Way>& p) { return way_name(p.param); });

}  // namespace
}  // namespace tmr
