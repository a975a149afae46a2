// spawn_test.cpp - child processes on pipes, and the process's own
// facilities.
#include "core/sys/proc/spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/fd_io.h"
#include "core/sys/proc/self_process.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Everything the child writes until end of file (bounded by the time).
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    // Each read waits up to 5 seconds; 0 at end of file, a timeout or any error ends the loop.
    int n = sys_read_wait(fd, buf, sizeof buf, 5000);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(Spawn, ChildReadsInputAndWritesOutput) {
  char* argv[] = {const_cast<char*>("cat"), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn("/bin/cat", argv, nullptr, &c), 0);
  ASSERT_EQ(sys_fd_write(c.in_fd, "abc\n", 4), 0);
  char buf[4] = {};
  ASSERT_EQ(sys_fd_read(c.out_fd, buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "abc\n");
  // Closing the child's input gives cat end of file, so it exits; without this the wait below
  // would time out.
  sys_child_close(&c);
  int status = -99;
  EXPECT_EQ(sys_wait(c.pid, 5000, &status), 1);
  EXPECT_EQ(status, 0);
  // sys_wait reaped the child, so no child of the test process remains.
  EXPECT_FALSE(testkit::has_child());
}

TEST(Spawn, EnvironmentChangesReachTheChild) {
  ::setenv("TMR_SPAWN_GONE", "x", 1);
  ::setenv("TMR_SPAWN_KEPT", "k", 1);
  // One variable is set and one removed; TMR_SPAWN_KEPT is left alone to show that the rest of the
  // caller's environment still reaches the child.
  const char* env[] = {"TMR_SPAWN_SET=1", "TMR_SPAWN_GONE", nullptr};
  char* argv[] = {const_cast<char*>("env"), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn("/usr/bin/env", argv, env, &c), 0);
  std::string out = read_all(c.out_fd);
  sys_child_close(&c);
  int status = -99;
  EXPECT_EQ(sys_wait(c.pid, 5000, &status), 1);
  EXPECT_NE(out.find("TMR_SPAWN_SET=1\n"), std::string::npos);
  EXPECT_NE(out.find("TMR_SPAWN_KEPT=k\n"), std::string::npos);
  EXPECT_EQ(out.find("TMR_SPAWN_GONE"), std::string::npos);
  ::unsetenv("TMR_SPAWN_GONE");
  ::unsetenv("TMR_SPAWN_KEPT");
}

TEST(Spawn, StandardErrorCapturedWhenAsked) {
  char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("/nonexistent-dir-x"), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn_io("/bin/ls", argv, nullptr, 1, &c), 0);
  ASSERT_GE(c.err_fd, 0);
  // Standard error is read to its end before standard output.
  std::string err = read_all(c.err_fd);
  std::string out = read_all(c.out_fd);
  sys_child_close(&c);
  int status = 0;
  EXPECT_EQ(sys_wait(c.pid, 5000, &status), 1);
  // ls ends with a nonzero code when the directory does not exist.
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("nonexistent-dir-x"), std::string::npos);
  EXPECT_EQ(out, "");
}

TEST(Spawn, MissingProgramFailsAndLeavesNothing) {
  // The descriptor count taken before is compared after the failed spawn, to show that every pipe
  // end was closed.
  int fds = testkit::open_fd_count();
  char* argv[] = {const_cast<char*>("none"), nullptr};
  SysChild c;
  EXPECT_LT(sys_spawn("/nonexistent/program", argv, nullptr, &c), 0);
  // The child's exec error comes back through the report pipe and is the recorded system code.
  EXPECT_EQ(err_syscode(), ENOENT);
  EXPECT_EQ(c.pid, -1);
  EXPECT_EQ(testkit::open_fd_count(), fds);
  EXPECT_FALSE(testkit::has_child());
}

TEST(Spawn, SignalEndsChildAndWaitReportsIt) {
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("10"), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn("/bin/sleep", argv, nullptr, &c), 0);
  char b;
  // sleep writes nothing, so the 20 ms wait ends with the timeout error.
  EXPECT_EQ(sys_read_wait(c.out_fd, &b, 1, 20), -E_CHANNEL);  // nothing comes
  int status = 0;
  EXPECT_EQ(sys_wait(c.pid, 10, &status), 0);  // still running
  ASSERT_EQ(sys_kill(c.pid, 15), 0);
  EXPECT_EQ(sys_wait(c.pid, 5000, &status), 1);
  // A child ended by signal 15 reports minus the signal number.
  EXPECT_EQ(status, -15);
  sys_child_close(&c);
}

TEST(SelfProcess, UserNameEnvironmentAndExec) {
  char name[256];
  EXPECT_GT(sys_user_name(name, sizeof name), 0);
  char small[3];
  // Three bytes hold at most two characters and the terminator.
  EXPECT_GE(sys_user_name(small, sizeof small), 0);
  EXPECT_LE(std::strlen(small), 2u);
  // A short buffer takes the name's beginning, and the count says how much.
  EXPECT_EQ(sys_user_name(small, sizeof small), static_cast<int>(std::strlen(small)));
  EXPECT_EQ(std::string(small), std::string(name).substr(0, 2));

  EXPECT_EQ(sys_setenv("TMR_SELF_VAR", "v1"), 0);
  EXPECT_STREQ(std::getenv("TMR_SELF_VAR"), "v1");
  EXPECT_EQ(sys_setenv("TMR_SELF_VAR", nullptr), 0);
  EXPECT_EQ(std::getenv("TMR_SELF_VAR"), nullptr);
  // A name holding '=' or an empty name is refused.
  EXPECT_EQ(sys_setenv("A=B", "x"), -E_INVALID);
  EXPECT_EQ(sys_setenv("", "x"), -E_INVALID);

  EXPECT_EQ(sys_std_open(), 0);  // both are open in a test

  char* argv[] = {const_cast<char*>("none"), nullptr};
  raz_err();
  EXPECT_LT(sys_exec("/nonexistent/program", argv), 0);
  EXPECT_EQ(err_syscode(), ENOENT);
  // The failed exec is recorded under the program's path.
  EXPECT_STREQ(err_name(), "/nonexistent/program");
}

}  // namespace
}  // namespace tmr
