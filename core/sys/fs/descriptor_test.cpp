// descriptor_test.cpp - bare descriptors, and what a command inherits.
#include "core/sys/fs/descriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "core/err/err.h"
#include "core/files/files.h"
#include "core/sys/proc/command_pipe.h"
#include "core/sys/fs/local_file.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

TEST(Descriptor, OpensReadOnlyAndCloses) {
  int fds = testkit::open_fd_count();
  int fd = sys_open_readonly("/dev/null");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(testkit::open_fd_count(), fds + 1);
  EXPECT_EQ(sys_close(fd), 0);
  EXPECT_EQ(testkit::open_fd_count(), fds);
  raz_err();
  EXPECT_EQ(sys_open_readonly("/no/such/file"), -E_NOTFOUND);
  EXPECT_STREQ(err_name(), "/no/such/file");
}

TEST(Descriptor, CommandsInheritOnlyTheStandardDescriptors) {
  testkit::TempDir tmp;
  // Holds the lowest free number, which ls takes for its directory.
  int low = sys_open_readonly("/dev/null");
  int reserve = sys_open_readonly("/dev/null");
  int fn = loc_open(tmp.file("kept").c_str(), "w+");
  int pipe_fn = loc_popen("sleep 0", "r");
  ASSERT_GE(reserve, 0);
  ASSERT_GE(fn, 1);
  ASSERT_GE(pipe_fn, 1);
  std::FILE* f = nullptr;
  ASSERT_EQ(popenw32("ls -1 /proc/self/fd", "r", &f), 0);
  int own = fileno(f);
  std::string out = "\n";
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  EXPECT_EQ(pclosew32(f), 0);
  EXPECT_NE(out.find("\n0\n1\n"), std::string::npos) << out;
  // None of ours: the reserve, the file, the other command's pipe, and the
  // read end of this command's own pipe.
  for (int fd : {reserve, fileno(loc_stream(fn)), fileno(loc_stream(pipe_fn)), own})
    EXPECT_EQ(out.find("\n" + std::to_string(fd) + "\n"), std::string::npos) << fd << out;
  EXPECT_EQ(loc_close(pipe_fn), 0);
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_EQ(sys_close(reserve), 0);
  EXPECT_EQ(sys_close(low), 0);
}

}  // namespace
}  // namespace tmr
