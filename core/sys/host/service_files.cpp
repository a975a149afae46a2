// service_files.cpp - systemd detection, systemctl runs, unit and event
// source files.
#include "core/sys/host/service_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/clock_env.h"
#include "core/sys/host/registry_internal.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// Ends with "/", so source_dir can append the source name directly.
constexpr const char* kEventKey = "HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/EventLog/Application/";

// Uses the same root rule as regkey (TMRREG when non-empty), but names the path exactly, without
// the case-blind lookup.
std::string source_dir(const char* name) {
  const char* root = sys_getenv("TMRREG");
  return std::string(root != nullptr && root[0] != 0 ? root : kRegDefaultRoot) + "/" + kEventKey + name;
}

// Rejecting "/", "." and ".." keeps the source one directory below Application.
bool source_name_ok(const char* name) {
  return name != nullptr && name[0] != 0 && std::strchr(name, '/') == nullptr &&
         std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

int sys_systemd_booted() {
  struct stat st;
  // lstat makes a symbolic link at that path count as not booted.
  return ::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int sys_run_wait(const char* file, char* const argv[]) {
  int report[2];
  // The pipe is close-on-exec, so a successful execvp closes the child's end; only a returning
  // execvp writes a failure through exec_report_fail.
  if (::pipe2(report, O_CLOEXEC) != 0) return sys_fail(errno, file);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::execvp(file, argv);
    exec_report_fail(report[1]);
  }
  // errno is taken at once, before the close calls can change it.
  int code = pid < 0 ? errno : 0;
  ::close(report[1]);
  if (pid > 0) code = exec_report_read(report[0]);
  ::close(report[0]);
  int st = 0;
  if (pid > 0) {
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (code != 0) return sys_fail(code, file);
  // A process killed by signal 9 returns 137.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

int sys_create_file(const char* path, const void* data, int n, int mode) {
  // O_EXCL and O_NOFOLLOW refuse any existing path, a link included.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return sys_fail(errno, "create");
  ::fchmod(fd, static_cast<mode_t>(mode));
  const char* p = static_cast<const char*>(data);
  int left = n;
  while (left > 0) {
    ssize_t w = ::write(fd, p, static_cast<size_t>(left));
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as EIO, so the loop cannot spin.
    if (w <= 0) {
      int code = w < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(path);
      return sys_fail(code, "create");
    }
    p += w;
    left -= static_cast<int>(w);
  }
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(path);
    return sys_fail(code, "create");
  }
  return 0;
}

int sys_remove_file(const char* path) {
  if (::unlink(path) != 0) return sys_fail(errno, "remove");
  return 0;
}

int sys_evtsrc_add(const char* name, const char* library) {
  if (!source_name_ok(name)) return seterr(E_BOUNDS, "addevtsrc");
  std::string dir = source_dir(name);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return sys_fail(ec.value(), "addevtsrc");
  std::string values = std::string("EventMessageFile%=") + library + "\nTypesSupported:dword=7\n";
  std::string path = dir + "/values";
  ::unlink(path.c_str());
  if (sys_create_file(path.c_str(), values.data(), static_cast<int>(values.size()), 0644) < 0)
    return sys_fail(err_syscode(), "addevtsrc");
  return 0;
}

int sys_evtsrc_del(const char* name) {
  if (!source_name_ok(name)) return seterr(E_BOUNDS, "addevtsrc");
  std::string dir = source_dir(name);
  struct stat st;
  // remove_all reports no error for a missing path, so lstat turns a missing source into an error.
  if (::lstat(dir.c_str(), &st) != 0) return sys_fail(errno, "addevtsrc");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) return sys_fail(ec.value(), "addevtsrc");
  return 0;
}

}  // namespace tmr
