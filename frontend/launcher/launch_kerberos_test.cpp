// launch_kerberos_test.cpp - the Kerberos mode through the real daemon and
// launcher, against a throwaway MIT KDC on 127.0.0.1: a forwardable ticket
// starts the program with -k and a ticket cache its user owns; a ticket
// that cannot be forwarded is refused with error 97.
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/fd_io.h"
#include "core/sys/self_process.h"
#include "core/sys/socket.h"
#include "core/sys/spawn.h"
#include "core/sys/tcp_connect.h"
#include "core/sys/user_start.h"
#include "core/wire/wire_bytes.h"
#include "frontend/testing/front_fixture.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRealm = "TMR.TEST";

std::string g_dir;
int g_kdc = -1;
bool g_ready = false;

int run_tool(std::vector<std::string> words, const std::string& input = "") {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  SysChild c;
  if (sys_spawn_io(argv[0], argv.data(), nullptr, 1, &c) < 0) return -1;
  if (!input.empty()) sys_fd_write(c.in_fd, input.data(), static_cast<int>(input.size()));
  sys_close(c.in_fd);
  c.in_fd = -1;
  char buf[512];
  int n;
  std::string said;
  while ((n = sys_read_wait(c.out_fd, buf, sizeof buf, 20000)) > 0) said.append(buf, n);
  while ((n = sys_read_wait(c.err_fd, buf, sizeof buf, 100)) > 0) said.append(buf, n);
  int st = -1;
  sys_wait(c.pid, 20000, &st);
  sys_child_close(&c);
  if (st != 0) std::fprintf(stderr, "%s: %s\n", words[0].c_str(), said.c_str());
  return st;
}

class KerberosLaunch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists("/usr/sbin/krb5kdc") || !fs::exists("/usr/bin/kinit")) return;
    char tmpl[] = "/tmp/tmrkdcXXXXXX";
    if (sys_make_private_dir(tmpl) < 0) return;
    g_dir = tmpl;
    int port = testing::free_port();
    std::ofstream(g_dir + "/krb5.conf")
        << "[libdefaults]\n default_realm = " << kRealm
        << "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
           " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
           "[realms]\n " << kRealm << " = {\n  kdc = 127.0.0.1:" << port
        << "\n }\n[domain_realm]\n localhost = " << kRealm << "\n";
    std::ofstream(g_dir + "/kdc.conf")
        << "[kdcdefaults]\n kdc_listen = 127.0.0.1:" << port << "\n kdc_tcp_listen = 127.0.0.1:" << port
        << "\n[realms]\n " << kRealm << " = {\n  database_name = " << g_dir << "/principal\n"
        << "  key_stash_file = " << g_dir << "/stash\n  acl_file = " << g_dir << "/acl\n"
        << "  kdc_listen = 127.0.0.1:" << port << "\n  kdc_tcp_listen = 127.0.0.1:" << port << "\n }\n"
        << "[logging]\n kdc = FILE:" << g_dir << "/kdc.log\n";
    std::ofstream(g_dir + "/acl").flush();
    sys_setenv("KRB5_CONFIG", (g_dir + "/krb5.conf").c_str());
    sys_setenv("KRB5_KDC_PROFILE", (g_dir + "/kdc.conf").c_str());
    if (run_tool({"/usr/sbin/kdb5_util", "-r", kRealm, "create", "-s", "-P", "maitre"}) != 0) return;
    if (run_tool({"/usr/sbin/kadmin.local", "-r", kRealm, "-q", "addprinc -pw secret bob"}) != 0) return;
    if (run_tool({"/usr/sbin/kadmin.local", "-r", kRealm, "-q", "addprinc -randkey host/localhost"}) != 0) return;
    if (run_tool({"/usr/sbin/kadmin.local", "-r", kRealm, "-q", "ktadd -k " + g_dir + "/keytab host/localhost"}) !=
        0)
      return;
    std::vector<std::string> w = {"/usr/sbin/krb5kdc", "-n", "-r", kRealm};
    std::vector<char*> argv;
    for (auto& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    SysChild kdc;
    if (sys_spawn(argv[0], argv.data(), nullptr, &kdc) < 0) return;
    g_kdc = kdc.pid;
    sys_child_close(&kdc);
    for (int i = 0; i < 100 && !g_ready; ++i) {
      int s = sys_tcp_connect("127.0.0.1", port);
      if (s >= 0) {
        sys_sock_close(s);
        g_ready = true;
      } else {
        sys_sleep_ms(50);
      }
    }
  }
  static void TearDownTestSuite() {
    if (g_kdc > 0) {
      sys_kill(g_kdc, 15);
      int st;
      sys_wait(g_kdc, 5000, &st);
    }
    for (const char* v : {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME"}) sys_setenv(v, nullptr);
    std::error_code ec;
    if (!g_dir.empty()) fs::remove_all(g_dir, ec);
  }
  void SetUp() override {
    if (!g_ready) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
    inst_.set("KRB5_CONFIG=" + g_dir + "/krb5.conf");
    inst_.set("KRB5_KTNAME=FILE:" + g_dir + "/keytab");
  }
  // A ticket for bob into this process's cache; forwardable or not.
  void kinit(bool forwardable) {
    sys_setenv("KRB5CCNAME", ("FILE:" + g_dir + "/ccache").c_str());
    ASSERT_EQ(run_tool({"/usr/bin/kinit", forwardable ? "-f" : "-F", "bob@TMR.TEST"}, "secret\n"), 0);
  }
  // The client side of the exchange with delegation asked for; returns
  // the last status word read, the bytes after it in *rest.
  int32_t exchange(int s, std::string* rest) {
    OM_uint32 minor = 0;
    gss_buffer_desc nb = {std::strlen("host@localhost"), const_cast<char*>("host@localhost")};
    gss_name_t target = GSS_C_NO_NAME;
    EXPECT_FALSE(GSS_ERROR(gss_import_name(&minor, &nb, GSS_C_NT_HOSTBASED_SERVICE, &target)));
    gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
    gss_buffer_desc in = GSS_C_EMPTY_BUFFER;
    std::string token_in;
    int32_t status = 0;
    for (int round = 0; round < 4; ++round) {
      gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
      OM_uint32 major = gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &ctx, target, GSS_C_NO_OID,
                                             GSS_C_DELEG_FLAG | GSS_C_MUTUAL_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                             in.length ? &in : GSS_C_NO_BUFFER, nullptr, &out, nullptr, nullptr);
      EXPECT_FALSE(GSS_ERROR(major));
      uint8_t head[8];
      wire_put32(head, 0x400);
      wire_put32(head + 4, static_cast<int32_t>(out.length));
      sys_sock_send(s, head, 8);
      if (out.length) sys_sock_send(s, out.value, static_cast<int>(out.length));
      gss_release_buffer(&minor, &out);
      uint8_t w[4];
      if (sys_sock_recv(s, w, 4) < 0) break;
      status = wire_get32(w);
      if ((status & 0xffff) != 0x400 && (status & 0xffff) != 0x800) break;
      if (major == GSS_S_COMPLETE) break;  // the final acceptance
      uint8_t l[4];
      sys_sock_recv(s, l, 4);
      token_in.resize(static_cast<size_t>(wire_get32(l)));
      if (!token_in.empty()) sys_sock_recv(s, token_in.data(), static_cast<int>(token_in.size()));
      in.value = token_in.data();
      in.length = token_in.size();
    }
    char buf[512];
    int n;
    while ((n = sys_read_wait(s, buf, sizeof buf, 10000)) > 0) rest->append(buf, n);
    gss_delete_sec_context(&minor, &ctx, GSS_C_NO_BUFFER);
    gss_release_name(&minor, &target);
    return status;
  }
  testing::FrontInstall inst_;
};

