// user_start_test.cpp - the gated start: nothing runs before the gate
// opens, an aborted gate runs nothing, and the user really changes.
#include "core/sys/logon/user_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/err/err.h"
#include "core/sys/proc/spawn.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testkit::TempDir;

TEST(UserStart, TheProgramRunsOnlyOnceTheGateOpens) {
  TempDir dir;
  std::string mark = dir.file("ran");
  std::string script = "echo ran > " + mark;
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
  SysGated g;
  ASSERT_EQ(sys_start_gated("/bin/sh", argv, nullptr, nullptr, nullptr, 0, &g), 0);
  ::usleep(100 * 1000);
  // The 100 ms pause would let an ungated child run its script, so an absent mark shows that the
  // gate holds it.
  EXPECT_FALSE(std::filesystem::exists(mark));
  int pid = g.pid;
  ASSERT_EQ(sys_gate_open(&g), 0);
  int st = -1;
  // sys_wait is expected to return 1, meaning the child ended within 5000 ms, with exit status 0.
  ASSERT_EQ(sys_wait(pid, 5000, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(UserStart, AnAbortedGateRunsNothingAndLeavesNoChild) {
  TempDir dir;
  std::string mark = dir.file("ran");
  std::string script = "echo ran > " + mark;
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
  SysGated g;
  ASSERT_EQ(sys_start_gated("/bin/sh", argv, nullptr, nullptr, nullptr, 0, &g), 0);
  // The abort kills and reaps the held child, so neither the mark nor any child may remain.
  sys_gate_abort(&g);
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_FALSE(testkit::has_child());
}

TEST(UserStart, AStarterThatGoesBeforeOpeningTheGateLeavesAChildThatEnds) {
  TempDir dir;
  std::string mark = dir.file("ran");
  std::string script = "echo ran > " + mark;
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
  SysGated g;
  ASSERT_EQ(sys_start_gated("/bin/sh", argv, nullptr, nullptr, nullptr, 0, &g), 0);
  // What the end of the starter does to the gate: its end closes.
  ::close(g.gate_fd);
  ::close(g.report_fd);
  // Closing the parent's gate end gives the child end of file, so it exits with 127 without
  // running the script.
  int st = -1;
  ASSERT_EQ(sys_wait(g.pid, 5000, &st), 1);
  EXPECT_EQ(st, 127);
  EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST(UserStart, AProgramThatIsNotExecutableIsRefusedBeforeAnyStart) {
  TempDir dir;
  char* argv[] = {const_cast<char*>("x"), nullptr};
  SysGated g;
  raz_err();
  // The stat check fails on the missing file; the test expects that failure as -E_NOTFOUND and out
  // reset to pid -1.
  EXPECT_EQ(sys_start_gated(dir.file("missing").c_str(), argv, nullptr, nullptr, nullptr, 0, &g), -E_NOTFOUND);
  EXPECT_EQ(g.pid, -1);
  EXPECT_FALSE(testkit::has_child());
}

TEST(UserStart, AsRootTheChildRunsAsTheUserWithTheKeptDescriptor) {
  // Changing to another user needs root, so the test is skipped otherwise.
  if (sys_euid() != 0) GTEST_SKIP() << "needs root";
  SysUser u;
  ASSERT_EQ(sys_user_lookup("nobody", &u), 0);
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  // p[1] is close-on-exec here but is passed in keep, so the shell can write to it by number.
  std::string script = "id -u >&" + std::to_string(p[1]) + "; id -G >&" + std::to_string(p[1]);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
  SysGated g;
  ASSERT_EQ(sys_start_gated("/bin/sh", argv, nullptr, &u, &p[1], 1, &g), 0);
  int pid = g.pid;
  ASSERT_EQ(sys_gate_open(&g), 0);
  ::close(p[1]);
  std::string out;
  char buf[128];
  int n;
  while ((n = sys_read_wait(p[0], buf, sizeof buf, 5000)) > 0) out.append(buf, n);
  ::close(p[0]);
  int st = -1;
  ASSERT_EQ(sys_wait(pid, 5000, &st), 1);
  // Expects the uid, then `id -G` listing only the primary gid; this holds when "nobody" has no
  // supplementary groups.
  EXPECT_EQ(out, std::to_string(u.uid) + "\n" + std::to_string(u.gid) + "\n");
  raz_err();
  // An unknown user gives -E_NOTFOUND.
  EXPECT_EQ(sys_user_lookup("no-such-user-tmr", &u), -E_NOTFOUND);
}

}  // namespace
}  // namespace tmr
