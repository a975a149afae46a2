// front_testkit.h - an installation for the daemon and launcher tests: a
// TMRDIR whose bin folder holds the real launcher and the test double
// under the names of the programs it starts, PAM through pam_wrapper and
// pam_matrix, a throwaway user through nss_wrapper, a private name space
// of shared memory and a registry; the daemon started on an ephemeral
// port of 127.0.0.1 and stopped at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "tests/support/free_port.h"
#include "tests/support/pam_logon.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr::testing {

constexpr int kTestUid = testkit::kPamUid;

inline std::string build_path(const char* rel) { return std::string(TMR_BINARY_DIR) + "/" + rel; }

// A port of 127.0.0.1 for a daemon, no other test's (test support).
inline int free_port() { return testkit::free_port(); }

class FrontInstall {
 public:
  FrontInstall() {
    namespace fs = std::filesystem;
    root_ = dir_.path();
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root_ + "/bin");
    fs::create_symlink(build_path("frontend/tmrsrv"), root_ + "/bin/tmrsrv");
    fs::create_symlink(build_path("frontend/tmrdwhat"), root_ + "/bin/tmrdwhat");
    for (const char* name : {"tamrol", "stmora", "stmldap", "stmfsq"})
      fs::create_symlink(build_path("frontend/tmrdouble"), root_ + "/bin/" + name);
    std::string key = root_ + "/reg/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/TMRMNT150/Performance";
    fs::create_directories(key);
    std::ofstream(key + "/values") << "First Counter:dword=1000\nFirst Help:dword=1001\n";
    static int n = 0;
    ns_ = "tmrf" + std::to_string(sys_pid()) + "_" + std::to_string(++n) + "_";
    env_ = testkit::pam_logon_env(root_);
    EXPECT_FALSE(env_.empty()) << "cannot write the logon files";
    env_.insert(env_.end(), {"TMRDIR=" + root_, "TMRREG=" + root_ + "/reg", "TMRSHMNS=" + ns_, "TMRRSN=1",
                             "TMRMODE0", "PERFCNT", "TMRSMD"});
  }
  ~FrontInstall() {
    for (int pid : daemons_) {
      sys_kill(pid, 9);
      int st;
      sys_wait(pid, 5000, &st);
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec))
      if (e.path().filename().string().rfind(ns_, 0) == 0) std::filesystem::remove(e.path(), ec);
  }
  void set(const std::string& entry) { env_.push_back(entry); }
  // Leaves the variable `name` unset for the programs started.
  void unset(const std::string& name) {
    std::erase_if(env_, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    env_.push_back(name);
  }
  // Makes bin/<name> the program at `path` instead of the test double.
  void put_program(const char* name, const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(root_ + "/bin/" + name, ec);
    std::filesystem::create_symlink(path, root_ + "/bin/" + name);
  }
  const std::vector<std::string>& env() const { return env_; }
  const std::string& root() const { return root_; }
  const std::string& ns() const { return ns_; }

  // Starts a listener `program` (tmrd, tmrdsrv) with args and "-s PORT"
  // on a free port (into *port), on another one when the port chosen was
  // taken before the program could bind it (the daemon then ends with
  // code 1, its standard error being the sessions' and not read here).
  // Returns the pid (kept for the stop at the end), or -1.
  int start_listener(const char* program, const std::vector<std::string>& args, int* port) {
    SysChild c;
    testkit::Listening l = testkit::start_on_free_ports(
        1,
        [&](std::span<const int> ports, SysChild* child) {
          std::vector<std::string> words = {build_path((std::string("frontend/") + program).c_str())};
          words.insert(words.end(), args.begin(), args.end());
          words.insert(words.end(), {"-s", std::to_string(ports[0])});
          return testkit::spawn(words, env_, 0, child);
        },
        [](std::span<const int>, int status, const std::string&) { return status == 1; }, &c);
    if (!l.why.empty()) {
      ADD_FAILURE() << program << ": " << l.why;
      *port = -1;
      return -1;
    }
    sys_child_close(&c);
    daemons_.push_back(c.pid);
    *port = l.ports[0];
    return c.pid;
  }
  // Runs `program` to its end; its output into *out. Returns the exit code.
  // With `err`, standard error is captured into it too.
  int run(const char* program, std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
    args.insert(args.begin(), build_path((std::string("frontend/") + program).c_str()));
    SysChild c;
    EXPECT_EQ(testkit::spawn(args, env_, err != nullptr ? 1 : 0, &c), 0);
    testkit::RunResult r = testkit::finish(&c, 10000);
    *out += r.out;
    if (err != nullptr) *err += r.err;
    return r.status;
  }
  void forget(int pid) { std::erase(daemons_, pid); }

 private:
  testkit::TempDir dir_;
  std::string root_, ns_;
  std::vector<std::string> env_;
  std::vector<int> daemons_;
};

// Everything the peer still sends on socket s until it closes (at most
// 10 s); s is closed.
inline std::string drain(int s) {
  std::string got = testkit::read_all(s, 10000);
  sys_sock_close(s);
  return got;
}

// One client connection: writes `request`, then reads everything until the
// peer closes (at most 10 s).
inline std::string talk(int port, const std::string& request) {
  int s = sys_tcp_connect("127.0.0.1", port);
  EXPECT_GE(s, 0);
  if (s < 0) return "";
  sys_sock_send(s, request.data(), static_cast<int>(request.size()));
  return drain(s);
}

// A socket channel (requesting side) on a new connection to
// 127.0.0.1:port. Returns the channel number; *sock the socket (the
// channel's end, chnfree, leaves it open).
inline int open_channel(int port, int* sock) {
  static int serial = 0;
  *sock = sys_tcp_connect("127.0.0.1", port);
  if (*sock < 0) return *sock;
  const int32_t ident = cnxid(kKindTmrdwhat, 26 + (++serial % 200));
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  int c = chnrsv(ident);
  if (c < 0) return c;
  return crechn(c, ident, zone, kChanSocket, *sock, *sock, *sock, *sock, 0, nullptr);
}

inline std::string cred(const char* user, const char* client, const char* password) {
  uint8_t b[kCredBlockMax];
  int n = cred_pack(b, user, client, password);
  return std::string(reinterpret_cast<char*>(b), n);
}

}  // namespace tmr::testing
