// uic_daemon.cpp - tamrol started through the listener daemon (uic_daemon.h).
#include "tests/uiclient/uic_daemon.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/free_port.h"
#include "tests/support/pam_logon.h"
#include "tests/support/program_run.h"
#include "tests/uiclient/uic_codec.h"

namespace uic {

namespace fs = std::filesystem;

// Kills the daemon with signal 9 and reaps it for at most 5000 ms, then deletes the /dev/shm
// entries named with this run's prefix.
Daemon::~Daemon() {
  if (pid_ > 0) {
    tmr::sys_kill(pid_, 9);
    int st;
    tmr::sys_wait(pid_, 5000, &st);
  }
  if (!ns_.empty()) {
    std::error_code ec;
    // rfind at position 0 is a prefix test on the file name.
    for (const auto& e : fs::directory_iterator("/dev/shm", ec))
      if (e.path().filename().string().rfind(ns_, 0) == 0) fs::remove(e.path(), ec);
  }
}

// Old links are removed first because create_symlink fails on an existing path. The second link is
// tried only when the first succeeded, so one error code reports either.
bool Daemon::prepare(const std::string& root, const std::string& inst, const std::string& tmrsrv,
                     const std::string& tamrol, std::vector<std::string>* env, std::string* why) {
  std::error_code ec;
  fs::create_directories(inst + "/bin", ec);
  fs::remove(inst + "/bin/tmrsrv", ec);
  fs::remove(inst + "/bin/tamrol", ec);
  fs::create_symlink(tmrsrv, inst + "/bin/tmrsrv", ec);
  if (!ec) fs::create_symlink(tamrol, inst + "/bin/tamrol", ec);
  if (ec) {
    *why = "cannot lay out the daemon's programs: " + ec.message();
    return false;
  }
  std::vector<std::string> logon = tmr::testkit::pam_logon_env(root);
  if (logon.empty()) {
    *why = "cannot write the logon files under " + root;
    return false;
  }
  // The prefix carries this process's pid, e.g. "uisd4242_", which the destructor uses to find
  // what to delete.
  ns_ = "uisd" + std::to_string(tmr::sys_pid()) + "_";
  env->insert(env->end(), logon.begin(), logon.end());
  // no reverse lookup of 127.0.0.1, no counters, the classic start
  env->insert(env->end(), {"TMRSHMNS=" + ns_, "TMRRSN=1", "PERFCNT", "TMRMODE0", "TMRSMD"});
  return true;
}

// The wait is at least kListenWaitMs, even when ms is smaller.
bool Daemon::start(const std::string& tmrd, const std::vector<std::string>& env, int ms, std::string* why) {
  // A port chosen free may be taken before tmrd binds it: tmrd then ends
  // with code 1, and another port is tried. A loaded machine may start
  // tmrd slowly: at least a minute.
  tmr::SysChild c;
  tmr::testkit::Listening l = tmr::testkit::start_on_free_ports(
      1,
      [&](std::span<const int> ports, tmr::SysChild* child) {
        return tmr::testkit::spawn({tmrd, "-s", std::to_string(ports[0])}, env, 0, child);
      },
      [](std::span<const int>, int status, const std::string&) { return status == 1; }, &c,
      std::max(ms, tmr::testkit::kListenWaitMs));
  if (!l.why.empty()) {
    *why = "tmrd: " + l.why;
    return false;
  }
  // The child handle is closed, but its pid is kept so that the destructor can kill the daemon.
  tmr::sys_child_close(&c);
  pid_ = c.pid;
  port_ = l.ports[0];
  return true;
}

// The hello is one kind-and-auth byte followed by the credential block. The answer is read until 4
// bytes have come, each read waiting at most ms; a positive BE32 is tamrol's pid.
int Daemon::open_session(int ms, int* pid, std::string* why) {
  int s = tmr::sys_tcp_connect("127.0.0.1", port_);
  if (s < 0) {
    tmr::raz_err();
    *why = "cannot connect to tmrd";
    return -1;
  }
  uint8_t hello[1 + tmr::kCredBlockMax];
  hello[0] = static_cast<uint8_t>(tmr::cnx_qkind(tmr::kKindTamrol, tmr::kAuthPassword));
  int n = 1 + tmr::cred_pack(hello + 1, "bob", "bob", "secret");
  uint8_t answer[4];
  int got = 0;
  if (tmr::sys_sock_send(s, hello, n) == 0) {
    while (got < 4) {
      int r = tmr::sys_read_wait(s, answer + got, 4 - got, ms);
      if (r <= 0) break;
      got += r;
    }
  }
  tmr::raz_err();
  if (got == 4 && get32(answer) > 0) {
    *pid = get32(answer);
    return s;
  }
  // A refusal: -1, its length byte, the system code, the text.
  std::string rest;
  // A refusal's remainder is drained with 1-second waits, so that its bytes can be shown in hex in
  // *why.
  uint8_t buf[512];
  int r;
  while ((r = tmr::sys_read_wait(s, buf, sizeof buf, 1000)) > 0) rest.append(reinterpret_cast<char*>(buf), r);
  tmr::raz_err();
  tmr::sys_sock_close(s);
  *why = "the launcher answered " + to_hex(answer, got) + " " +
         to_hex(reinterpret_cast<const uint8_t*>(rest.data()), static_cast<int>(rest.size()));
  return -1;
}

// Polls every 10 ms, and only a result of 0 counts as gone. With ms 100 there are up to 11 checks
// before giving up.
bool Daemon::wait_gone(int pid, int ms) {
  for (int waited = 0;; waited += 10) {
    int r = tmr::sys_proc_alive(pid);
    if (r == 0) return true;
    tmr::raz_err();
    if (waited >= ms) return false;
    tmr::sys_sleep_ms(10);
  }
}

}  // namespace uic
