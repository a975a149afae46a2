// proc_check.cpp - another process's owner and program, from /proc.
#include "core/sys/proc/proc_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/sys/base/sys_errno.h"

namespace tmr {

// The owner uid comes from a stat of /proc/<pid>. A pid of 0 or below gives ESRCH without any
// stat. readlink does not terminate its output, so the program path is cut to size-1 bytes and
// terminated here. On failure exe is left empty.
int sys_proc_info(int pid, int* uid, char* exe, int size, const char* name) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d", pid);
  struct stat st;
  if (pid <= 0 || ::stat(path, &st) != 0) return sys_fail(pid <= 0 ? ESRCH : errno, name);
  *uid = static_cast<int>(st.st_uid);
  snprintf(path, sizeof path, "/proc/%d/exe", pid);
  ssize_t n = ::readlink(path, exe, static_cast<size_t>(size - 1));
  if (n < 0) {
    exe[0] = '\0';
    return sys_fail(errno, name);
  }
  exe[n] = '\0';
  return 0;
}

int sys_uid() { return static_cast<int>(::getuid()); }

}  // namespace tmr
