// krb_test.cpp - Kerberos authentication against a throwaway MIT KDC on
// 127.0.0.1: a successful exchange with a test acceptor, no ticket cache,
// an unknown service principal, a wrong password, and scripted peers for
// the statuses the client must refuse.
//
// The suite makes a realm in a temporary folder (kdb5_util, kadmin.local),
// starts krb5kdc on an ephemeral port, and points KRB5_CONFIG,
// KRB5_KDC_PROFILE, KRB5CCNAME and KRB5_KTNAME at files of that folder.
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/error.h"
#include "core/sys/self_process.h"
#include "core/sys/socket.h"
#include "core/sys/spawn.h"
#include "core/sys/tcp_connect.h"
#include "core/wire/channel_test_fixture.h"
#include "core/wire/wire_io.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::Link;
using testing::Via;

constexpr const char* kRealm = "TMR.TEST";
constexpr const char* kPassword = "motdepasse";

std::string g_dir;
int g_kdc = -1;
bool g_ready = false;
std::string g_user;

int run(const std::vector<std::string>& words) {
  std::vector<std::string> w = words;
  std::vector<char*> argv;
  for (auto& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  SysChild child;
  if (sys_spawn_io(argv[0], argv.data(), nullptr, 1, &child) < 0) return -1;
  char buf[512];
  while (sys_read_wait(child.out_fd, buf, sizeof buf, 20000) > 0) {
  }
  int status = -1;
  sys_wait(child.pid, 20000, &status);
  sys_child_close(&child);
  return status;
}

class Krb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists("/usr/sbin/krb5kdc") || !fs::exists("/usr/sbin/kdb5_util")) return;
    char tmpl[] = "/tmp/tmrkrbXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    g_dir = tmpl;
    int port = 0;
    int ls = sys_tcp_listen_loopback(&port);
    sys_sock_close(ls);
    std::ofstream(g_dir + "/krb5.conf")
        << "[libdefaults]\n default_realm = " << kRealm
        << "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
           " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n forwardable = true\n"
           "[realms]\n " << kRealm << " = {\n  kdc = 127.0.0.1:" << port
        << "\n }\n[domain_realm]\n localhost = " << kRealm << "\n";
    std::ofstream(g_dir + "/kdc.conf")
        << "[kdcdefaults]\n kdc_listen = 127.0.0.1:" << port << "\n kdc_tcp_listen = 127.0.0.1:"
        << port << "\n"
        << "[realms]\n " << kRealm << " = {\n  database_name = " << g_dir << "/principal\n"
        << "  key_stash_file = " << g_dir << "/stash\n  acl_file = " << g_dir << "/acl\n"
        << "  kdc_listen = 127.0.0.1:" << port << "\n  kdc_tcp_listen = 127.0.0.1:" << port
        << "\n }\n"
        << "[logging]\n kdc = FILE:" << g_dir << "/kdc.log\n";
    std::ofstream(g_dir + "/acl").flush();
    sys_setenv("KRB5_CONFIG", (g_dir + "/krb5.conf").c_str());
    sys_setenv("KRB5_KDC_PROFILE", (g_dir + "/kdc.conf").c_str());
    sys_setenv("KRB5_KTNAME", ("FILE:" + g_dir + "/keytab").c_str());
    sys_setenv("KRB5CCNAME", ("FILE:" + g_dir + "/ccache").c_str());
    char me[256];
    sys_user_name(me, sizeof me);
    g_user = me;
    if (run({"/usr/sbin/kdb5_util", "-r", kRealm, "create", "-s", "-P", "maitre"}) != 0) return;
    if (run({"/usr/sbin/kadmin.local", "-r", kRealm, "-q",
             "addprinc -pw " + std::string(kPassword) + " " + g_user}) != 0)
      return;
    if (run({"/usr/sbin/kadmin.local", "-r", kRealm, "-q", "addprinc -randkey host/localhost"}) != 0)
      return;
    if (run({"/usr/sbin/kadmin.local", "-r", kRealm, "-q",
             "ktadd -k " + g_dir + "/keytab host/localhost"}) != 0)
      return;
    std::vector<std::string> w = {"/usr/sbin/krb5kdc", "-n", "-r", kRealm};
    std::vector<char*> argv;
    for (auto& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    SysChild kdc;
    if (sys_spawn(argv[0], argv.data(), nullptr, &kdc) < 0) return;
    g_kdc = kdc.pid;
    sys_child_close(&kdc);
    for (int i = 0; i < 100; ++i) {
      int s = sys_tcp_connect("127.0.0.1", port);
      if (s >= 0) {
        sys_sock_close(s);
        g_ready = true;
        break;
      }
      raz_err();
      sys_sleep_ms(50);
    }
  }
  static void TearDownTestSuite() {
    if (g_kdc > 0) {
      sys_kill(g_kdc, 15);
      int st;
      sys_wait(g_kdc, 5000, &st);
      g_kdc = -1;
    }
    for (const char* v : {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5_KTNAME", "KRB5CCNAME"})
      sys_setenv(v, nullptr);
    std::error_code ec;
    if (!g_dir.empty()) fs::remove_all(g_dir, ec);
  }
  void SetUp() override {
    if (!g_ready) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
    sys_setenv("KRB5CCNAME", ("FILE:" + g_dir + "/ccache").c_str());
    libcrd(0);
    libctx(0);
    raz_err();
  }
  void TearDown() override {
    libcrd(0);
    libctx(0);
  }
  // A ticket for this user in the in-memory cache.
  void logon() { ASSERT_EQ(krbaut(nullptr, kPassword), 0) << err_name(); }
};

// The launcher's side, enough for a test: accepts the client's tokens with
// the keytab's key and answers as the launcher does.
void acceptor(int c, int* result) {
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
  *result = -1;
  for (;;) {
    int32_t status = 0;
    void* tok = nullptr;
    int32_t len = 0;
    if (tok_recv_status(c, kTokServer, &status) < 0 || tok_kind(status) != kTokContinue) break;
    if (tok_recv_token(c, kTokServer, zone, &tok, &len) < 0) break;
    if (ctx != GSS_C_NO_CONTEXT && len == 0) {  // the client's last round
      *result = tok_send_status(c, kTokServer, kTokContinue);
      break;
    }
    gss_buffer_desc in = {static_cast<size_t>(len), tok};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    OM_uint32 major = gss_accept_sec_context(&minor, &ctx, GSS_C_NO_CREDENTIAL, &in,
                                             GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &out,
                                             nullptr, nullptr, nullptr);
    if (GSS_ERROR(major)) {
      tok_send_error(c, kTokServer, E_KERBEROS, "accept");
      break;
    }
    tok_send(c, kTokServer, major == GSS_S_CONTINUE_NEEDED ? kTokContinue : kTokLast, out.value,
             static_cast<int>(out.length));
    gss_release_buffer(&minor, &out);
  }
  OM_uint32 minor = 0;
  if (ctx != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &ctx, GSS_C_NO_BUFFER);
  tmg_free(zone);
}

TEST_F(Krb, ExchangeWithAnAcceptor) {
  logon();
  ASSERT_EQ(inicred(), 0);
  ASSERT_EQ(krbget(0, nullptr), 0) << err_name();
  char spn[256];
  ASSERT_EQ(krbmks(spn, "localhost", "HOST", sizeof spn), 0);
  EXPECT_STREQ(spn, "HOST/localhost");
  Link link(Via::kTcp);
  int result = -2;
  std::thread srv(acceptor, link.srv, &result);
  EXPECT_EQ(krbcon(link.req, spn), 0) << err_name();
  srv.join();
  EXPECT_EQ(result, 0);
}

TEST_F(Krb, NoTicketCacheIsNinetyFive) {
  sys_setenv("KRB5CCNAME", ("FILE:" + g_dir + "/absent").c_str());
  EXPECT_EQ(krbget(0, nullptr), -E_NOCRED);
  Link link(Via::kMemory);
  raz_err();
  EXPECT_EQ(krbcon(link.req, "HOST/localhost"), -E_NOCRED);
  // The server is told: status 95 x 65536 + 0x1000 and a text.
  int32_t status = 0;
  ASSERT_EQ(tok_recv_status(link.srv, kTokServer, &status), 0);
  EXPECT_EQ(status, tok_error_status(E_NOCRED));
}

TEST_F(Krb, UnknownPrincipalIsNinetyFourWithItsText) {
  logon();
  Link link(Via::kMemory);
  raz_err();
  EXPECT_EQ(krbcon(link.req, "HOST/absent.tmr.test"), -E_KERBEROS);
  EXPECT_STREQ(err_name(), "SSPI SEC_E_TARGET_UNKNOWN");
  char text[256];
  EXPECT_EQ(krbmsg(kSecTargetUnknown, text), E_KERBEROS);
  EXPECT_STREQ(text, "SSPI SEC_E_TARGET_UNKNOWN\n");
}

TEST_F(Krb, WrongPasswordIsDenied) {
  raz_err();
  EXPECT_EQ(krbaut(nullptr, "faux"), -E_LOGONDENIED);
  EXPECT_STREQ(err_name(), "krbaut");
}

TEST_F(Krb, ScriptedPeers) {
  logon();
  struct Row {
    std::vector<uint8_t> answer;
    int error;
    const char* name;
  } rows[] = {
      {{0, 0, 0x30, 0}, E_KERBEROS, "krbcon:invalid status"},
      {{0, 5, 0x10, 0, 0, 4, 'c', 'i', 'n', 'q'}, 5, "cinq"},
      {{0, 0, 0x20, 0}, 0, ""},
  };
  for (const Row& r : rows) {
    Link link(Via::kMemory);
    ASSERT_EQ(w_raw(link.srv, r.answer.data(), static_cast<int>(r.answer.size())), 0);
    raz_err();
    libctx(0);
    EXPECT_EQ(krbcon(link.req, "HOST/localhost"), -r.error) << r.name;
    if (r.error != 0) {
      EXPECT_STREQ(err_name(), r.name);
    }
    // The client's first round went out: 0x400 and a token block.
    int32_t status = 0;
    ASSERT_EQ(tok_recv_status(link.srv, kTokServer, &status), 0);
    EXPECT_EQ(status, kTokContinue);
  }
}

TEST(KrbStatus, TableAndUnknownCode) {
  char text[256];
  struct Row { uint32_t status; int number; const char* text; } rows[] = {
      {kSecLogonDenied, 96, "\n"},
      {kSecNoCredentials, 95, "\n"},
      {kSecInvalidToken, 94, "SSPI SEC_E_INVALID_TOKEN\n"},
      {0x12345, 94, "Unknow code:74565\n"},
      {0x80091234, 94, "Unknow code:-2146889164\n"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(krbmsg(r.status, text), r.number);
    EXPECT_STREQ(text, r.text);
  }
  EXPECT_EQ(gss_status(GSS_S_CONTINUE_NEEDED, 0), kSecContinueNeeded);
  EXPECT_EQ(gss_status(GSS_S_COMPLETE, 0), 0u);
  EXPECT_EQ(gss_status(GSS_S_NO_CRED, 0), kSecNoCredentials);
  EXPECT_EQ(gss_status(GSS_S_DEFECTIVE_TOKEN, 0), kSecInvalidToken);
  EXPECT_EQ(krbget(5, nullptr), -E_INVALID);
}

}  // namespace
}  // namespace tmr
