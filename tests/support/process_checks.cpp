// process_checks.cpp - descriptor and child checks for tests.
#include "tests/support/process_checks.h"

#include <dirent.h>
#include <sys/wait.h>

#include "core/sys/sys.h"

namespace tmr::testkit {

int open_fd_count() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  // The count includes the descriptor opendir holds; -1 when the folder cannot be opened.
  return n - 3;  // ".", ".." and the directory's own descriptor
}

bool has_child() {
  siginfo_t info = {};
  // True only when some child has exited unreaped; WNOWAIT leaves it for a later wait.
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

bool wait_unreaped(int pid, int ms) {
  for (int64_t end = sys_mono_ms() + ms;;) {
    siginfo_t info = {};
    // Returns false at once when waitid fails for pid.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid) return true;
    if (sys_mono_ms() >= end) return false;
    sys_sleep_ms(5);
  }
}

}  // namespace tmr::testkit
