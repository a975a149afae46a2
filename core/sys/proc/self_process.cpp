// self_process.cpp - the running process itself: user name, standard
// descriptors, environment, sleep, exec and exit.
//
// NOTES
// - The user name comes from the password database of the real user id
//   (getpwuid_r), not from LOGNAME or USER, which the caller's environment
//   could set to anything. Where the name service is files-first the
//   entry is read from the password file directly (user_files.h): the same
//   name without the library's probes and modules.
#include "core/sys/proc/self_process.h"

#include <fcntl.h>
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"
#include "core/sys/base/test_day.h"
#include "core/sys/proc/user_files.h"

namespace tmr {

int sys_user_name(char* out, int size) {
  if (size > 0) out[0] = 0;
  int known = files_user_name(kSystemUserFiles, ::getuid(), out, size);
  if (known >= 0) return known;
  long cap = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(cap > 0 ? static_cast<size_t>(cap) : 16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  int r = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found);
  if (r != 0 || found == nullptr) return sys_fail(r != 0 ? r : ENOENT, "GetUserName");
  if (size <= 0) return 0;
  size_t n = strnlen(found->pw_name, static_cast<size_t>(size) - 1);
  std::memcpy(out, found->pw_name, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

int sys_pid() { return static_cast<int>(::getpid()); }

int sys_std_open() {
  int opened = 0;
  for (int fd = 0; fd <= 1; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open gives the lowest free number: the missing descriptor itself.
    int n = ::open("/dev/null", O_RDWR);
    if (n < 0) return seterr(E_INVALID, "CreateFile");
    if (n != fd) {
      ::close(n);
      return seterr(E_INVALID, "CreateFile");
    }
    opened |= fd + 1;
  }
  return opened;
}

int sys_setenv(const char* name, const char* value) {
  if (name == nullptr || name[0] == 0 || std::strchr(name, '=') != nullptr)
    return seterr(E_INVALID, "setenv");
  sys_settle_test_clock();  // a fixed day keeps the time zone it was fixed in
  int r = value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  if (r != 0) return sys_fail(errno, "setenv");
  return 0;
}

void sys_sleep_ms(int ms) {
  if (ms <= 0) return;
  struct timespec left = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) sig_poll();
}

int sys_exec(const char* path, char* const argv[]) {
  std::fflush(nullptr);
  if (std::strchr(path, '/') != nullptr) {
    ::execv(path, argv);
  } else {
    ::execvp(path, argv);
  }
  return sys_fail(errno, path);
}

void sys_exit(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace tmr
