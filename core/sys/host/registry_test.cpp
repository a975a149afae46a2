// registry_test.cpp - the registry tree, its values and their copy into the
// environment.
#include "core/sys/host/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sys/base/sys_errno.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testkit::EnvGuard;

// SetUp points TMRREG at the temporary directory, so regkey, regval and regenv resolve every key
// below tmp_ and never reach kRegDefaultRoot.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TMRREG", tmp_.path().c_str(), 1); }
  // Clears the system error that failing calls leave set, so the next test starts from 0.
  void TearDown() override { set_syserr(0); }

  // Writes the values file of key `key` (a path below the root).
  void put_key(const std::string& key, const std::string& values) {
    // Each path part becomes a real directory, which open_subkey requires; reg_load then finds the
    // values file inside the key's directory.
    std::filesystem::create_directories(tmp_.path() + "/" + key);
    std::ofstream(tmp_.path() + "/" + key + "/values") << values;
  }

  testkit::TempDir tmp_;
  EnvGuard reg_{"TMRREG"};
};

TEST_F(RegistryTest, CopiesKeyIntoEnvironment) {
  EnvGuard path("PATH"), dir("TMRDIR"), a("TMRT_A"), b("TMRT_B"), c("TMRT_C");
  setenv("TMRDIR", "/preset", 1);
  unsetenv("TMRT_A");
  unsetenv("TMRT_B");
  setenv("TMRT_C", "kept", 1);
  put_key("HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol",
          "# installation\n"
          "PATH=/opt/tamrol/bin\n"
          "TMRDIR=/from/registry\n"
          "\n"
          "TMRT_A=alpha\r\n"
          "TMRT_B%=%TMRT_A%/x/%TMRDIR%/%TMRT_NOT_SET%\n"
          "TMRT_C=replaced\n");
  // An empty subpath falls back to "Tamrol/Tamrol"; the comment line, the blank line and the "\r"
  // before "\n" are skipped or trimmed by reg_next.
  EXPECT_EQ(regenv(""), 0);
  EXPECT_STREQ(std::getenv("PATH"), "/opt/tamrol/bin");    // always replaced
  EXPECT_STREQ(std::getenv("TMRDIR"), "/preset");          // set by the caller
  EXPECT_STREQ(std::getenv("TMRT_A"), "alpha");
  // TMRT_A was set by an earlier line of the same key, so it expands to "alpha"; "x/" followed by
  // "/preset" gives the double slash; the unset name is kept with its percent signs.
  EXPECT_STREQ(std::getenv("TMRT_B"), "alpha/x//preset/%TMRT_NOT_SET%");
  // TMRT_C was already set and is not in kOverride, so the registry line is skipped.
  EXPECT_STREQ(std::getenv("TMRT_C"), "kept");
}

// regstr refuses the dword with EINVAL, and regenv stops at that line: earlier setenv calls stay,
// later lines are never read.
TEST_F(RegistryTest, OtherTypeFailsTheCopy) {
  EnvGuard a("TMRT_A"), b("TMRT_B");
  unsetenv("TMRT_A");
  unsetenv("TMRT_B");
  put_key("HKEY_LOCAL_MACHINE/Software/Acme/App",
          "TMRT_A=first\nTMRT_N:dword=12\nTMRT_B=after\n");
  set_syserr(0);
  EXPECT_EQ(regenv("Acme/App"), -1);
  EXPECT_EQ(sys_errno(), EINVAL);
  EXPECT_STREQ(std::getenv("TMRT_A"), "first");  // what was set stays set
  EXPECT_EQ(std::getenv("TMRT_B"), nullptr);
}

TEST_F(RegistryTest, MissingOrBadKeys) {
  EnvGuard a("TMRT_A");
  unsetenv("TMRT_A");
  // A missing sub-key makes regkey return null, which regenv treats as nothing to copy.
  EXPECT_EQ(regenv("No/Such/Key"), 0);      // nothing copied, not an error
  // open_subkey refuses "..", so the walk cannot climb out of the root.
  EXPECT_EQ(regenv("../../etc"), 0);        // never leaves the root
  put_key("HKEY_LOCAL_MACHINE/Software/Bad", "TMRT_A=1\nthis line has no sign\n");
  // TMRT_A=1 is set before the line without "=" makes reg_next return -1.
  EXPECT_EQ(regenv("Bad"), -1);
  put_key("HKEY_LOCAL_MACHINE/Software/Empty", "");
  // An empty values file loads (reg_load gives 1) but holds no value, so reg_next returns 0 at
  // once.
  EXPECT_EQ(regenv("Empty"), 0);
  std::filesystem::create_directories(tmp_.path() + "/HKEY_LOCAL_MACHINE/Software/NoValues");
  // A key without a values file makes reg_load return 0, which is not an error.
  EXPECT_EQ(regenv("NoValues"), 0);
}

