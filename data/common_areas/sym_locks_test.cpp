// sym_locks_test.cpp - symbol locks: taken once, refused while another live
// session holds them, taken over from a dead owner (a real process killed),
// kept until the transaction ends, and the Lock statement's passes.
#include <string>

#include "core/sys/sys.h"
#include "data/common_areas/com_testkit.h"
#include "data/common_areas/sym_locks_internal.h"
#include "data/transactions/transactions.h"
#include "lang/eval/eval.h"
#include "lang/testing/unit_assembler.h"

namespace tmr {
namespace {

class Locks : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    std::snprintf(tlk_, sizeof tlk_, "LOCKS");
    ini_nodes();
    fsr_set_unlock(lck_rel);
  }
  void TearDown() override {
    fsr_set_unlock(nullptr);
    ComTest::TearDown();
  }
  // A row held by session `pid`.
  void held(const char* symbol, int32_t pid, int flag = 0) {
    TypedValue day{};
    day.type = VT_DATE;
    day.date = 1;
    put_row("LOCKS", {text(symbol), num(0), num(pid), num(flag), day, num(0)});
  }
  // Another live session of this folder: a second record of the sessions
  // file claimed through its own open file.
  int32_t other_session() {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", kFolderUsersName, "", "APP", "", nullptr), 0);
    EXPECT_EQ(iniusr(ref, nullptr, kFolderUsersModulus, 3), 3) << err_name();
    int32_t n = addusr(3);
    EXPECT_GT(n, 0) << err_name();
    return n;
  }
  // Runs Lock (or Unlock) of the symbols with a wait count.
  int stmt(int opcode, std::initializer_list<const char*> symbols, int wait = -1) {
    UnitAssembler a;
    std::vector<int> items;
    for (const char* s : symbols) items.push_back(a.text(s));
    int op2 = wait >= 0 ? a.integer(wait) : 0;
    a.ins(opcode, 0, a.link(items), op2);
    CodeUnit* u = a.finish();
    int r = opcode == ST_LOCK ? lock_i(u, 1) : unlock_i(u, 1);
    return r;
  }
};

TEST_F(Locks, TakenOnceAndGivenBack) {
  EXPECT_EQ(ad_lck("S", 0, 0, ""), 0) << err_name();
  EXPECT_EQ(rows("LOCKS"), 1);
  EXPECT_EQ(ad_lck("S", 0, 0, ""), 0);  // already ours: no second row
  EXPECT_EQ(rows("LOCKS"), 1);
  EXPECT_EQ(ad_unlk("S", 0, 0, ""), 0);
  EXPECT_EQ(rows("LOCKS"), 0);
  EXPECT_EQ(ad_unlk("S", 0, 0, ""), 2);
}

TEST_F(Locks, OwnersAliveAndDead) {
  int32_t other = other_session();
  struct Case {
    const char* what;
    const char* symbol;
    int32_t owner;
    int lock, left;
  } cases[] = {
      {"a dead owner's lock is taken over", "D", other + 1, 0, 0},
      {"a live session's lock is refused and kept", "T", other, 1, 1},
  };
  for (const Case& c : cases) {
    held(c.symbol, c.owner);
    EXPECT_EQ(ad_lck(c.symbol, 0, 0, ""), c.lock) << c.what;
    if (c.lock == 0) {
      EXPECT_EQ(ad_unlk(c.symbol, 0, 0, ""), 0) << c.what;
    }
    EXPECT_EQ(rows("LOCKS"), c.left) << c.what;
  }
  // Unlock of a live session's lock leaves it; of a dead one's removes it.
  EXPECT_EQ(ad_unlk("T", 0, 0, ""), 0);
  EXPECT_EQ(rows("LOCKS"), 1);
  clousr(3);
  EXPECT_EQ(ad_unlk("T", 0, 0, ""), 2);
  EXPECT_EQ(rows("LOCKS"), 0);
}

int g_pipe[2] = {-1, -1};

// A session of another process: claims a record of the sessions file,
// tells its number and waits to be killed.
int holder(void* file) {
  FileRef ref;
  if (fn_build(ref, "", kFolderUsersName, "", "APP", "", nullptr) < 0) return 2;
  (void)file;
  if (iniusr(ref, nullptr, kFolderUsersModulus, 4) != 4) return 3;
  int32_t n = addusr(4);
  if (n <= 0) return 4;
  sys_fd_write(g_pipe[1], &n, sizeof n);
  for (;;) sys_sleep_ms(1000);
}

