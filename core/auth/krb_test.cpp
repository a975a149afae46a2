// krb_test.cpp - Kerberos authentication against a throwaway MIT KDC on
// 127.0.0.1: a successful exchange with a test acceptor, no ticket cache,
// an unknown service principal, a wrong password, and scripted peers for
// the statuses the client must refuse.
//
// The suite runs the shared throwaway realm (tests/support/kdc.h) with
// this account as its user and points KRB5_CONFIG, KRB5CCNAME and
// KRB5_KTNAME at files of its folder.
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"
#include "tests/support/kdc.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::Link;
using testing::Via;

constexpr const char* kPassword = "motdepasse";

std::unique_ptr<testkit::Kdc> g_kdc;
std::unique_ptr<testkit::EnvGuard> g_env[3];

class Krb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char me[256];
    sys_user_name(me, sizeof me);
    g_kdc = std::make_unique<testkit::Kdc>(std::vector<std::string>{me}, kPassword);
    g_env[0] = std::make_unique<testkit::EnvGuard>("KRB5_CONFIG", g_kdc->config());
    g_env[1] = std::make_unique<testkit::EnvGuard>("KRB5_KTNAME", g_kdc->keytab());
    g_env[2] = std::make_unique<testkit::EnvGuard>("KRB5CCNAME", "FILE:" + g_kdc->dir() + "/ccache");
  }
  static void TearDownTestSuite() {
    for (auto& e : g_env) e.reset();
    g_kdc.reset();
  }
  void SetUp() override {
    ASSERT_EQ(g_kdc->why(), "");
    if (!g_kdc->ok()) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
    sys_setenv("KRB5CCNAME", ("FILE:" + g_kdc->dir() + "/ccache").c_str());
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
  sys_setenv("KRB5CCNAME", ("FILE:" + g_kdc->dir() + "/absent").c_str());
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
