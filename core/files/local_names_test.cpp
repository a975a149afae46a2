// local_names_test.cpp - local files reached by logical names.
#include "core/files/local_names.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Each test gets its own temporary folder, and the descriptor count is taken when the fixture is
// built, before the test body runs; TearDown then fails any test that leaves a file number open.
class LocalNamesTest : public ::testing::Test {
 protected:
  std::string name(const std::string& file) { return tmp_.file(file); }
  void put(const std::string& file, const std::string& text) {
    std::ofstream(tmp_.file(file)) << text;
  }
  std::string content(const std::string& file) {
    std::ifstream in(tmp_.file(file));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Reads at most 64 bytes; a negative count from loc_fread yields an empty string rather than a
  // bad length.
  std::string read_all(int fn) {
    char buf[64];
    int n = loc_fread(fn, sizeof buf, buf);
    return std::string(buf, n > 0 ? n : 0);
  }

  testkit::TempDir tmp_;
  int fds_ = testkit::open_fd_count();
  void TearDown() override { EXPECT_EQ(testkit::open_fd_count(), fds_); }
};

TEST_F(LocalNamesTest, OpensByStreamMode) {
  raz_err();
  // A missing file opened with "r" fails, and the error is named by the mapped path.
  EXPECT_EQ(loc_open(name("missing").c_str(), "r"), -E_NOTFOUND);
  EXPECT_EQ(std::string(err_name()), name("missing"));

  int fn = loc_open(name("new$txt").c_str(), "w+b");  // suffix becomes ".txt"
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_fwrite(fn, "abc", 3), 0);
  EXPECT_EQ(loc_fseek(fn, 0, 0), 0);
  EXPECT_EQ(read_all(fn), "abc");
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_EQ(content("new.txt"), "abc");

  // Mode "a" writes after the existing bytes, so "abc" becomes "abcd".
  fn = loc_open(name("new$txt").c_str(), "a");
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_fwrite(fn, "d", 1), 0);
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_EQ(content("new.txt"), "abcd");

  raz_err();
  // A mode with a ",ccs=" suffix is refused. The error is named by the mapped "new.txt", not the
  // logical "new$txt", which shows errors use the local path.
  EXPECT_EQ(loc_open(name("new$txt").c_str(), "r,ccs=UTF-8"), -E_INVALID);
  EXPECT_EQ(std::string(err_name()), name("new.txt"));
  raz_err();
  EXPECT_EQ(loc_open("Q%APP.x", "r"), -E_NOTFOUND);  // no volume Q: no path
  EXPECT_STREQ(err_name(), "Q%APP.x");
  // The open system call is made to fail with EMFILE, which comes back as E_NFILES.
  sys_fault_set(SysCall::kOpen, 0, EMFILE);
  EXPECT_EQ(loc_open(name("new$txt").c_str(), "r"), -E_NFILES);
}

