// temp_file.cpp - private temporary files (mkstemp, unlinked at once).
#include "core/sys/fs/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/sys/base/clock_env.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

// %.16s keeps at most 16 characters of the prefix and mkostemp replaces the six trailing X's; a
// null prefix gives only them, as in /tmp/XXXXXX.
int sys_tmpfile(const char* prefix) {
  const char* dir = sys_getenv("TMPDIR");
  if (dir == nullptr || dir[0] == '\0') dir = "/tmp";
  char path[512];
  int n = std::snprintf(path, sizeof path, "%s/%.16sXXXXXX", dir, prefix == nullptr ? "" : prefix);
  // snprintf returns the length it wanted, so n of 512 or more means the path was cut.
  if (n < 0 || n >= static_cast<int>(sizeof path)) return sys_fail(ENAMETOOLONG, "sys_tmpfile");
  int fd = ::mkostemp(path, O_CLOEXEC);  // mode 0600
  if (fd < 0) return sys_fail(errno, "sys_tmpfile");
  if (::unlink(path) != 0) {
    // errno is saved before close, which may overwrite it.
    int code = errno;
    ::close(fd);
    return sys_fail(code, "sys_tmpfile");
  }
  return fd;
}

}  // namespace tmr
