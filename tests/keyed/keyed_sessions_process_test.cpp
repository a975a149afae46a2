// keyed_sessions_process_test.cpp - symbol locks and common areas between
// real sessions:
// several tamrol_keyed processes (the runtime with a keyed table server
// whose rows are files shared by every process) run one compiled program
// against one lock table and one sessions file.
//
// The program takes its role from the environment variable ROLE and meets
// the test at named points: it creates SYNC/<point>.ready and waits until
// SYNC/<point>.go exists (through the shell of a System statement), so the
// test looks at the lock table while the session stands still, and never
// sleeps longer than a poll. The shell also stops when SYNC is gone: a
// session killed at a meeting point leaves its shell behind, which must not
// poll for ever once the test has removed its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "tests/support/app_testkit.h"
#include "tests/support/keyed_fdes.h"
#include "tests/support/meeting_sessions.h"
#include "tests/support/shared_sessions.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // the longest any step may take

// The roles of this test besides the shared ones: "wait" holds B1, is
// refused SYM after lockwait 3, is refused B1 and SYM together, then meets
// "refused"; "trans" unlocks inside a transaction committed, then inside
// one rolled back; "seed" writes the rows of common area A.
const char* kRoles = R"(When "wait"
  Lock "B1"
  Wrseq "b1", fstat
  Lock "SYM" With lockwait = 3
  Wrseq "waited", fstat
  Lock "B1", "SYM"
  Wrseq "both", fstat
  p = "refused"
  Gosub MEET
When "trans"
  Trbegin "LOCKS" [TL]
  Lock "T"
  Unlock "T"
  p = "unlocked"
  Gosub MEET
  Commit
  p = "committed"
  Gosub MEET
  Trbegin "LOCKS" [TL]
  Lock "U"
  Unlock "U"
  p = "unlocked2"
  Gosub MEET
  Rollback
  p = "rolled"
  Gosub MEET
When "seed"
  File "COMMON" [CO]
  [CO]COMNOM = "A"
  [CO]COMTYP = 302
  [CO]COMFLD = "0"
  For i = 0 To 2
    [CO]COMIND = i
    Write [CO]
  Next
)";

class KeyedSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    inst_ = root_ + "/inst";
    store_ = root_ + "/store";
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {"FIL"}, {"TMRKEYED=" + store_});
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    fs::create_directories(store_);
    // The lock table and the common-area table, served by the keyed
    // server (kind 2).
    std::ofstream(inst_ + "/APP/FIL/LOCKS.fde", std::ios::binary) << keyed::locks_fde();
    std::ofstream(inst_ + "/APP/FIL/COMMON.fde", std::ios::binary) << keyed::common_fde();
    compile("MENU", testkit::sessions_program("Locks", kRoles));
  }

  void compile(const char* name, const std::string& source) {
    testkit::RunResult r = testkit::app_compile(TMR_PRCOMP, env_, inst_, name, source);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Starts a session of role `role`.
  void start(const std::string& role) {
    EXPECT_EQ(sessions_.start(role, {TMR_TAMROL_KEYED, "-a", "-b", "APP"}, env_), 0);
  }
  // Waits until a session stands at `point`; false when it ended first or
  // the time ran out.
  bool reached(const std::string& role, const std::string& point) {
    std::string why = sessions_.reached(role, point);
    if (!why.empty()) ADD_FAILURE() << why << output(role);
    return why.empty();
  }
  void go(const std::string& point) { sessions_.go(point); }
  // Waits for the end of a session; its exit status.
  int finish(const std::string& role) { return sessions_.finish(role); }
  void kill9(const std::string& role) { ASSERT_EQ(sessions_.kill9(role), 0) << role; }

  std::string output(const std::string& role) const {
    std::ifstream in(inst_ + "/APP/O" + role, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The rows of the lock table holding symbol `sym` (its 20-character
  // field: the symbol, then padding).
  int rows(const std::string& sym) const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(store_ + "/LOCKS", ec)) {
      if (e.path().extension() != ".row") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string img(std::istreambuf_iterator<char>(in), {});
      if (img.size() < 20 || img.compare(0, sym.size(), sym) != 0) continue;
      char after = sym.size() < 20 ? img[sym.size()] : ' ';
      if (after == ' ' || after == '\0') ++n;
    }
    return n;
  }

  testkit::TempDir tmp_{"tmrkeyed"};
  std::string root_ = tmp_.path(), inst_, store_;
  std::vector<std::string> env_;
  testkit::MeetingSessions sessions_{root_ + "/sync", kWaitMs};
};

TEST_F(KeyedSessions, LocksBetweenSessionsWaitRefuseAndOutliveAKilledOwner) {
  start("hold");
  ASSERT_TRUE(reached("hold", "held"));
  // The symbol locked twice by its owner: one row.
  EXPECT_EQ(rows("SYM"), 1);
  EXPECT_EQ(rows("A"), 1);

  // Another session: lockwait 3 tries four times over about 3 seconds,
  // then reports the symbol held; a refused Lock B1, SYM keeps B1, held
  // from before.
  int64_t t0 = sys_mono_ms();
  start("wait");
  ASSERT_TRUE(reached("wait", "refused"));
  int64_t waited = sys_mono_ms() - t0;
  EXPECT_GE(waited, 2900);
  EXPECT_LT(waited, 15000);
  EXPECT_EQ(rows("B1"), 1);
  EXPECT_EQ(rows("SYM"), 1);
  go("refused");
  EXPECT_EQ(finish("wait"), 0);
  EXPECT_EQ(output("wait"), "b1;0\nwaited;1\nboth;1\n");

  // The owner killed: its record of the sessions file is no longer held,
  // so its lock is taken over.
  kill9("hold");
  start("take");
  EXPECT_EQ(finish("take"), 0);
  EXPECT_EQ(output("take"), "taken;0\n");
}

TEST_F(KeyedSessions, UnlockInsideATransactionWaitsForItsEnd) {
  start("trans");
  ASSERT_TRUE(reached("trans", "unlocked"));
  EXPECT_EQ(rows("T"), 1);
  go("unlocked");
  ASSERT_TRUE(reached("trans", "committed"));
  EXPECT_EQ(rows("T"), 0);
  go("committed");
  ASSERT_TRUE(reached("trans", "unlocked2"));
  EXPECT_EQ(rows("U"), 1);
  go("unlocked2");
  ASSERT_TRUE(reached("trans", "rolled"));
  EXPECT_EQ(rows("U"), 0);
  go("rolled");
  EXPECT_EQ(finish("trans"), 0);
}

TEST_F(KeyedSessions, CommonAreasAreSharedBetweenSessions) {
  // Every session names the common-area table from its start-up file;
  // the class C of a session holds the names present when it started.
  std::ofstream(inst_ + "/APP/APL.ini") << "tmrtct = \"COMMON\"\n";
  start("seed");
  EXPECT_EQ(finish("seed"), 0);
  start("set");
  EXPECT_EQ(finish("set"), 0);
  EXPECT_EQ(output("set"), "set;0\n");
  start("get");
  EXPECT_EQ(finish("get"), 0);
  EXPECT_EQ(output("get"), "get;12;0\n");
}

}  // namespace
}  // namespace tmr
