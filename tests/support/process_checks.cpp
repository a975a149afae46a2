// process_checks.cpp - descriptor and child checks for tests.
#include "tests/support/process_checks.h"

#include <dirent.h>
#include <sys/wait.h>

namespace tmr::testkit {

int open_fd_count() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n - 3;  // ".", ".." and the directory's own descriptor
}

bool has_child() {
  siginfo_t info = {};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

}  // namespace tmr::testkit
