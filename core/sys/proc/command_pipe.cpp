// command_pipe.cpp - a pipe reading the output of a command.
//
// NOTES
// - The child reports a failed exec through a close-on-exec pipe: end of
//   file on it means the program is running; 4 bytes are its errno.
// - Between fork and exec the child calls only async-signal-safe functions.
// - The stream is made before the fork, so that no failure after the fork
//   can leave a running command without its reader.
// - Commands are remembered with their stream until pclosew32 reaps them.
#include "core/sys/proc/command_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/proc/exec_report.h"
#include "core/sys/base/fault.h"
#include "core/sys/base/options.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

constexpr int kCmdCount = 128;
constexpr const char* kName = "popenw32";

struct CmdEntry {
  std::FILE* stream;
  pid_t pid;
};

CmdEntry g_cmds[kCmdCount];

int free_cmd_entry() {
  for (int i = 0; i < kCmdCount; ++i)
    if (g_cmds[i].stream == nullptr) return i;
  return -1;
}

void close_pair(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
}

int make_pipe(int fds[2]) {
  if (int code = sys_fault_hit(SysCall::kPipe)) {
    errno = code;
    return -1;
  }
  return ::pipe2(fds, O_CLOEXEC);
}

// Waits for the command; a caught signal is handled at this safe point.
pid_t wait_child(pid_t pid, int* status) {
  pid_t r;
  while ((r = ::waitpid(pid, status, 0)) < 0 && errno == EINTR) sig_poll();
  return r;
}

// Moves fd onto target (0, 1 or 2) without close-on-exec. Child side only.
bool bind_std(int fd, int target) { return ::dup2(fd, target) == target; }

// In the child: standard input from in_fd, output and error on out_fd,
// default signal state, then exec. Reports errno on report_fd on failure.
[[noreturn]] void run_child(int in_fd, int out_fd, int report_fd, char** argv) {
  // Copies above 2 first, so that binding one never clobbers another.
  int in_copy = ::fcntl(in_fd, F_DUPFD_CLOEXEC, 3);
  int out_copy = ::fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
  if (in_copy >= 0 && out_copy >= 0 && bind_std(in_copy, 0) && bind_std(out_copy, 1) &&
      bind_std(out_copy, 2)) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(argv[0], argv);
  }
  exec_report_fail(report_fd);
}



// Starts argv[0] with the arguments argv[1..] (null-ended), its output in
// a pipe read through *out.
int open_argv(char** argv, const char* mode, std::FILE** out) {
  int slot = free_cmd_entry();
  if (slot < 0) return sys_fail(EMFILE, kName);

  int outp[2] = {-1, -1}, inp[2] = {-1, -1}, report[2] = {-1, -1};
  if (make_pipe(outp) != 0 || make_pipe(inp) != 0 || make_pipe(report) != 0) {
    int code = errno;
    close_pair(outp);
    close_pair(inp);
    close_pair(report);
    return sys_fail(code, kName);
  }
  std::FILE* stream = nullptr;
  int code = sys_fault_hit(SysCall::kFdopen);
  if (code == 0) {
    stream = ::fdopen(outp[0], mode);
    if (stream == nullptr) code = errno != 0 ? errno : EINVAL;
  }
  if (stream == nullptr) {
    close_pair(outp);
    close_pair(inp);
    close_pair(report);
    return sys_fail(code, kName);
  }
  outp[0] = -1;  // owned by the stream now

  pid_t pid = -1;
  code = sys_fault_hit(SysCall::kFork);
  if (code == 0) {
    pid = ::fork();
    if (pid < 0) code = errno;
  }
  if (pid == 0) run_child(inp[0], outp[1], report[1], argv);

  // The command's copies are closed here; the write end of its input goes
  // too, so the command reads end of file at once.
  close_pair(inp);
  ::close(outp[1]);
  ::close(report[1]);
  if (pid > 0) code = exec_report_read(report[0]);
  ::close(report[0]);
  if (code != 0) {
    std::fclose(stream);
    if (pid > 0) {
      int status;
      wait_child(pid, &status);
    }
    return sys_fail(code, kName);
  }
  g_cmds[slot] = {stream, pid};
  *out = stream;
  return 0;
}

}  // namespace

int popenw32(const char* command, const char* mode, std::FILE** out) {
  *out = nullptr;
  std::string line = command != nullptr ? command : "";
  std::vector<char*> argv(line.size() / 2 + 2, nullptr);
  int words = split_args(line.data(), argv.data(), static_cast<int>(argv.size()) - 1);
  if (words == 0) return seterr(E_INVALID, kName);
  argv[words] = nullptr;
  return open_argv(argv.data(), mode, out);
}

int popen_shell(const char* command, const char* mode, std::FILE** out) {
  *out = nullptr;
  std::string line = command != nullptr ? command : "";
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, line.data(), nullptr};
  return open_argv(argv, mode, out);
}

int pclosew32(std::FILE* stream) {
  int i = 0;
  while (i < kCmdCount && (stream == nullptr || g_cmds[i].stream != stream)) ++i;
  if (i == kCmdCount) {
    errno = ECHILD;
    return -1;
  }
  pid_t pid = g_cmds[i].pid;
  g_cmds[i] = {nullptr, 0};
  int close_code = std::fclose(stream) != 0 ? errno : 0;
  int status = 0;
  if (wait_child(pid, &status) < 0) return -1;
  if (close_code != 0) {
    errno = close_code;
    return -1;
  }
  return status;
}

}  // namespace tmr
