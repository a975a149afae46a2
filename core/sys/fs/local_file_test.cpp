// local_file_test.cpp - the table of local files and the operations on open
// files.
#include "core/sys/fs/local_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Each test gets its own temporary directory through `tmp_`.
class LocalFileTest : public ::testing::Test {
 protected:
  // Opens `name` of the temporary directory as a file number.
  int open_file(const std::string& name, int flags, const char* mode) {
    std::string path = tmp_.file(name);
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << path;
    // loc_fdopen takes the descriptor, closing it itself if wrapping fails.
    return loc_fdopen(path.c_str(), fd, mode);
  }

  testkit::TempDir tmp_;
};

TEST_F(LocalFileTest, ReadsWritesAndMoves) {
  int fn = open_file("data", O_RDWR | O_CREAT, "r+");
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_kind(fn), kLocFile);
  EXPECT_EQ(loc_fwrite(fn, "hello world", 11), 0);
  EXPECT_EQ(loc_fflush(fn), 0);
  // The arguments are (fn, whence, offset): 0 from the start, 1 from the current position, 2 from
  // the end.
  EXPECT_EQ(loc_fseek(fn, 0, 0), 0);
  char buf[64] = {};
  EXPECT_EQ(loc_fread(fn, 1, buf), 1);  // a single character
  EXPECT_EQ(buf[0], 'h');
  EXPECT_EQ(loc_fread(fn, 5, buf), 5);
  EXPECT_EQ(std::string(buf, 5), "ello ");
  int64_t pos = -1;
  EXPECT_EQ(loc_ftell(fn, &pos), 0);
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(loc_feof(fn), 0);
  // From position 6 only the 5 bytes of "world" remain, so asking 64 gives 5.
  EXPECT_EQ(loc_fread(fn, 64, buf), 5);  // short near the end, no error
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_NE(loc_feof(fn), 0);
  EXPECT_EQ(loc_fread(fn, 1, buf), 0);
  // From the end (11) minus 3 gives position 8, so the next three bytes are "rld".
  EXPECT_EQ(loc_fseek(fn, 2, -3), 0);
  EXPECT_EQ(loc_fread(fn, 3, buf), 3);
  EXPECT_EQ(std::string(buf, 3), "rld");
  // After reading to 11, going back 4 gives position 7.
  EXPECT_EQ(loc_fseek(fn, 1, -4), 0);
  EXPECT_EQ(loc_ftell(fn, &pos), 0);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(loc_fread(fn, 0, buf), 0);

  raz_err();
  std::string path = tmp_.file("data");
  // Whence 3 is refused before any system call, and the error is named by the file's path.
  EXPECT_EQ(loc_fseek(fn, 3, 0), -E_INVALID);
  EXPECT_EQ(std::string(err_name()), path);
  EXPECT_EQ(loc_fread(fn, -1, buf), -E_INVALID);
  EXPECT_EQ(loc_fwrite(fn, buf, -1), -E_INVALID);
  raz_err();
  // From position 7, going back 100 would land at -93, which the system refuses with EINVAL,
  // mapped to E_SYSTEM.
  EXPECT_EQ(loc_fseek(fn, 1, -100), -E_SYSTEM);  // EINVAL: before the start
  EXPECT_EQ(std::string(err_name()), path);
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_EQ(loc_kind(fn), kLocFree);
  EXPECT_EQ(loc_stream(fn), nullptr);
}

