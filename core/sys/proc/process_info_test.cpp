// process_info_test.cpp - the texts of /proc another process's state is
// read from, and the process readers on this process and a child.
#include "core/sys/proc/process_info.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tmr {
namespace {

TEST(ProcessInfo, StatLineAfterTheProgramName) {
  struct Case {
    const char* line;
    bool ok;
    const char* rest;
  };
  const Case cases[] = {
      {"42 (tamrol) S 1 42 42 0 -1", true, "S 1 42 42 0 -1"},
      // The name ends at the last ')': blanks and parentheses inside it.
      {"42 (a) b (c)) R 7 8", true, "R 7 8"},
      {"42 (x 9 9) Z 3", true, "Z 3"},
      {"42 (tamrol)", false, ""},
      {"42 (tamrol) ", false, ""},
      {"42 tamrol S 1", false, ""},
  };
  for (const Case& c : cases) {
    std::string rest;
    EXPECT_EQ(proc_stat_rest(c.line, &rest), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(rest, c.rest) << c.line;
    }
  }
}

TEST(ProcessInfo, StatFieldsByNumber) {
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
  const char* rest = "S 17 42 42 0 -1 4194560 100 0 0 0 250 75 0";
  struct Case {
    int field;
    bool ok;
    unsigned long long value;
  };
  const Case cases[] = {
      {4, true, 17}, {14, true, 250}, {15, true, 75},
      {3, false, 0},   // the state letter is no number
      {8, false, 0},   // tpgid -1: negative
      {17, false, 0},  // past the last field
  };
  for (const Case& c : cases) {
    unsigned long long v = 999;
    EXPECT_EQ(proc_stat_field(rest, c.field, &v), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.field;
    }
  }
  unsigned long long v = 0;
  EXPECT_FALSE(proc_stat_field("S 12x 3", 4, &v));  // digits then garbage
  EXPECT_FALSE(proc_stat_field("S 99999999999999999999999 3", 4, &v));
}

TEST(ProcessInfo, EffectiveUserOfTheStatusText) {
  struct Case {
    const char* status;
    long euid;
  };
  const Case cases[] = {
      {"Name:\tx\nUmask:\t0022\nUid:\t1000\t1001\t1000\t1000\nGid:\t5\t5\t5\t5\n", 1001},
      {"Uid:\t0\t0\t0\t0", 0},
      {"Name:\tUid: 5 6\nGid:\t5\n", -1},  // "Uid:" only at a line's start
      {"Uid:\t1000\n", -1},                // no second number
      {"Uid:\t-1\t-1\n", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(proc_status_euid(c.status), c.euid) << c.status;
}

int visit_collect(void* ctx, int pid, const char*, int) {
  static_cast<std::vector<int>*>(ctx)->push_back(pid);
  return 0;
}

TEST(ProcessInfo, OwnerAndChildrenOfRealProcesses) {
  int cpu = -1;
  char owner[256];
  ASSERT_EQ(sys_proc_owner(::getpid(), owner, sizeof owner, &cpu), 0);
  EXPECT_NE(std::string(owner).find('\\'), std::string::npos);
  EXPECT_GE(cpu, 0);
  EXPECT_EQ(sys_proc_alive(::getpid()), 1);

  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    ::close(hold[1]);
    (void)!::read(hold[0], &c, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(hold[0]);
  std::vector<int> kids;
  EXPECT_EQ(sys_proc_walk(visit_collect, &kids, ::getpid()), 0);
  EXPECT_NE(std::find(kids.begin(), kids.end(), child), kids.end());
  EXPECT_EQ(sys_proc_alive(child), 1);
  ::close(hold[1]);
  int status = 0;
  // Ended but not reaped: a zombie counts as ended, and has no owner.
  siginfo_t info;
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(sys_proc_alive(child), 0);
  EXPECT_EQ(sys_proc_owner(child, owner, sizeof owner, &cpu), 1);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(sys_proc_alive(child), 0);
}

}  // namespace
}  // namespace tmr
