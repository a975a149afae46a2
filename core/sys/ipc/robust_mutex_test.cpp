// robust_mutex_test.cpp - named mutexes between real processes.
#include "core/sys/ipc/robust_mutex.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/err/err.h"
#include "core/sys/proc/self_process.h"
#include "core/sys/ipc/shared_memory.h"

namespace tmr {
namespace {

class RobustMutexTest : public ::testing::Test {
 protected:
  // Each test process takes a name space built from its pid, so "M" never meets another run's
  // object; TearDown unlinks it and clears the setting.
  void SetUp() override {
    ns_ = "tmrm" + std::to_string(::getpid()) + "_";
    sys_setenv("TMRSHMNS", ns_.c_str());
  }
  void TearDown() override {
    sys_shm_unlink("M");
    sys_setenv("TMRSHMNS", nullptr);
  }
  // A child that takes the mutex, tells the parent, then waits for the
  // parent's word (or dies holding it when `die`).
  int child_holding(bool die, int* go_fd) {
    // ready tells the parent that the child holds the mutex; go is the parent's word that lets the
    // child release it.
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
    int pid = ::fork();
    if (pid == 0) {
      SysMutex m;
      // Exit codes 3 to 5 tell which step of the child failed; the child creates "M", so the
      // parent can open it without create.
      if (sys_mutex_open("M", 1, &m) != 0 || sys_mutex_wait(&m, 1000) != 1) ::_exit(3);
      char c = 1;
      if (::write(ready[1], &c, 1) != 1) ::_exit(4);
      // Exiting while holding leaves the robust mutex owner-dead for the next waiter.
      if (die) ::_exit(0);
      if (::read(go[0], &c, 1) < 0) ::_exit(5);
      sys_mutex_release(&m);
      ::_exit(0);
    }
    // Blocks until the child holds the mutex, so the parent's waits start against a held mutex;
    // the parent keeps only go's write end.
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(go[0]);
    *go_fd = go[1];
    return pid;
  }
  std::string ns_;
};

TEST_F(RobustMutexTest, AWaitTimesOutWhileAnotherProcessHoldsIt) {
  int go = -1;
  int pid = child_holding(false, &go);
  SysMutex m;
  ASSERT_EQ(sys_mutex_open("M", 0, &m), 0);
  // The 50 ms wait must answer 0 because the child still holds the mutex.
  EXPECT_EQ(sys_mutex_wait(&m, 50), 0);  // not held: must not be released
  char c = 1;
  // The byte lets the child release and exit; after waitpid the mutex is free.
  ASSERT_EQ(::write(go, &c, 1), 1);
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_EQ(sys_mutex_wait(&m, 1000), 1);
  sys_mutex_release(&m);
  sys_mutex_close(&m);
  ::close(go);
}

TEST_F(RobustMutexTest, AHolderThatDiesLeavesItToTheNextWaiter) {
  int go = -1;
  int pid = child_holding(true, &go);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  SysMutex m;
  ASSERT_EQ(sys_mutex_open("M", 0, &m), 0);
  EXPECT_EQ(sys_mutex_wait(&m, 1000), 1);
  sys_mutex_release(&m);
  // Without pthread_mutex_consistent in the first wait, the unlock would leave the mutex
  // unrecoverable and this wait would fail.
  EXPECT_EQ(sys_mutex_wait(&m, 1000), 1);  // consistent again
  sys_mutex_release(&m);
  sys_mutex_close(&m);
  ::close(go);
}

TEST_F(RobustMutexTest, AMissingMutexIsNotCreatedWhenOnlyOpened) {
  SysMutex m;
  raz_err();
  // Opening without create must fail and leave m closed (fd -1).
  EXPECT_EQ(sys_mutex_open("M", 0, &m), -E_NOTFOUND);
  EXPECT_EQ(m.fd, -1);
}

}  // namespace
}  // namespace tmr