TEST_F(LocalFileTest, ReadsDataAppendedAfterTheEnd) {
  int fn = open_file("grow", O_RDWR | O_CREAT, "r+");
  ASSERT_GE(fn, 1);
  char buf[8];
  // The read at the end returns 0; the next read after another descriptor appends "ab" returns
  // those 2 bytes.
  EXPECT_EQ(loc_fread(fn, 8, buf), 0);
  int other = ::open(tmp_.file("grow").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(::write(other, "ab", 2), 2);
  ::close(other);
  EXPECT_EQ(loc_fread(fn, 8, buf), 2);
  EXPECT_EQ(loc_close(fn), 0);
}

TEST_F(LocalFileTest, WritesAndReadsByPositionWithoutMovingTheStream) {
  int fn = open_file("pos", O_RDWR | O_CREAT, "r+");
  ASSERT_GE(fn, 1);
  EXPECT_EQ(loc_fwrite(fn, "abcdef", 6), 0);
  EXPECT_EQ(loc_fflush(fn), 0);
  EXPECT_EQ(loc_fseek(fn, 0, 2), 0);
  EXPECT_EQ(loc_pwrite(fn, 4, "XY", 2), 0);   // over the data
  // The file is 6 bytes long, so writing at 10 leaves bytes 6 to 9 as zeros and makes it 11 bytes
  // long.
  EXPECT_EQ(loc_pwrite(fn, 10, "Z", 1), 0);   // past the end: a hole of zeros
  char buf[16] = {};
  EXPECT_EQ(loc_pread(fn, 0, 16, buf), 11);
  EXPECT_EQ(std::string(buf, 11), std::string("abcdXY\0\0\0\0Z", 11));
  int64_t pos = -1;
  EXPECT_EQ(loc_ftell(fn, &pos), 0);
  // Neither positional call moved the stream from 2, and the next read sees the "X" written at 4.
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(loc_fread(fn, 3, buf), 3);
  EXPECT_EQ(std::string(buf, 3), "cdX");
  raz_err();
  EXPECT_EQ(loc_pwrite(fn, -1, "x", 1), -E_INVALID);
  EXPECT_EQ(loc_pwrite(fn, 0, "x", -1), -E_INVALID);
  EXPECT_EQ(loc_close(fn), 0);
  int ro = open_file("pos", O_RDONLY, "r");
  raz_err();
  EXPECT_LT(loc_pwrite(ro, 0, "x", 1), 0);  // EBADF
  EXPECT_EQ(std::string(err_name()), tmp_.file("pos"));
  EXPECT_EQ(loc_close(ro), 0);
}

TEST_F(LocalFileTest, FailedReadAndWriteAreErrors) {
  int fn = open_file("ro", O_RDONLY | O_CREAT, "r");
  ASSERT_GE(fn, 1);
  raz_err();
  // The write may sit in the stream buffer, so its EBADF may show only at the flush; the sum is
  // negative if either call failed.
  EXPECT_LT(loc_fwrite(fn, "x", 1) + loc_fflush(fn), 0);  // EBADF at write-out
  EXPECT_EQ(std::string(err_name()), tmp_.file("ro"));
  EXPECT_EQ(loc_close(fn), 0);
  int wo = open_file("wo", O_WRONLY | O_CREAT, "w");
  char c;
  // Reading a write-only file fails for a one-byte read and for a longer one alike.
  EXPECT_EQ(loc_fread(wo, 1, &c), -E_SYSTEM);
  EXPECT_EQ(loc_fread(wo, 4, &c), -E_SYSTEM);
  EXPECT_EQ(loc_close(wo), 0);
}

// Covers below range, zero, past the table, and a free entry.
TEST(LocalFile, FileNumbersThatAreNotOpen) {
  int free_fn = loc_free();
  ASSERT_GE(free_fn, 1);
  char buf[4];
  int64_t v;
  for (int fn : {0, -1, kLocCount, free_fn}) {
    struct Op {
      const char* name;
      int result;
    };
    raz_err();
    // The list's initializers run in order, so loc_close fails first; the test expects its name to
    // remain the error name after the later failures.
    const Op ops[] = {
        {"loc_close", loc_close(fn)},
        {"loc_ftell", loc_ftell(fn, &v)},
        {"loc_fseek", loc_fseek(fn, 0, 0)},
        {"loc_fflush", loc_fflush(fn)},
        {"loc_fread", loc_fread(fn, 1, buf)},
        {"loc_fwrite", loc_fwrite(fn, buf, 1)},
        {"loc_pwrite", loc_pwrite(fn, 0, buf, 1)},
        {"loc_lock", loc_lock(fn, kLockTake, 0, 1)},
    };
    for (const auto& op : ops) EXPECT_EQ(op.result, -E_INVALID) << op.name << " " << fn;
    EXPECT_STREQ(err_name(), "loc_close");
    // loc_feof reports 0 rather than an error for a number that is not open.
    EXPECT_EQ(loc_feof(fn), 0);
  }
}

TEST(LocalFile, PipeGivesTheExitCode) {
  struct Case {
    const char* command;
    const char* output;
    int result;
  };
  const Case cases[] = {
      {"sh -c 'echo hi; exit 4'", "hi\n", 4},
      {"echo a b", "a b\n", 0},
      {"sh -c 'kill -9 $$'", "", -E_SYSTEM},  // ended by a signal
  };
  // Each case checks the output, then the exit code or, after a signal, -E_SYSTEM named by the
  // command.
  for (const auto& c : cases) {
    int fn = loc_popen(c.command, "r");
    ASSERT_GE(fn, 1) << c.command;
    EXPECT_EQ(loc_kind(fn), kLocPipe);
    char buf[32] = {};
    int n = loc_fread(fn, sizeof buf, buf);
    // A failed read returns a negative count, which is taken as no output.
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), c.output);
    raz_err();
    EXPECT_EQ(loc_close(fn), c.result) << c.command;
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), c.command);
    }
  }
  raz_err();
  EXPECT_EQ(loc_popen("/no/such/program", "r"), -E_NOTFOUND);
  // The failed start must leave no child process behind.
  EXPECT_FALSE(testkit::has_child());
}

