// kdc.cpp - the throwaway Kerberos realm of the tests (kdc.h).
#include "tests/support/kdc.h"

#include <fstream>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/free_port.h"
#include "tests/support/program_run.h"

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
// its exit status (-1000 when it cannot be started or does not end).
int run_tool(const std::vector<std::string>& words, const std::vector<std::string>& env, const std::string& input = "") {
  int st = testkit::run(words, env, 1, input).status;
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
  if (run_tool({kKdbUtil, "-r", kRealm, "create", "-s", "-P", "maitre"}, env) != 0) return;
  for (const auto& u : users)
    if (run_tool({kKadmin, "-r", kRealm, "-q", "addprinc -pw " + password + " " + u}, env) != 0) return;
  if (run_tool({kKadmin, "-r", kRealm, "-q", "addprinc -randkey host/localhost"}, env) != 0) return;
  if (run_tool({kKadmin, "-r", kRealm, "-q", "ktadd -k " + dir_.file("keytab") + " host/localhost"}, env) != 0) return;
  SysChild kdc;
  if (spawn({kKdc, "-n", "-r", kRealm}, env, 0, &kdc) < 0) return;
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
  return run_tool({kKinit, forwardable ? "-f" : "-F", user + "@" + kRealm},
             {"KRB5_CONFIG=" + config(), "KRB5CCNAME=" + ccname}, password_ + "\n");
}

}  // namespace tmr::testkit
