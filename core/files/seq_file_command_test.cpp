/*
 * Runs real command lines through sys_cmd. A normal end gives the shell's exit code. A shell
 * killed by a signal gives -E_SYSTEM named by the command. A forced fork failure gives the mapped
 * errno error.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/sys/sys.h"

namespace tmr {
namespace {

TEST(SysCmdTest, ReturnsTheExitCodeOrAnErrorForAnAbnormalEnd) {
  struct Case {
    const char* command;
    int result;
  };
  const Case cases[] = {
      {"true", 0},
      {"false", 1},
      {"exit 42", 42},
      {"echo a | grep -q b", 1},      // the shell interprets the line
      {"kill -9 $$", -E_SYSTEM},      // the shell killed: abnormal end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    raz_err();
    EXPECT_EQ(sys_cmd(c.command), c.result);
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), c.command);
    }
  }
}

TEST(SysCmdTest, AShellThatCannotStartIsTheMappedSystemError) {
  raz_err();
  // Injects a single EAGAIN failure into the next fork, so the second call below runs normally.
  sys_fault_set(SysCall::kFork, 0, EAGAIN);
  EXPECT_EQ(sys_cmd("true"), -errno_to_error(EAGAIN));
  EXPECT_STREQ(err_name(), "true");
  EXPECT_EQ(sys_cmd("true"), 0);  // the fault is used up
}

}  // namespace
}  // namespace tmr
