// file_cut_test.cpp - making a file n bytes long: extension, cut, kept
// permissions, failures that leave the file as it was.
#include "tests/support/test_support.h"
#include "core/sys/fs/file_cut.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/err/err.h"

namespace tmr {
namespace {

// Each test gets a fresh temporary directory holding only the path file_, with the error state
// cleared; TearDown disarms any pending copy fault so that a test that stops early cannot make the
// next test's copy fail.
class FileCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    file_ = dir_ + "/f.dat";
    raz_err();
  }
  void TearDown() override {
    sys_file_cut_fault(0, 0);
    raz_err();
  }
  void put(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  std::string get() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts the directory's entries: a count of 1 after a call shows that no temporary file was
  // left beside f.dat.
  int entries() const {
    auto it = std::filesystem::directory_iterator(dir_);
    return static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
  }
  testkit::TempDir tmp_{"tmrcut"};
  std::string dir_ = tmp_.path(), file_;
};

// The cases cover a cut, an extension with zero bytes, an equal length, a cut to zero, and an
// empty file extended past two 1024-byte pieces (2100 = 1024 + 1024 + 52); the 0640 bits set
// before each call must survive the replacement.
TEST_F(FileCut, LengthsKeptBytesAndPermissions) {
  struct Case {
    std::string before;
    int64_t n;
    std::string after;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 5, std::string("abc\0\0", 5)},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {std::string(3000, 'q'), 2500, std::string(2500, 'q')},
      {"", 2100, std::string(2100, '\0')},
  };
  for (const Case& c : cases) {
    put(c.before);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    ASSERT_EQ(sys_file_cut(file_.c_str(), c.n), 0);
    EXPECT_EQ(get(), c.after);
    struct stat st;
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1);
  }
}

// For nth 1 to 3, the nth copy write of a 4000-byte file cut to 2500 fails with EIO; the call must
// return a negative error named by the path and leave the content and the entry count unchanged.
TEST_F(FileCut, FailuresLeaveTheFileAndNoTemporary) {
  const std::string original(4000, 'x');
  for (int nth = 1; nth <= 3; ++nth) {
    put(original);
    sys_file_cut_fault(nth, EIO);
    EXPECT_LT(sys_file_cut(file_.c_str(), 2500), 0);
    EXPECT_STREQ(err_name(), file_.c_str());
    raz_err();
    EXPECT_EQ(get(), original);
    EXPECT_EQ(entries(), 1);
  }
  // Disarms the fault, so the missing path fails on its own.
  sys_file_cut_fault(0, 0);
  EXPECT_LT(sys_file_cut((dir_ + "/missing").c_str(), 1), 0);
  raz_err();
  EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace tmr
