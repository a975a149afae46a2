// trace_file_test.cpp - trace files are private, never opened through a
// symbolic link, and replace an older file.
#include "tests/support/test_support.h"
#include "core/sys/fs/trace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tmr {
namespace {

namespace fs = std::filesystem;

class TraceFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
  static std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  testkit::TempDir tmp_{"trace_file_test"};
  fs::path dir_ = tmp_.path();
};

TEST_F(TraceFile, NewFileIsPrivate) {
  mode_t old = umask(0);  // even with a permissive umask
  fs::path p = dir_ / "t.tra";
  std::FILE* f = trace_fopen(p.c_str());
  umask(old);
  ASSERT_NE(f, nullptr);
  std::fputs("ligne\n", f);
  std::fclose(f);
  EXPECT_EQ(mode_of(p), 0600u);
  EXPECT_EQ(read_all(p), "ligne\n");
}

TEST_F(TraceFile, OlderFileIsReplacedAndMadePrivate) {
  fs::path p = dir_ / "t.tra";
  std::ofstream(p) << "ancien contenu";
  chmod(p.c_str(), 0644);
  std::FILE* f = trace_fopen(p.c_str());
  ASSERT_NE(f, nullptr);
  std::fputs("neuf", f);
  std::fclose(f);
  EXPECT_EQ(read_all(p), "neuf");
  EXPECT_EQ(mode_of(p), 0600u);
}

TEST_F(TraceFile, SymbolicLinkIsRefused) {
  fs::path target = dir_ / "cible";
  std::ofstream(target) << "intact";
  fs::path link = dir_ / "t.tra";
  fs::create_symlink(target, link);
  EXPECT_EQ(trace_fopen(link.c_str()), nullptr);
  EXPECT_EQ(read_all(target), "intact");  // not truncated through the link

  fs::path dangling = dir_ / "d.tra";
  fs::create_symlink(dir_ / "absent", dangling);
  EXPECT_EQ(trace_fopen(dangling.c_str()), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "absent"));  // not created through the link
}

TEST_F(TraceFile, NotARegularFileIsRefused) {
  EXPECT_EQ(trace_fopen(dir_.c_str()), nullptr);  // a directory
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(trace_fopen(fifo.c_str()), nullptr);
  EXPECT_EQ(trace_fopen((dir_ / "absent" / "t.tra").c_str()), nullptr);
}

// The data servers' traces: appended to, private, and refused through a
// link (to a file or dangling) or on anything but a regular file.
TEST_F(TraceFile, AppendedTracesKeepWhatWasThereAndRefuseLinks) {
  fs::path p = dir_ / "ora1.tra";
  std::ofstream(p) << "avant\n";
  chmod(p.c_str(), 0644);
  int fd = trace_open_append(p.c_str());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "apres\n", 6), 6);
  close(fd);
  EXPECT_EQ(read_all(p), "avant\napres\n");
  EXPECT_EQ(mode_of(p), 0600u);

  fs::path target = dir_ / "cible";
  std::ofstream(target) << "intact";
  fs::create_symlink(target, dir_ / "l.tra");
  fs::create_symlink(dir_ / "absent", dir_ / "d.tra");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const fs::path& refused : {dir_ / "l.tra", dir_ / "d.tra", dir_ / "fifo", dir_, dir_ / "no" / "t.tra"})
    EXPECT_EQ(trace_open_append(refused.c_str()), -1) << refused;
  EXPECT_EQ(read_all(target), "intact");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

}  // namespace
}  // namespace tmr