TEST_F(Locks, TheLockOfAKilledProcessIsTakenOver) {
  ASSERT_EQ(sys_pipe(g_pipe), 0);
  int pid = sys_fork_call(holder, nullptr);
  ASSERT_GT(pid, 0);
  int32_t n = 0;
  ASSERT_EQ(sys_read_wait(g_pipe[0], &n, sizeof n, 5000), static_cast<int>(sizeof n));
  held("K", n);
  EXPECT_EQ(ad_lck("K", 0, 0, ""), 1);
  sys_kill(pid, 9);
  int status = 0;
  sys_wait(pid, 5000, &status);
  EXPECT_EQ(ad_lck("K", 0, 0, ""), 0) << err_name();
  EXPECT_EQ(rows("LOCKS"), 1);
  sys_close(g_pipe[0]);
  sys_close(g_pipe[1]);
}

TEST_F(Locks, ASessionWithoutRecordTakesNoLock) {
  subusr(2);
  EXPECT_LT(ad_lck("S", 0, 0, ""), 0);
  EXPECT_EQ(rows("LOCKS"), 0);
}

TEST_F(Locks, NoTableNoLocking) {
  tlk_[0] = '\0';
  EXPECT_EQ(ad_lck("S", 0, 0, ""), 0);
  EXPECT_EQ(ad_unlk("S", 0, 0, ""), 0);
  EXPECT_EQ(rows("LOCKS"), 0);
}

TEST_F(Locks, TransactionLocksEndWithTheTransaction) {
  ASSERT_EQ(fsrtrb(), 0);
  EXPECT_EQ(ad_lck("X", 0, 1, ""), 0);
  EXPECT_EQ(ad_lck("Y", 0, 0, ""), 0);
  EXPECT_EQ(ad_unlk("X", 0, 1, ""), 0);  // kept until the end
  EXPECT_EQ(rows("LOCKS"), 2);
  ASSERT_EQ(fsrcom(), 0);
  EXPECT_EQ(rows("LOCKS"), 1);  // X gone with the commit, Y stays
  EXPECT_EQ(ad_unlk("Y", 0, 0, ""), 0);
}

TEST_F(Locks, UnlockInsideATransactionWaitsForItsEnd) {
  for (int commit : {1, 0}) {
    ASSERT_EQ(trs_beg(), 0) << err_name();
    EXPECT_EQ(stmt(ST_LOCK, {"X"}), 0) << err_name();
    EXPECT_EQ(stmt(ST_UNLOCK, {"X"}), 0) << err_name();
    EXPECT_EQ(rows("LOCKS"), 1) << commit;
    ASSERT_EQ(commit != 0 ? trs_com(1) : trs_rol(1), 0) << err_name();
    EXPECT_EQ(rows("LOCKS"), 0) << commit;
  }
  trs_test_reset();
}

TEST_F(Locks, ARefusedLockReleasesOnlyWhatItTook) {
  int32_t other = other_session();
  held("B", other);
  ASSERT_EQ(ad_lck("A", 0, 0, ""), 0);  // held before the statement
  sv_fstat = 9;
  EXPECT_EQ(stmt(ST_LOCK, {"A", "C", "B"}), 0) << err_name();
  EXPECT_EQ(sv_fstat, 1);
  EXPECT_EQ(rows("LOCKS"), 2);  // A and B: C was given back
  EXPECT_EQ(ad_unlk("C", 0, 0, ""), 2);
  EXPECT_EQ(ad_unlk("A", 0, 0, ""), 0);
  EXPECT_EQ(stmt(ST_LOCK, {"A", "C"}), 0);
  EXPECT_EQ(sv_fstat, 0);
  EXPECT_EQ(stmt(ST_UNLOCK, {"A", "C"}), 0);
  EXPECT_EQ(rows("LOCKS"), 1);
}

TEST_F(Locks, LockWaitsOneSecondPerCount) {
  int32_t other = other_session();
  held("W", other);
  int64_t t0 = sys_mono_ms();
  EXPECT_EQ(stmt(ST_LOCK, {"W"}, 1), 0);
  int64_t took = sys_mono_ms() - t0;
  EXPECT_EQ(sv_fstat, 1);
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 3000);
}

}  // namespace
}  // namespace tmr