TEST_F(LocalNamesTest, OpensByRequestFlags) {
  put("old", "abc");
  struct Case {
    const char* file;
    int flags;
    int perm;
    const char* write;
    int result;  // > 0: opened; else the error
    const char* after;
  };
  // The rows run in order on the same "old" file, so each "after" builds on the one before. "abc"
  // gets "d" appended to make "abcd", then its first byte is overwritten to make "Zbcd", then it
  // is truncated to "w". The exclusive create and the bad flags 3 both fail and leave "w" as it
  // was.
  const Case cases[] = {
      {"made", kOpenRdwr | kOpenCreat | kOpenTrunc | kOpenBinary, kPermRead | kPermWrite, "xy", 1, "xy"},
      {"old", kOpenWronly | kOpenAppend, 0, "d", 1, "abcd"},
      {"old", kOpenRdwr, 0, "Z", 1, "Zbcd"},            // "r+": no truncation
      {"old", kOpenWronly | kOpenTrunc, 0, "w", 1, "w"},
      {"old", kOpenRdwr | kOpenCreat | kOpenExcl, kPermWrite, nullptr, -E_ACCESS, "w"},
      {"none", kOpenRdonly, 0, nullptr, -E_NOTFOUND, nullptr},
      {"old", 3, 0, nullptr, -E_INVALID, "w"},
  };
  for (const auto& c : cases) {
    int fn = loc_sopen(name(c.file).c_str(), c.flags, c.perm);
    if (c.result > 0) {
      ASSERT_GE(fn, 1) << c.file << " " << c.flags;
      EXPECT_EQ(loc_fwrite(fn, c.write, static_cast<int>(std::strlen(c.write))), 0);
      EXPECT_EQ(loc_close(fn), 0);
    } else {
      EXPECT_EQ(fn, c.result) << c.file << " " << c.flags;
    }
    if (c.after != nullptr) {
      EXPECT_EQ(content(c.file), c.after) << c.flags;
    }
  }
  // Created with kPermRead only, so the file ends up with no write bit for anyone.
  int fn = loc_sopen(name("readonly").c_str(), kOpenWronly | kOpenCreat, kPermRead);
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_close(fn), 0);
  struct stat st;
  ASSERT_EQ(::stat(name("readonly").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(LocalNamesTest, StatusFields) {
  put("five", "12345");
  std::filesystem::create_directory(name("dir"));
  struct stat st;
  ASSERT_EQ(::stat(name("five").c_str(), &st), 0);
  int64_t v = -1;
  // Field 0 of a missing file succeeds with 0, while a field such as 8 fails with E_NOTFOUND.
  EXPECT_EQ(loc_stat(0, name("missing").c_str(), &v), 0);
  EXPECT_EQ(v, 0);
  raz_err();
  EXPECT_EQ(loc_stat(8, name("missing").c_str(), &v), -E_NOTFOUND);
  EXPECT_EQ(std::string(err_name()), name("missing"));

  struct Case {
    int field;
    int64_t value;
  };
  const Case cases[] = {
      {8, 5},
      {1, st.st_mode},
      {2, static_cast<int64_t>(st.st_ino)},
      {3, static_cast<int64_t>(st.st_dev)},
      {5, 1},
      {6, st.st_uid},
      {7, st.st_gid},
      {10, st.st_mtime},
      {0, 6},   // readable and writable, not executable
      {42, 6},  // any other field is the access summary
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loc_stat(c.field, name("five").c_str(), &v), 0);
    EXPECT_EQ(v, c.value) << c.field;
  }
  // A directory's access summary is 0, even though it exists.
  EXPECT_EQ(loc_stat(0, name("dir").c_str(), &v), 0);
  EXPECT_EQ(v, 0);
}

// loc_usable answers as field 0 of loc_stat does, on every kind of file.
TEST_F(LocalNamesTest, UsableAgreesWithTheAccessSummary) {
  put("plain", "x");
  put("none", "x");
  put("exec_only", "x");
  put("write_only", "x");
  std::filesystem::create_directory(name("dir"));
  ASSERT_EQ(::chmod(name("none").c_str(), 0), 0);
  ASSERT_EQ(::chmod(name("exec_only").c_str(), 0100), 0);
  ASSERT_EQ(::chmod(name("write_only").c_str(), 0200), 0);
  // The list covers a missing file, a directory, files with no access bits or with only one, and a
  // path that runs through a plain file. loc_stat field 0 must succeed for each, so only the
  // yes/no answer is compared.
  for (const char* f : {"plain", "none", "exec_only", "write_only", "dir", "missing",
                        "plain/below"}) {
    int64_t summary = -1;
    ASSERT_EQ(loc_stat(0, name(f).c_str(), &summary), 0) << f;
    EXPECT_EQ(loc_usable(name(f).c_str()), summary != 0 ? 1 : 0) << f;
  }
  EXPECT_EQ(loc_usable(name("plain").c_str()), 1);
  EXPECT_EQ(loc_usable(name("dir").c_str()), 0);
  EXPECT_EQ(loc_usable(name("missing").c_str()), 0);
}

TEST_F(LocalNamesTest, Removes) {
  put("gone", "x");
  EXPECT_EQ(loc_remove(name("gone").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(name("gone")));
  raz_err();
  EXPECT_EQ(loc_remove(name("gone").c_str()), -E_NOTFOUND);
  EXPECT_EQ(std::string(err_name()), name("gone"));
}

TEST_F(LocalNamesTest, FoldersAndSystemDrive) {
  std::filesystem::create_directories(name("vola/APP"));
  put("vola/APP/.users", "");
  const char* old_dir = std::getenv("TMRDIR");
  std::string saved = old_dir != nullptr ? old_dir : "";
  // Volumes are read from TMRDIR, pointed at the temporary folder; one line maps volume A to
  // "vola".
  setenv("TMRDIR", tmp_.path().c_str(), 1);
  inivol(nullptr);
  std::string volumes = "A:" + name("vola") + "\n";
  ASSERT_EQ(vol_load(volumes.data(), volumes.size()), 1);

  EXPECT_EQ(loc_fldchk("APP"), 0);
  raz_err();
  EXPECT_EQ(loc_fldchk("NOPE"), -E_NOFOLDER);
  EXPECT_STREQ(err_name(), "NOPE");
  setenv("SYSTEMDRIVE", "C:", 1);
  // loc_init on an unknown folder fails before the system drive is saved.
  EXPECT_EQ(loc_init("NOPE"), -E_NOFOLDER);
  EXPECT_EQ(loc_init("APP"), 0);
  EXPECT_STREQ(loc_sysdrive(), "C:");
  // A 20-letter SYSTEMDRIVE is kept as its first 15 letters, "ABCDEFGHIJKLMNO".
  setenv("SYSTEMDRIVE", "ABCDEFGHIJKLMNOPQRST", 1);
  EXPECT_EQ(loc_init("APP"), 0);
  EXPECT_STREQ(loc_sysdrive(), "ABCDEFGHIJKLMNO");
  unsetenv("SYSTEMDRIVE");
  // With SYSTEMDRIVE unset, the saved drive is empty.
  EXPECT_EQ(loc_init("APP"), 0);
  EXPECT_STREQ(loc_sysdrive(), "");

  // The logical name "A%APP.x$dat" maps through volume A to "vola/APP/x.dat", with "$" becoming
  // ".".
  int fn = loc_open("A%APP.x$dat", "w");  // a name on the volume
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_TRUE(std::filesystem::exists(name("vola/APP/x.dat")));

  // TMRDIR is restored and the volumes reloaded, so later tests see the caller's environment.
  if (old_dir != nullptr) {
    setenv("TMRDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMRDIR");
  }
  inivol(nullptr);
}

}  // namespace
}  // namespace tmr
