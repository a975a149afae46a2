// kdc.cpp - the throwaway Kerberos realm of the tests (kdc.h).
#include "tests/support/kdc.h"

#include <fstream>
#include <span>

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

// The realm's client configuration (krb5.conf) and the KDC's (kdc.conf),
// the KDC on 127.0.0.1:port (TCP and UDP).
void write_configs(const TempDir& dir, int port) {
  std::string addr = "127.0.0.1:" + std::to_string(port);
  std::ofstream(dir.file("krb5.conf")) << "[libdefaults]\n default_realm = " << Kdc::kRealm
                                       << "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
                                          " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
                                          " forwardable = true\n"
                                          "[realms]\n "
                                       << Kdc::kRealm << " = {\n  kdc = " << addr
                                       << "\n }\n[domain_realm]\n localhost = " << Kdc::kRealm << "\n";
  std::ofstream(dir.file("kdc.conf")) << "[kdcdefaults]\n kdc_listen = " << addr << "\n kdc_tcp_listen = " << addr
                                      << "\n[realms]\n " << Kdc::kRealm << " = {\n  database_name = "
                                      << dir.file("principal") << "\n  key_stash_file = " << dir.file("stash")
                                      << "\n  acl_file = " << dir.file("acl") << "\n  kdc_listen = " << addr
                                      << "\n  kdc_tcp_listen = " << addr << "\n }\n[logging]\n kdc = FILE:"
                                      << dir.file("kdc.log") << "\n";
}

}  // namespace

Kdc::Kdc(const std::vector<std::string>& users, const std::string& password) : password_(password) {
  if (!executable(kKdc) || !executable(kKdbUtil) || !executable(kKinit)) return;
  if (!dir_.ok()) {
    why_ = "no folder for the realm";
    return;
  }
  // The tools that make the database read its files from kdc.conf and
  // never reach the KDC: the KDC's port is written at its start.
  write_configs(dir_, 0);
  std::ofstream(dir_.file("acl")).flush();
  std::vector<std::string> env = {"KRB5_CONFIG=" + config(), "KRB5_KDC_PROFILE=" + dir_.file("kdc.conf")};
  auto make = [&](const std::vector<std::string>& words) {
    RunResult r = run(words, env, 1);
    raz_err();
    if (r.status == 0) return true;
    for (const auto& w : words) why_ += w + " ";
    why_ += "ended with " + std::to_string(r.status) + ": " + r.err;
    return false;
  };
  if (!make({kKdbUtil, "-r", kRealm, "create", "-s", "-P", "maitre"})) return;
  for (const auto& u : users)
    if (!make({kKadmin, "-r", kRealm, "-q", "addprinc -pw " + password + " " + u})) return;
  if (!make({kKadmin, "-r", kRealm, "-q", "addprinc -randkey host/localhost"})) return;
  if (!make({kKadmin, "-r", kRealm, "-q", "ktadd -k " + dir_.file("keytab") + " host/localhost"})) return;
  // A KDC that cannot bind its port (TCP or UDP) ends with code 1 and logs
  // "Address already in use - Cannot bind server socket on
  // 127.0.0.1.PORT"; it writes nothing on its standard streams.
  SysChild kdc;
  Listening l = start_on_free_ports(
      1,
      [&](std::span<const int> ports, SysChild* child) {
        write_configs(dir_, ports[0]);
        return spawn({kKdc, "-n", "-r", kRealm}, env, 0, child);
      },
      [&](std::span<const int> ports, int status, const std::string&) {
        std::string bind = "Cannot bind server socket on 127.0.0.1." + std::to_string(ports[0]);
        return status == 1 && dir_.read("kdc.log").find(bind) != std::string::npos;
      },
      &kdc);
  if (l.why.empty()) {
    sys_child_close(&kdc);
    pid_ = kdc.pid;
  } else {
    why_ = "krb5kdc: " + l.why;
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