TEST_F(KerberosLaunch, AForwardableTicketStartsTheProgramWithItsOwnCache) {
  kinit(true);
  int port = testing::free_port();
  inst_.start("tmrd", {"-s", std::to_string(port)}, port);
  int s = sys_tcp_connect("127.0.0.1", port);
  ASSERT_GE(s, 0);
  char first = static_cast<char>(207);  // kind 7, mode 2
  sys_sock_send(s, &first, 1);
  std::string rest;
  EXPECT_EQ(exchange(s, &rest), 0x400);
  sys_sock_close(s);
  ASSERT_GE(rest.size(), 4u);
  std::map<std::string, std::string> f;
  std::istringstream in(rest.substr(4));
  std::string line;
  while (std::getline(in, line))
    if (line.find('=') != std::string::npos) f[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  if (sys_euid() != 0) {
    EXPECT_EQ(f["argv"].rfind("tamrol|-c|", 0), 0u) << f["argv"];
    return;
  }
  EXPECT_EQ(f["argv"].rfind("tamrol|-c|-k|", 0), 0u) << f["argv"];
  EXPECT_EQ(f["uid"], std::to_string(testing::kTestUid));
  ASSERT_EQ(f["ccname"].rfind("FILE:", 0), 0u);
  struct stat st;
  std::string cc = f["ccname"].substr(5);
  ASSERT_EQ(::stat(cc.c_str(), &st), 0);
  EXPECT_EQ(static_cast<int>(st.st_uid), testing::kTestUid);
  fs::remove_all(fs::path(cc).parent_path());
}

TEST_F(KerberosLaunch, ATicketThatCannotBeForwardedIsRefusedWith97) {
  kinit(false);
  int port = testing::free_port();
  inst_.start("tmrd", {"-s", std::to_string(port)}, port);
  int s = sys_tcp_connect("127.0.0.1", port);
  ASSERT_GE(s, 0);
  char first = static_cast<char>(203);
  sys_sock_send(s, &first, 1);
  std::string rest;
  EXPECT_EQ(exchange(s, &rest), 0x611000);
  sys_sock_close(s);
  EXPECT_EQ(rest, std::string("\0\0", 2));  // an empty text
}

}  // namespace
}  // namespace tmr
