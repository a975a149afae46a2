// spawn.cpp - child processes driven through pipes.
//
// NOTES
// - As in the command pipe, the child reports a failed exec through a
//   close-on-exec pipe: end of file on it means the program runs.
// - The child's environment is prepared before the fork (a copy of
//   environ with the changes applied, child_start.h), so that between fork and exec the
//   child calls only async-signal-safe functions.
// - The child starts with the default signal state and an empty mask, as
//   a program started from a shell would.
#include "core/sys/proc/spawn.h"
#include "core/sys/proc/spawn_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/proc/child_start.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"


namespace tmr {

namespace {

constexpr const char* kName = "sys_spawn";

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

void close_pair(int fds[2]) {
  close_fd(&fds[0]);
  close_fd(&fds[1]);
}

int64_t now_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// In the child: standard input from in_fd, output on out_fd, default
// signals, then exec. Reports errno on report_fd when the exec fails.
[[noreturn]] void run_child(int in_fd, int out_fd, int err_fd, int report_fd, const char* path,
                            char* const argv[], char* const envp[]) {
  // Copies above 2 first, so that binding one never clobbers another.
  int in_copy = ::fcntl(in_fd, F_DUPFD_CLOEXEC, 3);
  int out_copy = ::fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
  int err_copy = err_fd >= 0 ? ::fcntl(err_fd, F_DUPFD_CLOEXEC, 3) : 2;
  if (in_copy >= 0 && out_copy >= 0 && err_copy >= 0 && ::dup2(in_copy, 0) == 0 &&
      ::dup2(out_copy, 1) == 1 && ::dup2(err_copy, 2) == 2) {
    child_default_signals();
    ::execve(path, argv, envp);
  }
  exec_report_fail(report_fd);
}


int sys_spawn(const char* path, char* const argv[], const char* const env[], SysChild* child) {
  return sys_spawn_io(path, argv, env, 0, child);
}

int sys_spawn_io(const char* path, char* const argv[], const char* const env[], int capture_err,
                 SysChild* child) {
  *child = SysChild{};
  std::vector<std::string> envs = child_env(env);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  int inp[2] = {-1, -1}, outp[2] = {-1, -1}, errp[2] = {-1, -1}, report[2] = {-1, -1};
  if (::pipe2(inp, O_CLOEXEC) != 0 || ::pipe2(outp, O_CLOEXEC) != 0 ||
      (capture_err != 0 && ::pipe2(errp, O_CLOEXEC) != 0) || ::pipe2(report, O_CLOEXEC) != 0) {
    int code = errno;
    close_pair(inp);
    close_pair(outp);
    close_pair(errp);
    close_pair(report);
    return sys_fail(code, kName);
  }
  pid_t pid = ::fork();
  if (pid == 0) run_child(inp[0], outp[1], errp[1], report[1], path, argv, envp.data());
  int code = pid < 0 ? errno : 0;
  close_fd(&inp[0]);
  close_fd(&outp[1]);
  close_fd(&errp[1]);
  close_fd(&report[1]);
  if (pid > 0) code = exec_report_read(report[0]);
  close_fd(&report[0]);
  if (code != 0) {
    close_pair(inp);
    close_pair(outp);
    close_pair(errp);
    if (pid > 0) {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return sys_fail(code, kName);
  }
  child->pid = pid;
  child->in_fd = inp[1];
  child->out_fd = outp[0];
  child->err_fd = errp[0];
  return 0;
}

int sys_read_wait(int fd, void* p, int n, int timeout_ms) {
  constexpr const char* kRead = "sys_read_wait";
  int64_t end = now_ms() + (timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    int left = static_cast<int>(end - now_ms());
    struct pollfd pfd = {fd, POLLIN, 0};
    int r = ::poll(&pfd, 1, left > 0 ? left : 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return sys_fail(errno, kRead);
    }
    if (r == 0) return seterr(E_CHANNEL, kRead);
    ssize_t got = ::read(fd, p, static_cast<size_t>(n));
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR && errno != EAGAIN) return sys_fail(errno, kRead);
  }
}

int sys_kill(int pid, int signo) {
  if (::kill(pid, signo) != 0) return sys_fail(errno, "sys_kill");
  return 0;
}

int sys_wait(int pid, int timeout_ms, int* status) {
  int64_t end = now_ms() + timeout_ms;
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, timeout_ms < 0 ? 0 : WNOHANG);
    if (r < 0) {
      if (errno == EINTR) continue;
      return sys_fail(errno, "sys_wait");
    }
    if (r == pid) {
      *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1;
      return 1;
    }
    if (now_ms() >= end) return 0;
    struct timespec ts = {0, 2 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
  }
}

void sys_child_close(SysChild* child) {
  close_fd(&child->in_fd);
  close_fd(&child->out_fd);
  close_fd(&child->err_fd);
}

}  // namespace tmr
