// user_start.cpp - the gated start of a program as another user.
#include "core/sys/logon/user_start.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/proc/child_start.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// Byte the parent writes into the gate pipe to let the child go on. Any other outcome of the
// child's read makes it exit with 127 without running anything: end of file once every write end
// is closed, a read error, or a different byte.
constexpr char kGo = 'G';

// Closes a descriptor once and marks it -1. The cleanup paths can then call it on ends that are
// already closed, or that a failed pipe2 left at -1, without closing anything twice.
void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// In the child (async-signal-safe calls only).
[[noreturn]] void run_child(int gate_fd, int gate_w, int report_fd, int report_r, const char* path,
                            char* const argv[], char* const envp[], const SysUser* user,
                            const gid_t* groups, const int* keep, int nkeep) {
  // The starter's ends: a child holding the gate's write end itself would
  // never see the gate close when its starter dies before opening it.
  ::close(gate_w);
  ::close(report_r);
  ::setsid();
  child_keep_open(keep, nkeep);
  child_default_signals();
  char c = 0;
  ssize_t n;
  do {
    // Blocks until the parent writes kGo or every write end is closed. The child closed its own
    // copy of gate_w above, so a parent that closes its end or dies makes this read return 0.
    n = ::read(gate_fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1 || c != kGo) ::_exit(127);
  if (user != nullptr) {
    // setgroups and setgid come before setuid because they need the privileges that setuid gives
    // up. Each failure goes to the parent through the report pipe.
    if (::setgroups(static_cast<size_t>(user->ngroups), groups) != 0) exec_report_fail(report_fd);
    if (::setgid(static_cast<gid_t>(user->gid)) != 0) exec_report_fail(report_fd);
    if (::setuid(static_cast<uid_t>(user->uid)) != 0) exec_report_fail(report_fd);
    // The change must hold: no way back to the starter's user.
    if (::getuid() != static_cast<uid_t>(user->uid) || ::geteuid() != static_cast<uid_t>(user->uid) ||
        ::getgid() != static_cast<gid_t>(user->gid) ||
        (user->uid != 0 && ::setuid(0) == 0)) {
      // The identity checks set no errno of their own, so EPERM is reported when a change did not
      // hold or a non-root user could still become root.
      errno = EPERM;
      exec_report_fail(report_fd);
    }
  }
  ::execve(path, argv, envp);
  // Reached only when execve fails; its errno goes to the parent through the report pipe.
  exec_report_fail(report_fd);
}

}  // namespace

int sys_euid() { return static_cast<int>(::geteuid()); }

int sys_make_private_dir(char* templ) {
  // mkdtemp rewrites the trailing XXXXXX of templ in place, so templ must be writable.
  if (::mkdtemp(templ) == nullptr) return sys_fail(errno, "mkdtemp");
  return 0;
}

int sys_chown_file(const char* path, int uid, int gid) {
  if (::lchown(path, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) return sys_fail(errno, "chown");
  return 0;
}

// F_GETFD fails on a descriptor that is not open, which tests it without changing its flags.
int sys_fd_valid(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0; }

int sys_user_lookup(const char* name, SysUser* out) {
  *out = SysUser{};
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  int e = ::getpwnam_r(name, &pw, buf.data(), buf.size(), &found);
  if (e != 0) return sys_fail(e, "getpwnam");
  // getpwnam_r returns 0 with found null for an unknown user, so that case is told apart from a
  // lookup error.
  if (found == nullptr) return seterr(E_NOTFOUND, "getpwnam");
  out->uid = static_cast<int>(pw.pw_uid);
  out->gid = static_cast<int>(pw.pw_gid);
  std::snprintf(out->name, sizeof out->name, "%s", pw.pw_name);
  std::snprintf(out->home, sizeof out->home, "%s", pw.pw_dir != nullptr ? pw.pw_dir : "");
  gid_t groups[kUserGroupsMax];
  int n = kUserGroupsMax;
  // getgrouplist returns -1 when the user has more groups than n allows, so n is set back to the
  // array's size. A user in 70 groups keeps 64 entries.
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups, &n) < 0) n = kUserGroupsMax;  // cut to the first ones
  if (n > kUserGroupsMax) n = kUserGroupsMax;
  for (int i = 0; i < n; ++i) out->groups[i] = static_cast<int>(groups[i]);
  out->ngroups = n;
  return 0;
}