TEST(LocalFile, FullTableAndWrapFailuresLeakNothing) {
  int fds = testkit::open_fd_count();
  std::vector<int> open;
  while (loc_free() != 0) {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int fn = loc_fdopen("/dev/null", fd, "r");
    ASSERT_GE(fn, 1);
    open.push_back(fn);
  }
  // kLocCount - 1 numbers fit, since entry 0 is never handed out.
  EXPECT_EQ(open.size(), static_cast<size_t>(kLocCount - 1));
  raz_err();
  // The descriptor opened inline is closed by loc_fdopen's failure path, which the descriptor
  // count at the end checks.
  EXPECT_EQ(loc_fdopen("extra", ::open("/dev/null", O_RDONLY | O_CLOEXEC), "r"), -E_NFILES);
  EXPECT_STREQ(err_name(), "extra");
  EXPECT_EQ(loc_popen("echo never", "r"), -E_NFILES);
  EXPECT_FALSE(testkit::has_child());
  for (int fn : open) EXPECT_EQ(loc_close(fn), 0);

  struct Case {
    const char* mode;
    SysCall fault;
    int error;
  };
  // SysCall::kCount marks a case with no injected fault.
  const Case cases[] = {
      {"x", SysCall::kCount, E_INVALID},
      {"r+q", SysCall::kCount, E_INVALID},
      {"", SysCall::kCount, E_INVALID},
      {"r", SysCall::kFdopen, E_NOMEM},
      {"w", SysCall::kCount, E_SYSTEM},  // fdopen refuses writing a read-only fd
  };
  for (const auto& c : cases) {
    // The injected ENOMEM makes fdopen fail and is reported as E_NOMEM.
    if (c.fault != SysCall::kCount) sys_fault_set(c.fault, 0, ENOMEM);
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(loc_fdopen("null", fd, c.mode), -c.error) << c.mode;
  }
  // Every failure closed its descriptor, so the count is back to where it started.
  EXPECT_EQ(testkit::open_fd_count(), fds);
}

}  // namespace
}  // namespace tmr
