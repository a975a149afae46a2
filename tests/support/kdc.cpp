// kdc.cpp - the throwaway Kerberos realm of the tests (kdc.h).
#include "tests/support/kdc.h"

#include <fstream>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/free_port.h"

namespace tmr::testkit {

namespace {

constexpr const char* kKdc = "/usr/sbin/krb5kdc";
constexpr const char* kKdbUtil = "/usr/sbin/kdb5_util";
constexpr const char* kKadmin = "/usr/sbin/kadmin.local";
constexpr const char* kKinit = "/usr/bin/kinit";

bool executable(const char* path) {
  int fd = sys_open_readonly(path);
  if (fd < 0) {
    raz_err();
    return false;
  }
  sys_close(fd);
  return true;
}

// Runs a tool with `env` changes, `input` on its standard input. Returns
// its exit status (-1 when it cannot be started).
int run(std::vector<std::string> words, const std::vector<std::string>& env, const std::string& input = "") {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (auto& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  SysChild c;
  if (sys_spawn_io(argv[0], argv.data(), envp.data(), 1, &c) < 0) return -1;
  if (!input.empty()) sys_fd_write(c.in_fd, input.data(), static_cast<int>(input.size()));
  sys_close(c.in_fd);
  c.in_fd = -1;
  char buf[512];
  while (sys_read_wait(c.out_fd, buf, sizeof buf, 20000) > 0) {
  }
  int st = -1;
  sys_wait(c.pid, 20000, &st);
  sys_child_close(&c);
  raz_err();
  return st;
}

}  // namespace

Kdc::Kdc(const std::vector<std::string>& users, const std::string& password) : password_(password) {
  if (!dir_.ok() || !executable(kKdc) || !executable(kKdbUtil) || !executable(kKinit)) return;
  int port = free_port();
  if (port < 0) return;
  std::string addr = "127.0.0.1:" + std::to_string(port);
  std::ofstream(config()) << "[libdefaults]\n default_realm = " << kRealm
                          << "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
                             " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
                             " forwardable = true\n"
                             "[realms]\n "
                          << kRealm << " = {\n  kdc = " << addr << "\n }\n[domain_realm]\n localhost = " << kRealm
                          << "\n";
  std::ofstream(dir_.file("kdc.conf")) << "[kdcdefaults]\n kdc_listen = " << addr << "\n kdc_tcp_listen = " << addr
                                       << "\n[realms]\n " << kRealm << " = {\n  database_name = "
                                       << dir_.file("principal") << "\n  key_stash_file = " << dir_.file("stash")
                                       << "\n  acl_file = " << dir_.file("acl") << "\n  kdc_listen = " << addr
                                       << "\n  kdc_tcp_listen = " << addr << "\n }\n[logging]\n kdc = FILE:"
                                       << dir_.file("kdc.log") << "\n";
  std::ofstream(dir_.file("acl")).flush();
  std::vector<std::string> env = {"KRB5_CONFIG=" + config(), "KRB5_KDC_PROFILE=" + dir_.file("kdc.conf")};
  if (run({kKdbUtil, "-r", kRealm, "create", "-s", "-P", "maitre"}, env) != 0) return;
  for (const auto& u : users)
    if (run({kKadmin, "-r", kRealm, "-q", "addprinc -pw " + password + " " + u}, env) != 0) return;
  if (run({kKadmin, "-r", kRealm, "-q", "addprinc -randkey host/localhost"}, env) != 0) return;
  if (run({kKadmin, "-r", kRealm, "-q", "ktadd -k " + dir_.file("keytab") + " host/localhost"}, env) != 0) return;
  std::vector<std::string> words = {kKdc, "-n", "-r", kRealm};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (auto& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  SysChild kdc;
  if (sys_spawn(argv[0], argv.data(), envp.data(), &kdc) < 0) return;
  sys_child_close(&kdc);
  for (int i = 0; i < 100; ++i) {
    int s = sys_tcp_connect("127.0.0.1", port);
    if (s >= 0) {
      sys_sock_close(s);
      pid_ = kdc.pid;
      break;
    }
    raz_err();
    sys_sleep_ms(50);
  }
  if (pid_ < 0) {
    sys_kill(kdc.pid, 9);
    int st;
    sys_wait(kdc.pid, 5000, &st);
  }
  raz_err();
}

Kdc::~Kdc() {
  if (pid_ > 0) {
    sys_kill(pid_, 15);
    int st;
    sys_wait(pid_, 5000, &st);
  }
}

int Kdc::kinit(const std::string& user, const std::string& ccname, bool forwardable) const {
  return run({kKinit, forwardable ? "-f" : "-F", user + "@" + kRealm},
             {"KRB5_CONFIG=" + config(), "KRB5CCNAME=" + ccname}, password_ + "\n");
}

}  // namespace tmr::testkit
