// spawn_socket.cpp - a child on a socket pair (spawn_socket.h).
//
// NOTES
// - Both ends are close-on-exec; the child's end is bound to 0 and 1 by
//   run_child, which clears that flag on the bound copies only.
#include "core/sys/proc/spawn_socket.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/proc/spawn_internal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {
constexpr const char* kSpawnName = "sys_spawn";
void close_spawn_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}
}  // namespace

int sys_spawn_sock(const char* path, char* const argv[], const char* const env[],
                   int capture_err, SysChild* child) {
  *child = SysChild{};
  // The pointers in envp point into the strings held by envs, so envs must stay alive until the
  // fork and exec below have used envp.
  std::vector<std::string> envs = child_env(env);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  int sv[2] = {-1, -1}, errp[2] = {-1, -1}, report[2] = {-1, -1};
  // Any failed creation closes all six ends; those never made are still -1, which close_spawn_fd
  // skips.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0 ||
      (capture_err != 0 && ::pipe2(errp, O_CLOEXEC) != 0) || ::pipe2(report, O_CLOEXEC) != 0) {
    int code = errno;
    for (int* fd : {&sv[0], &sv[1], &errp[0], &errp[1], &report[0], &report[1]}) close_spawn_fd(fd);
    return sys_fail(code, kSpawnName);
  }
  pid_t pid = ::fork();
  // The child gets one socket end for both standard input and output; errp[1] is -1 when standard
  // error is not captured, so the child keeps the parent's.
  if (pid == 0) run_child(sv[1], sv[1], errp[1], report[1], path, argv, envp.data());
  int code = pid < 0 ? errno : 0;
  // The parent drops the child's ends before reading the report, so the report pipe's write end is
  // held only by the child.
  close_spawn_fd(&sv[1]);
  close_spawn_fd(&errp[1]);
  close_spawn_fd(&report[1]);
  if (pid > 0) code = exec_report_read(report[0]);
  close_spawn_fd(&report[0]);
  // The second descriptor of the same socket is the lowest free one from 3 up, so it never lands
  // on 0..2, and it stays close-on-exec.
  int second = code == 0 ? ::fcntl(sv[0], F_DUPFD_CLOEXEC, 3) : -1;
  if (code == 0 && second < 0) code = errno;
  if (code != 0) {
    close_spawn_fd(&sv[0]);
    close_spawn_fd(&errp[0]);
    // A child that was started is killed and reaped, retrying on EINTR, so a failed spawn leaves
    // no process behind.
    if (pid > 0) {
      int status;
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return sys_fail(code, kSpawnName);
  }
  child->pid = pid;
  child->in_fd = sv[0];
  child->out_fd = second;
  child->err_fd = errp[0];
  return 0;
}

void sys_sock_shut(int fd) { ::shutdown(fd, SHUT_WR); }

}  // namespace tmr
