// child_start.cpp - environment and signal state of a child about to exec.
#include "core/sys/proc/child_start.h"

#include <fcntl.h>
#include <signal.h>

#include <cstring>

extern char** environ;

namespace tmr {

namespace {

// The name part of an entry ("NAME=value" or "NAME").
std::string entry_name(const char* e) {
  const char* eq = std::strchr(e, '=');
  return eq != nullptr ? std::string(e, eq - e) : std::string(e);
}

}  // namespace

// Builds the result in two passes: every entry of env, including a bare "NAME", removes the
// environ entry of that name; then only env entries holding "=" are appended. For example, environ
// {"A=1", "B=2"} with env {"B=3", "A"} gives {"B=3"}.
std::vector<std::string> child_env(const char* const env[]) {
  std::vector<std::string> names;
  for (int i = 0; env != nullptr && env[i] != nullptr; ++i) names.push_back(entry_name(env[i]));
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string name = entry_name(*e);
    bool changed = false;
    for (const auto& n : names) changed = changed || n == name;
    if (!changed) out.emplace_back(*e);
  }
  for (int i = 0; env != nullptr && env[i] != nullptr; ++i)
    if (std::strchr(env[i], '=') != nullptr) out.emplace_back(env[i]);
  return out;
}

void child_default_signals() {
  // Signal numbers run from 1 to NSIG-1; SIGKILL and SIGSTOP are skipped because their handling
  // cannot be changed.
  for (int s = 1; s < NSIG; ++s) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(s, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void child_keep_open(const int* keep, int nkeep) {
  for (int i = 0; i < nkeep; ++i) {
    // A descriptor that is not open fails F_GETFD and is skipped, so a bad entry in keep is
    // harmless.
    int flags = ::fcntl(keep[i], F_GETFD);
    if (flags >= 0) ::fcntl(keep[i], F_SETFD, flags & ~FD_CLOEXEC);
  }
}

}  // namespace tmr
