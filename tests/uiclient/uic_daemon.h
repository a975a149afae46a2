// uic_daemon.h - the test client's second way of starting tamrol: through
// the listener daemon `tmrd` on 127.0.0.1, as a real client does.
//
// The script's private installation gets what the daemon and its launcher
// need: bin/tmrsrv (the launcher) and bin/tamrol (the runtime), a PAM
// service "tamrol" of pam_matrix with the user bob (password "secret")
// through pam_wrapper, bob in a passwd file of nss_wrapper, and a private
// name space of shared memory. The daemon listens on a free port; a
// session is the client's connection: the first byte (kind tamrol,
// classic logon), bob's credential block, then the 4-byte pid answer;
// after it the connection is tamrol's standard input and output.
//
// NOTES
// - As root the launcher runs the session as bob: the installation is
//   given to bob before the daemon starts.
// - tamrol is not our child: its end is seen as the end of the stream and
//   of its process, its exit status and standard error are not seen.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pam_logon.h"

namespace uic {

// bob's user id in the nss_wrapper passwd file.
constexpr int kDaemonUid = tmr::testkit::kPamUid;

class Daemon {
 public:
  Daemon() = default;
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // Lays out the daemon's part of installation `inst` (bin/ with the
  // programs at `tmrsrv` and `tamrol`, the PAM and passwd files under
  // `root`) and adds its environment entries to *env. False with *why.
  bool prepare(const std::string& root, const std::string& inst, const std::string& tmrsrv,
               const std::string& tamrol, std::vector<std::string>* env, std::string* why);
  // Starts the daemon program `tmrd` with env and waits until its port
  // accepts (at most ms). False with *why.
  bool start(const std::string& tmrd, const std::vector<std::string>& env, int ms, std::string* why);
  // Opens a session: connects, logs bob on, reads the pid answer (at most
  // ms). Returns the connected socket (*pid the runtime), or -1 with *why.
  int open_session(int ms, int* pid, std::string* why);

  // Waits at most ms for process `pid` (not a child of ours) to end.
  static bool wait_gone(int pid, int ms);

 private:
  int port_ = 0;
  int pid_ = -1;
  std::string ns_;
};

}  // namespace uic