int sys_start_gated(const char* path, char* const argv[], const char* const env[], const SysUser* user,
                    const int* keep, int nkeep, SysGated* out) {
  *out = SysGated{};
  struct stat st;
  if (::stat(path, &st) != 0) return sys_fail(errno, "start_gated");
  // These checks run before any pipe or fork, so a refused program leaves nothing to clean up.
  // 0111 tests any execute bit, and stat follows symbolic links.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) return sys_fail(EACCES, "start_gated");
  // The environment and the group list are built before the fork because the child makes only
  // async-signal-safe calls. envs must stay alive, since envp points into its strings.
  std::vector<std::string> envs = child_env(env);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  gid_t groups[kUserGroupsMax];
  if (user != nullptr)
    for (int i = 0; i < user->ngroups; ++i) groups[i] = static_cast<gid_t>(user->groups[i]);

  int gate[2] = {-1, -1}, report[2] = {-1, -1};
  // Both pipes are close-on-exec, so the child's report write end disappears at a successful exec.
  if (::pipe2(gate, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    int code = errno;
    close_fd(&gate[0]);
    close_fd(&gate[1]);
    close_fd(&report[0]);
    close_fd(&report[1]);
    return sys_fail(code, "start_gated");
  }
  pid_t pid = ::fork();
  // run_child never returns, so only the parent runs the code below.
  if (pid == 0) run_child(gate[0], gate[1], report[1], report[0], path, argv, envp.data(), user, groups, keep, nkeep);
  // errno is saved before the close_fd calls can change it.
  int code = pid < 0 ? errno : 0;
  // The parent drops the child's ends at once. A kept report[1] would stop its report read from
  // ever seeing end of file, and a kept gate[0] would keep the gate pipe readable after the child
  // dies.
  close_fd(&gate[0]);
  close_fd(&report[1]);
  if (pid < 0) {
    close_fd(&gate[1]);
    close_fd(&report[0]);
    return sys_fail(code, "start_gated");
  }
  // The caller now owns the pid and both descriptors and must end with sys_gate_open or
  // sys_gate_abort.
  out->pid = pid;
  out->gate_fd = gate[1];
  out->report_fd = report[0];
  return 0;
}

int sys_gate_open(SysGated* g) {
  char c = kGo;
  ssize_t w;
  do {
    w = ::write(g->gate_fd, &c, 1);
  } while (w < 0 && errno == EINTR);
  close_fd(&g->gate_fd);
  // If the write failed, its errno is the result; otherwise the result comes from the child's
  // report.
  int code = w == 1 ? exec_report_read(g->report_fd) : errno;
  close_fd(&g->report_fd);
  if (code != 0) {
    int status;
    // Only a failed start is reaped here; after a successful exec the child is left running.
    while (::waitpid(g->pid, &status, 0) < 0 && errno == EINTR) {
    }
    return sys_fail(code, "exec");
  }
  return 0;
}

void sys_gate_abort(SysGated* g) {
  close_fd(&g->gate_fd);
  close_fd(&g->report_fd);
  if (g->pid > 0) {
    ::kill(g->pid, SIGKILL);
    int status;
    while (::waitpid(g->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // pid is set to -1 so that a second abort neither signals nor waits again.
  g->pid = -1;
}

int sys_start_detached(const char* path, char* const argv[]) {
  SysGated g;
  // No environment change, no user change and no kept descriptors; the child runs on in its own
  // session.
  if (int r = sys_start_gated(path, argv, nullptr, nullptr, nullptr, 0, &g); r < 0) return r;
  int pid = g.pid;
  if (int r = sys_gate_open(&g); r < 0) return r;
  return pid;
}

}  // namespace tmr
