// launch_start.cpp - starting the program: daemon mode (srvlaunch), direct
// mode (goDirect, stdstart) and command mode (gocmd).
//
// The program is started held at a gate (core/sys/logon/user_start.h): the pid
// answer is written first, then the gate opens. The program therefore
// cannot run before its start has been answered, and a start whose answer
// cannot be written is killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

namespace {

// Starts path with argv (and env), held; answers the pid on answer_fd,
// then opens the gate. `refusal` names the start in a refusal.
int start_answered(const char* path, std::vector<std::string>& words, const std::vector<std::string>& env,
                   const SysUser* user, int answer_fd, const char* refusal, int* pid) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (auto& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  SysGated g;
  if (int r = sys_start_gated(path, argv.data(), envp.data(), user, nullptr, 0, &g); r < 0) {
    int code = err_syscode();
    seterr(-r, refusal);
    sndError(answer_fd, code, refusal);
    return r;
  }
  if (int r = lnc_answer_pid(answer_fd, g.pid); r < 0) {
    sys_gate_abort(&g);  // nobody knows of it: it must not run
    return r;
  }
  *pid = g.pid;
  return sys_gate_open(&g);
}

}  // namespace

int srvlaunch(int kind, int sock, int mode, int* pid) {
  LaunchState& st = lnc_state();
  const char* name = srvknd_name(kind);
  char path[4096];
  std::vector<std::string> words = {name};
  for (auto& a : st.args) words.push_back(a);
  const SysUser* user = (mode != 0 && st.logged_on) ? &st.user : nullptr;
  if (name[0] == 0 || sys_program_path(name, path, sizeof path) < 0) {
    seterr(E_NOTFOUND, "CreateProcess(AsUser)");
    sndError(sock, 2, "CreateProcess(AsUser)");
    return -E_NOTFOUND;
  }
  // The program learns how its client got in: 0 without a logon, else the
  // mode whose logon succeeded (servers refuse what needs a logon).
  std::vector<std::string> env = st.env;
  env.push_back("TMRSECMODE=" + std::to_string(mode >= 0 && mode <= 2 ? mode : 0));
  return start_answered(path, words, env, user, sock, "CreateProcess(AsUser)", pid);
}

int stdstart(int kind, int mode) {
  const char* name = srvknd_name(kind);
  char path[4096];
  if (name[0] == 0 || sys_program_path(name, path, sizeof path) < 0) {
    // A kind without a program (or beyond the table) is refused.
    seterr(E_NOTFOUND, "CreateProcess");
    sndError(1, 2, "CreateProcess");
    return -E_NOTFOUND;
  }
  std::vector<std::string> words = {name};
  if (mode == 2) words.push_back("-k");
  int pid = 0;
  return start_answered(path, words, {}, nullptr, 1, "CreateProcess", &pid);
}

void goDirect(int n, char** args) {
  if (n == 5) {
    int fds[5];
    for (int i = 1; i <= 4; ++i) {
      char* end = nullptr;
      long v = std::strtol(args[i], &end, 10);
      if (end == args[i] || *end != 0 || v < 0 || v > 65535) {
        std::fprintf(stderr, "\n%s : Erreur No %d\n", "tmrsrv", 9);
        sys_exit(1);
      }
      fds[i] = static_cast<int>(v);
    }
    if (sys_close(fds[2]) < 0 || sys_fd_move(fds[1], 0, fds[4], 1) < 0) {
      std::fprintf(stderr, "\n%s : Erreur No %d\n", "tmrsrv", err_syscode());
      sys_exit(1);
    }
  }
  uint8_t byte = 0;
  int r = sys_stdin_read(&byte, 1, "goDirect");
  if (r < 0) {
    std::fprintf(stderr, "\n%s : Erreur No %d\n", "tmrsrv", err_syscode());
    sys_exit(1);
  }
  if (r == 0) sig_hnd(kSigTerm);  // end of input: as on SIGTERM
  int kind = 0, mode = 0;
  cnx_split(byte, &kind, &mode);
  if (stdstart(kind, mode) < 0) errexit("goDirect");
  sys_exit(0);
}

void gocmd(char** args) {
  std::string text = args[1];
  std::vector<char> mapped(text.size() + 1);
  qt_map(text.c_str(), mapped.data(), mapped.size(), 1);
  std::vector<char*> words(mapped.size() / 2 + 2, nullptr);
  int n = split_args(mapped.data(), words.data(), static_cast<int>(words.size()) - 1);
  if (n == 0) {
    seterr(E_INVALID, "gocmd");
    sys_exit(0);
  }
  words[static_cast<size_t>(n)] = nullptr;
  char path[4096];
  if (sys_find_command(words[0], path, sizeof path) == 0) sys_start_detached(path, words.data());
  sys_exit(0);  // the launcher neither waits nor reports
}

}  // namespace tmr