TEST_F(RegistryTest, ReadsValues) {
  EnvGuard h("TMRT_HOME");
  setenv("TMRT_HOME", "/home/x", 1);
  put_key("HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol",
          "TMRDIR=/opt/tamrol\n"
          "Work%=%TMRT_HOME%/work\n"
          "Count:dword=5\n"
          "Long=" + std::string(256, 'x') + "\n"
          "Fits=" + std::string(255, 'y') + "\n");
  put_key("HKEY_CURRENT_USER/Env", "A=user\n");
  struct Case {
    const char* path;
    const char* value;  // null: no value
  };
  // The mixed-case path passes through the case-blind directory scan and reg_name_is; "..", an
  // empty part from "//", an unknown root and a path without "/" are all refused by regkey.
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/TMRDIR", "/opt/tamrol"},
      {"HKEY_LOCAL_MACHINE/SOFTWARE/tamrol/TAMROL/tmrdir", "/opt/tamrol"},  // any case
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/Work", "/home/x/work"},
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/Count", nullptr},  // not a string
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/Long", nullptr},   // 256 characters
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/Missing", nullptr},
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/Other/TMRDIR", nullptr},
      {"HKEY_CURRENT_USER/Env/A", "user"},
      {"HKEY_LOCAL_MACHINE/Software/Tamrol/../Tamrol/TMRDIR", nullptr},
      {"HKEY_LOCAL_MACHINE/Software//Tamrol/Tamrol/TMRDIR", nullptr},
      {"HKEY_OTHER/Software/Tamrol/Tamrol/TMRDIR", nullptr},
      {"HKEY_LOCAL_MACHINE", nullptr},
  };
  for (const auto& c : cases) {
    const char* v = regval(c.path);
    if (c.value == nullptr) {
      EXPECT_EQ(v, nullptr) << c.path;
    } else {
      ASSERT_NE(v, nullptr) << c.path;
      EXPECT_STREQ(v, c.value) << c.path;
    }
  }
  const char* fits = regval("HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/Fits");
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(std::string(fits), std::string(255, 'y'));

  // regkey returns the text after the last "/" as the value name and stores the resolved directory
  // of the key.
  RegKey key;
  const char* name = regkey("HKEY_CURRENT_USER/Env/A", &key);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(std::string(key.dir), tmp_.path() + "/HKEY_CURRENT_USER/Env");
}

TEST(RegistryText, Conversion) {
  EnvGuard a("TMRT_A");
  setenv("TMRT_A", "abc", 1);
  struct Case {
    const char* raw;
    int type;
    size_t size;
    int result;
    const char* text;  // when result is 0
  };
  // kRegString copies text as is, "%" included; "12345" needs 6 bytes with the terminator, so size
  // 6 fits and "123456" returns 7; "x%TMRT_A%" needs 5 for "xabc", so size 4 returns 5; "%%" names
  // nothing and is kept; an unmatched "%" is copied; an unset name is kept and the scan resumes at
  // the next "%".
  const Case cases[] = {
      {"plain %TMRT_A%", kRegString, 32, 0, "plain %TMRT_A%"},
      {"12345", kRegString, 6, 0, "12345"},
      {"123456", kRegString, 6, 7, nullptr},
      {"%TMRT_A%-%TMRT_A%", kRegExpand, 32, 0, "abc-abc"},
      {"x%TMRT_A%", kRegExpand, 5, 0, "xabc"},  // just fits
      {"x%TMRT_A%", kRegExpand, 4, 5, nullptr},
      {"%%a%", kRegExpand, 32, 0, "%%a%"},
      {"50% off", kRegExpand, 32, 0, "50% off"},
      {"%TMRT_UNSET_X%%TMRT_A%", kRegExpand, 32, 0, "%TMRT_UNSET_X%abc"},
      {"", kRegExpand, 1, 0, ""},
  };
  for (const auto& c : cases) {
    char out[64];
    // Filling with "?" makes STREQ fail when no terminator was written.
    std::memset(out, '?', sizeof out);
    EXPECT_EQ(regstr(c.raw, c.type, c.size, out), c.result) << c.raw << " " << c.size;
    if (c.result == 0) {
      EXPECT_STREQ(out, c.text);
    }
  }
  set_syserr(0);
  char out[8];
  EXPECT_EQ(regstr("5", kRegDword, sizeof out, out), -1);
  EXPECT_EQ(sys_errno(), EINVAL);
  set_syserr(0);
}

TEST(RegistryText, ValueLines) {
  struct Case {
    const char* bytes;
    const char* parsed;  // "name/type/data;" per value, "!" for a bad line
  };
  // The first "=" ends the name, so "x=y" is the data; a trailing "%" or an empty name before ":"
  // leaves no name; an unknown type word is refused; a bad line returns -1 after the good values
  // before it.
  const Case cases[] = {
      {"A=1\nB%=%A%\nC:dword=7\nD:binary=0a0b\n", "A/1/1;B/2/%A%;C/4/7;D/3/0a0b;"},
      {"# note\n\n\r\nA=x=y\r\n", "A/1/x=y;"},
      {"A=", "A/1/;"},
      {"A=last line without end", "A/1/last line without end;"},
      {"=x\n", "!"},
      {"%=x\n", "!"},
      {":dword=1\n", "!"},
      {"A:float=1\n", "!"},
      {"no sign\n", "!"},
      {"A=1\nB\n", "A/1/1;!"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    size_t pos = 0;
    RegValue v;
    int r;
    size_t len = std::strlen(c.bytes);
    while ((r = reg_next(c.bytes, len, &pos, &v)) == 1)
      out += std::string(v.name, v.name_len) + "/" + std::to_string(v.type) + "/" +
             std::string(v.data, v.data_len) + ";";
    if (r < 0) out += "!";
    EXPECT_EQ(out, c.parsed) << c.bytes;
  }
  const char zero[] = "A=1\0x\n";
  size_t pos = 0;
  RegValue v;
  // sizeof zero - 1 drops only the literal's own terminator, so the zero byte inside the line
  // stays within len and the line is refused.
  EXPECT_EQ(reg_next(zero, sizeof zero - 1, &pos, &v), -1);
}

}  // namespace
}  // namespace tmr
