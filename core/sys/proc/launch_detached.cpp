// launch_detached.cpp - a detached process with chosen descriptors
// inherited.
//
// NOTES
// - Two forks: the middle process ends at once and is reaped here, so the
//   program is adopted by the system and never left as a zombie of the
//   caller. The program reports a failed exec through a close-on-exec pipe
//   as the other starters do (exec_report.h).
// - Only async-signal-safe calls run between fork and exec.
#include "core/sys/proc/launch_detached.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/proc/child_start.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_launch_detached(const char* path, char* const argv[], const int* keep, int nkeep,
                        const char* name, const char* const env[]) {
  // The environment is built before the fork (it allocates).
  std::vector<std::string> entries;
  std::vector<char*> envp;
  if (env != nullptr) {
    entries = child_env(env);
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return sys_fail(errno, name);
  pid_t mid = ::fork();
  if (mid == 0) {
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    child_keep_open(keep, nkeep);
    child_default_signals();
    if (env != nullptr)
      ::execve(path, argv, envp.data());
    else
      ::execv(path, argv);
    exec_report_fail(report[1]);
  }
  int code = mid < 0 ? errno : 0;
  ::close(report[1]);
  if (mid > 0) {
    int status;
    while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    code = exec_report_read(report[0]);
  }
  ::close(report[0]);
  return code != 0 ? sys_fail(code, name) : 0;
}

int sys_exe_dir(char* out, int size) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return sys_fail(errno, "sys_exe_dir");
  buf[n] = '\0';
  char* slash = strrchr(buf, '/');
  if (slash != nullptr) *slash = '\0';
  size_t len = strlen(buf);
  if (len >= static_cast<size_t>(size)) return seterr(E_BOUNDS, "sys_exe_dir");
  memcpy(out, buf, len + 1);
  return static_cast<int>(len);
}

}  // namespace tmr
