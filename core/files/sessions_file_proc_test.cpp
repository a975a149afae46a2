// sessions_file_proc_test.cpp - the sessions file shared by real processes:
// claims by concurrent processes, liveness, the release of a killed
// holder's record by the system, and numbering across processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "core/mem/mem.h"
#include "core/files/files.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// A child process that opens the file as users file 2, claims (one record,
// or the whole range), reports its session number and then obeys one-byte
// commands: 'r' release and report the result, 'q' end.
struct Child {
  pid_t pid = -1;
  int to = -1;    // commands
  int from = -1;  // answers
};

int32_t read_answer(int fd) {
  int32_t v = INT32_MIN;
  ssize_t got = read(fd, &v, sizeof v);
  return got == sizeof v ? v : INT32_MIN;
}

class SessionsFileProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    std::ofstream(dir_ / "reserve").put('r');
    std::ofstream(dir_ / ".users").close();
    tmf_resv((dir_ / "reserve").c_str());
    ASSERT_EQ(tmf_init(8), 0);
    usrlay();
    tmrmua = 2047;
    ASSERT_GE(fn_build(ref_, "", (dir_ / ".users").c_str(), "", "", "", nullptr), 0);
  }
  void TearDown() override {
    for (Child& c : children_) end_child(c);
    endusr();
    tmf_init(0);
    tmrmua = 2047;
  }

  // Starts a child that claims once the pipe `go` (when given) is closed by
  // the parent. Nothing of the sessions file is open in the parent while it
  // forks, so the child's locks are its own.
  Child& start(bool whole_range, const int* go = nullptr) {
    int cmd[2], ans[2];
    EXPECT_EQ(pipe(cmd), 0);
    EXPECT_EQ(pipe(ans), 0);
    pid_t pid = fork();
    if (pid == 0) {
      alarm(30);  // a child the test lost ends by itself
      close(cmd[1]);
      close(ans[0]);
      char c;
      if (go != nullptr) {
        close(go[1]);
        (void)!read(go[0], &c, 1);
      }
      int32_t v = iniusr(ref_, nullptr, 2048, 2);
      if (v > 0) v = whole_range ? monusr(2) : addusr(2);
      (void)!write(ans[1], &v, sizeof v);
      while (read(cmd[0], &c, 1) == 1 && c != 'q') {
        if (c == 'r') {
          v = subusr(2);
          (void)!write(ans[1], &v, sizeof v);
        }
      }
      _exit(0);
    }
    close(cmd[0]);
    close(ans[1]);
    children_.push_back(Child{pid, cmd[1], ans[0]});
    return children_.back();
  }

  void end_child(Child& c) {
    if (c.pid <= 0) return;
    char q = 'q';
    (void)!write(c.to, &q, 1);
    close(c.to);
    close(c.from);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
  }

  void kill_child(Child& c) {
    ASSERT_EQ(kill(c.pid, SIGKILL), 0);
    waitpid(c.pid, nullptr, 0);
    close(c.to);
    close(c.from);
    c.pid = -1;
  }

  int32_t release(Child& c) {
    char r = 'r';
    EXPECT_EQ(write(c.to, &r, 1), 1);
    return read_answer(c.from);
  }

  testkit::TempDir tmp_{"tmr_users_proc_"};
  fs::path dir_ = tmp_.path();
  FileRef ref_;
  std::vector<Child> children_;
};

TEST_F(SessionsFileProcTest, ClaimLivenessAndKill) {
  children_.reserve(2);
  Child& a = start(false);
  ASSERT_EQ(read_answer(a.from), 1);
  Child& b = start(false);
  ASSERT_EQ(read_answer(b.from), 2);

  ASSERT_EQ(iniusr(ref_, nullptr, 2048, 2), 2);
  EXPECT_EQ(usrliv(2, 1), 1);
  EXPECT_EQ(usrliv(2, 2), 1);
  EXPECT_EQ(usrliv(2, 3), 0);
  EXPECT_EQ(getnbu(2), 2);

  // The system releases the lock of a killed holder: its record is free.
  kill_child(a);
  EXPECT_EQ(usrliv(2, 1), 0);
  EXPECT_EQ(getnbu(2), 1);
  EXPECT_EQ(addusr(2), 2049);
  EXPECT_EQ(usrliv(2, 1), 0);
  EXPECT_EQ(usrliv(2, 2049), 1);

  EXPECT_EQ(release(b), 0);
  EXPECT_EQ(usrliv(2, 2), 0);
  EXPECT_EQ(getnbu(2), 1);
  EXPECT_EQ(nbrusr(2), 1);
}

TEST_F(SessionsFileProcTest, ConcurrentClaimsGetDistinctRecords) {
  constexpr int kCount = 8;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  children_.reserve(kCount);
  for (int i = 0; i < kCount; ++i) start(false, go);
  close(go[0]);
  close(go[1]);  // every child claims now
  std::set<int32_t> numbers;
  for (Child& c : children_) numbers.insert(read_answer(c.from));
  std::set<int32_t> want;
  for (int i = 1; i <= kCount; ++i) want.insert(i);
  EXPECT_EQ(numbers, want);

  ASSERT_EQ(iniusr(ref_, nullptr, 2048, 2), 2);
  EXPECT_EQ(getnbu(2), kCount);
  for (Child& c : children_) kill_child(c);
  EXPECT_EQ(getnbu(2), 0);
  // Every record was used once: the next claims number on from there.
  EXPECT_EQ(addusr(2), 2049);
}

TEST_F(SessionsFileProcTest, WholeRangeHeldByAnotherProcess) {
  tmrmua = 4;
  Child& a = start(true);
  ASSERT_EQ(read_answer(a.from), 1);
  ASSERT_EQ(iniusr(ref_, nullptr, 2048, 2), 2);
  EXPECT_EQ(addusr(2), 0);
  EXPECT_EQ(monusr(2), 0);
  EXPECT_EQ(getnbu(2), 4);
  EXPECT_EQ(release(a), 0);
  EXPECT_EQ(getnbu(2), 0);
  EXPECT_EQ(monusr(2), 2049);
  EXPECT_EQ(nbrusr(2), 1);
}

}  // namespace
}  // namespace tmr
