// shell_command.cpp - running a command line through /bin/sh.
#include "core/sys/proc/shell_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core/sys/base/fault.h"
#include "core/sys/base/sys_errno.h"

// Passed to posix_spawn so the shell gets this process's current environment, including changes
// made with setenv.
extern char** environ;

namespace tmr {

int sys_shell(const char* command, int* status) {
  *status = 0;
  // A nonzero code from sys_fault_hit for kFork is reported as a failed spawn, and no shell is
  // started.
  if (int code = sys_fault_hit(SysCall::kFork)) return sys_fail(code, command);
  // argv needs non-const char pointers, so the words sit in local arrays rather than string
  // literals.
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
  pid_t pid;
  int code = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
  if (code != 0) return sys_fail(code, command);
  int ws = 0;
  pid_t got;
  // waitpid is retried on EINTR so a caught signal does not lose the shell's wait status.
  do {
    got = waitpid(pid, &ws, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return sys_fail(errno, command);
  *status = ws;
  return 0;
}

}  // namespace tmr
