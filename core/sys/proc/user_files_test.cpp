// user_files_test.cpp - a user id's name read from the password file: the
// configurations and entries that decide it, those left to the C library,
// and agreement with the library on this machine.
#include "core/sys/proc/user_files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/sys/proc/self_process.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

constexpr unsigned kAlice = 1000;
// The root line before alice's has another id, so it is skipped and the search goes on to alice's
// entry.
const char kPasswd[] =
    "root:x:0:0:root:/root:/bin/sh\n"
    "alice:x:1000:1000:Alice:/home/alice:/bin/sh\n";

class UserFilesTest : public ::testing::Test {
 protected:
  // The name of uid as decided by the files, or "?" when undecided.
  std::string decide(const std::string& conf, const std::string& passwd, unsigned uid = kAlice,
                     int size = 64) {
    dir_.write("nsswitch.conf", conf);
    dir_.write("passwd", passwd);
    conf_ = dir_.file("nsswitch.conf");
    pw_ = dir_.file("passwd");
    // The socket file is never created here except in one test; while it is absent, the
    // cache-daemon check does not block a decision.
    sock_ = dir_.file("socket");
    UserFiles files = {conf_.c_str(), pw_.c_str(), sock_.c_str()};
    // The buffer is filled with 'Z' so a missing terminator would show; a size of 0 still gets one
    // byte so data() is valid, though nothing is written to it.
    std::vector<char> out(size > 0 ? static_cast<size_t>(size) : 1, 'Z');
    int n = files_user_name(files, uid, out.data(), size);
    if (n < 0) {
      // Whenever the result is undecided, out must be left as an empty string.
      EXPECT_TRUE(size <= 0 || out[0] == '\0');
      return "?";
    }
    // With a size of 0 nothing is written, so the name is taken as empty and the returned length
    // must be 0.
    std::string name = size > 0 ? std::string(out.data()) : std::string();
    EXPECT_EQ(static_cast<size_t>(n), name.size());
    return name;
  }

  testkit::TempDir dir_{"tmruf"};
  std::string conf_, pw_, sock_;
};

// A case is decided only when passwd appears on exactly one line with "files" first; an empty
// list, another first service, any '[' anywhere, a second passwd line or a name matching only
// without regard to case all give "?".
TEST_F(UserFilesTest, OnlyAFilesFirstPasswdLineIsDecided) {
  struct Case {
    const char* conf;
    const char* want;
  } cases[] = {
      {"passwd: files\n", "alice"},
      {"passwd:         files systemd\ngroup:          files systemd\n", "alice"},
      {"# name service\n  passwd :files\n", "alice"},
      {"#passwd: nis\npasswd: files # nis later\n", "alice"},
      {"passwd: files", "alice"},  // no final newline
      {"passwd: systemd files\n", "?"},
      {"passwd: compat\n", "?"},
      {"passwd:\n", "?"},
      {"passwd: files [NOTFOUND=return] nis\n", "?"},
      {"passwd: files[SUCCESS=continue] nis\n", "?"},
      {"hosts: files [NOTFOUND=return] dns\npasswd: files\n", "?"},
      {"passwd: files\npasswd: nis\n", "?"},
      {"PASSWD: files\n", "?"},
      {"group: files\n", "?"},
      {"", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(decide(c.conf, kPasswd), c.want) << c.conf;
}

TEST_F(UserFilesTest, AnEntryIsTakenOnlyWhenNoEarlierLineCouldReadOtherwise) {
  // More than 9000 bytes of lines with id 7 overflow the 8191-byte read buffer, so alice's entry
  // is found only after a partial line is carried over to a refill.
  std::string lines_before;
  while (lines_before.size() < 9000) lines_before += "user" + std::to_string(lines_before.size()) + ":x:7:7::/:/bin/sh\n";
  struct Case {
    std::string passwd;
    const char* want;
  } cases[] = {
      {kPasswd, "alice"},
      {"\n# staff\n\t\nalice:x:1000:1000:Alice:/home/alice:/bin/sh\n", "alice"},
      {"alice:x:1000:1000\n", "alice"},
      {"alice:x:01000:1000:::\n", "alice"},
      {"alice:x:1000:1000::/home/alice:/bin/sh", "alice"},
      {"first:x:1000:1:::\nsecond:x:1000:1:::\n", "first"},
      {":x:1000:1000:::\n", ""},
      {lines_before + "alice:x:1000:1000:::\n", "alice"},
      {"  bob:x:1000:1000:::\n", "?"},
      {"+alice:x:1000:1000:::\n", "?"},
      {"+::::::\nalice:x:1000:1000:::\n", "?"},
      {"-bob:x:1000:1000:::\nalice:x:1000:1000:::\n", "?"},
      {"bob:x: 1000:1:::\nalice:x:1000:1000:::\n", "?"},
      {"bob:x:1000x:1:::\nalice:x:1000:1000:::\n", "?"},
      {"big:x:4294968296:1:::\nalice:x:1000:1000:::\n", "?"},
      {"garbage\nalice:x:1000:1000:::\n", "?"},
      {"alice:x:1000:abc:::\n", "?"},
      {"alice:x:1000:\n", "?"},
      {"root:x:0:0:::\n", "?"},
      {std::string(9000, 'a') + "\nalice:x:1000:1000:::\n", "?"},
      {std::string("bob:x:\0:1:::\nalice:x:1000:1000:::\n", 33), "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(decide("passwd: files\n", c.passwd), c.want) << c.passwd.substr(0, 60);
}

TEST_F(UserFilesTest, NameIsCutToTheCallersBuffer) {
  // A 3-byte buffer takes "al" and its terminator.
  EXPECT_EQ(decide("passwd: files\n", kPasswd, kAlice, 3), "al");
  EXPECT_EQ(decide("passwd: files\n", kPasswd, kAlice, 0), "");
}

TEST_F(UserFilesTest, MissingFilesOrACacheDaemonLeaveItToTheLibrary) {
  EXPECT_EQ(decide("passwd: files\n", kPasswd), "alice");
  // Once the socket file exists, stat succeeds and the files no longer decide.
  dir_.write("socket", "");
  EXPECT_EQ(decide("passwd: files\n", kPasswd), "?");
  std::string missing = dir_.file("none");
  UserFiles no_conf = {missing.c_str(), pw_.c_str(), missing.c_str()};
  UserFiles no_passwd = {conf_.c_str(), missing.c_str(), missing.c_str()};
  char out[16];
  // A configuration that cannot be read and a password file that cannot be opened both give -1.
  EXPECT_EQ(files_user_name(no_conf, kAlice, out, sizeof out), -1);
  EXPECT_EQ(files_user_name(no_passwd, kAlice, out, sizeof out), -1);
}

// On this machine, whatever its configuration, the name is the library's.
TEST(UserFilesSystemTest, SessionUserIsTheLibrarysName) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[16384];
  ASSERT_EQ(::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found), 0);
  ASSERT_NE(found, nullptr);
  char out[256];
  int n = files_user_name(kSystemUserFiles, ::getuid(), out, sizeof out);
  // The files' answer is checked only when they decide; otherwise sys_user_name must still match
  // the library.
  if (n >= 0) {
    EXPECT_STREQ(out, found->pw_name);
  }
  ASSERT_GE(sys_user_name(out, sizeof out), 0);
  EXPECT_STREQ(out, found->pw_name);
}

}  // namespace
}  // namespace tmr
