// q5serv_test.cpp - Q5Serv loaded as a program outside the system loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/sys/sys.h"
#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

using CopyFn = int32_t (*)(const char*, char*);
using CopyNFn = int32_t (*)(const char*, char*, int32_t);
using ServiceFn = int32_t (*)(char*, int32_t*);
using ServiceNFn = int32_t (*)(char*, int32_t, int32_t*);
using VersionFn = int32_t (*)(const char*, char*);

// Loads the built library through loadlib before each test and resolves six entry points by name;
// the N forms of Decrypt and Version are not looked up.
class Q5Serv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(loadlib(TMR_LIB_Q5SERV, &lib_), 0);
    fn("Q5Decrypt", &decrypt_);
    fn("Q5Encrypt", &encrypt_);
    fn("Q5Service", &service_);
    fn("Q5Version", &version_);
    fn("Q5EncryptN", &encrypt_n_);
    fn("Q5ServiceN", &service_n_);
  }
  void TearDown() override { freelib(lib_); }
  // Stores one resolved symbol in *out; a symbol that cannot be found fails the test, with its
  // name in the message.
  template <typename F>
  void fn(const char* name, F* out) {
    void* p = nullptr;
    ASSERT_EQ(loadproc(lib_, name, &p), 0) << name;
    *out = reinterpret_cast<F>(p);
  }
  // Handle filled by loadlib in SetUp and released by TearDown.
  int lib_ = 0;
  CopyFn decrypt_ = nullptr, encrypt_ = nullptr;
  ServiceFn service_ = nullptr;
  VersionFn version_ = nullptr;
  CopyNFn encrypt_n_ = nullptr;
  ServiceNFn service_n_ = nullptr;
};

TEST_F(Q5Serv, ServiceNamesAndPorts) {
  char name[256] = "smtp";
  int32_t port = 0;
  EXPECT_EQ(service_(name, &port), 0);
  EXPECT_EQ(port, 25);
  // Filling the buffer with x and no terminator shows that the port-to-name call writes its own
  // terminator.
  std::memset(name, 'x', sizeof name);
  port = 25;
  EXPECT_EQ(service_(name, &port), 0);
  EXPECT_STREQ(name, "smtp");
  std::strcpy(name, "no-such-service-here");
  port = 0;
  EXPECT_EQ(service_(name, &port), -1);
  EXPECT_EQ(port, 0);
  // This port is expected to have no TCP service entry, so the call returns -1.
  port = 65001;
  EXPECT_EQ(service_(name, &port), -1);
  // The bounded form cuts the name to the caller's buffer.
  char small[3];
  // Size 3 holds two characters and the terminator, so smtp comes back as sm.
  port = 25;
  EXPECT_EQ(service_n_(small, sizeof small, &port), 0);
  EXPECT_STREQ(small, "sm");
}

TEST_F(Q5Serv, Versions) {
  testing::ToolInstall inst;
  std::string plain = inst.root() + "/plain.txt";
  std::ofstream(plain) << "no version here\n";
  char out[256] = "junk";
  EXPECT_EQ(version_(plain.c_str(), out), 0);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "junk");
  // A missing file also gives 0 and an empty text, since only a malformed version note returns -1.
  EXPECT_EQ(version_((inst.root() + "/missing").c_str(), out), 0);
  EXPECT_STREQ(out, "");
  // A program file of the system carries the product version, which must not be empty.
  EXPECT_EQ(version_(TMR_PROG_TMRORA, out), 0);
  EXPECT_STREQ(out, tmr_product_version());
  EXPECT_NE(out[0], '\0');
}

TEST_F(Q5Serv, EncryptAndDecryptCopy) {
  char out[256];
  EXPECT_EQ(encrypt_("mot de passe", out), 0);
  EXPECT_STREQ(out, "mot de passe");
  // The input comes back unchanged even when it looks like encrypted text.
  EXPECT_EQ(decrypt_("CRYPT:abc", out), 0);
  EXPECT_STREQ(out, "CRYPT:abc");
  char small[5];
  // A 5-byte buffer keeps 4 characters and the terminator.
  EXPECT_EQ(encrypt_n_("longer text", small, sizeof small), 0);
  EXPECT_STREQ(small, "long");
}

}  // namespace
}  // namespace tmr
