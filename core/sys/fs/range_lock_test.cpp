// range_lock_test.cpp - byte-range locks between real processes.
#include "core/sys/fs/local_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

struct Request {
  char op;  // 'L' lock, 'T' test, 'U' unlock, 'D' open and close another descriptor, 'Q' quit
  int64_t offset;
  int64_t length;
};

int open_rw(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return loc_fdopen(path.c_str(), fd, "r+");
}

// Another process with its own open of the file, doing lock operations on
// request. Created before the test opens the file itself, so that it shares
// none of the test's open files.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    int cmd[2], ans[2];
    if (::pipe(cmd) != 0 || ::pipe(ans) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(cmd[1]);
      ::close(ans[0]);
      serve(path, cmd[0], ans[1]);
      ::_exit(0);
    }
    ::close(cmd[0]);
    ::close(ans[1]);
    out_ = cmd[1];
    in_ = ans[0];
  }
  ~Peer() {
    quit();
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
  }
  int ask(char op, int64_t offset = 0, int64_t length = 0) {
    Request r{op, offset, length};
    int result = -999;
    if (::write(out_, &r, sizeof r) != sizeof r) return -998;
    if (::read(in_, &result, sizeof result) != sizeof result) return -997;
    return result;
  }
  // Ends the process (its locks go with it).
  void quit() {
    if (pid_ <= 0) return;
    ask('Q');
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  static void serve(const std::string& path, int in, int out) {
    int fn = open_rw(path);
    Request r;
    while (::read(in, &r, sizeof r) == sizeof r) {
      int result = 0;
      switch (r.op) {
        case 'L': result = loc_lock(fn, kLockTake, r.offset, r.length); break;
        case 'T': result = loc_lock(fn, kLockTest, r.offset, r.length); break;
        case 'U': result = loc_lock(fn, kLockRelease, r.offset, r.length); break;
        case 'D': result = ::close(::open(path.c_str(), O_RDONLY)); break;
        default: break;
      }
      if (::write(out, &result, sizeof result) != sizeof result || r.op == 'Q') return;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

class RangeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = tmp_.file("sessions");
    std::ofstream(path_) << std::string(4096, 'r');
  }
  testkit::TempDir tmp_;
  std::string path_;
};

TEST_F(RangeLockTest, LockTestAndUnlockBetweenProcesses) {
  Peer peer(path_);
  int fn = open_rw(path_);
  ASSERT_GE(fn, 1);
  EXPECT_EQ(peer.ask('L', 0, 10), 1);
  struct Step {
    int mode;
    int64_t offset, length;
    int result;
  };
  const Step held[] = {
      {kLockTest, 0, 10, 0},   // the same range
      {kLockTest, 5, 10, 0},   // overlapping: busy, not an error
      {kLockTake, 9, 1, 0},
      {kLockTake, 10, 5, 1},   // right after it
      {kLockTest, 20, 5, 1},   // free, and left free
  };
  for (const auto& s : held)
    EXPECT_EQ(loc_lock(fn, s.mode, s.offset, s.length), s.result) << s.mode << " " << s.offset;
  EXPECT_EQ(peer.ask('L', 20, 5), 1);  // the test left it free
  EXPECT_EQ(peer.ask('T', 12, 1), 0);  // ours
  EXPECT_EQ(peer.ask('U', 0, 10), 1);
  EXPECT_EQ(loc_lock(fn, kLockTest, 0, 10), 1);
  EXPECT_EQ(peer.ask('T', 0, 10), 1);  // the test took nothing
  EXPECT_EQ(loc_lock(fn, kLockRelease, 10, 5), 1);
  EXPECT_EQ(peer.ask('T', 10, 5), 1);
  EXPECT_EQ(loc_close(fn), 0);
}

TEST_F(RangeLockTest, LocksOutliveOtherDescriptorsAndEndWithTheProcess) {
  Peer peer(path_);
  int fn = open_rw(path_);
  ASSERT_GE(fn, 1);
  EXPECT_EQ(peer.ask('L', 100, 4), 1);
  EXPECT_EQ(peer.ask('D'), 0);  // the holder closes another descriptor of the file
  EXPECT_EQ(loc_lock(fn, kLockTest, 100, 4), 0);

  EXPECT_EQ(loc_lock(fn, kLockTake, 200, 4), 1);
  ::close(::open(path_.c_str(), O_RDONLY));
  EXPECT_EQ(peer.ask('T', 200, 4), 0);

  peer.quit();
  EXPECT_EQ(loc_lock(fn, kLockTest, 100, 4), 1);  // released with its process
  EXPECT_EQ(loc_close(fn), 0);
}

TEST_F(RangeLockTest, OwnRangeIsBusyThroughEveryOpen) {
  Peer peer(path_);
  int fn = open_rw(path_);
  int again = open_rw(path_);
  ASSERT_GE(again, 1);
  EXPECT_EQ(loc_lock(fn, kLockTake, 0, 585), 1);
  EXPECT_EQ(loc_lock(fn, kLockTest, 0, 585), 0);  // never turns the lock into a test
  EXPECT_EQ(loc_lock(fn, kLockTake, 0, 585), 0);
  EXPECT_EQ(loc_lock(again, kLockTest, 100, 1), 0);
  EXPECT_EQ(peer.ask('T', 0, 585), 0);  // still held
  EXPECT_EQ(loc_close(again), 0);
  EXPECT_EQ(peer.ask('T', 584, 1), 0);
  EXPECT_EQ(loc_close(fn), 0);
  EXPECT_EQ(peer.ask('T', 0, 585), 1);  // closing the file releases it
}

// The locks held on the file by others than a new open of it, found by
// asking the kernel about this very file (F_OFD_GETLK from an open file
// description of its own), never by reading the machine-wide /proc/locks,
// where a lock of another test's file can show the same device and inode
// once that file is gone. Each lock as "TYPE MODE start end;" with TYPE
// OFDLCK for an open-file-description lock, POSIX for a process's.
std::string held_locks(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return "?";
  std::string out;
  off_t from = 0;
  for (int n = 0; n < 64; ++n) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = from;
    fl.l_len = 0;  // to the end of any file
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
      out = "?";
      break;
    }
    if (fl.l_type == F_UNLCK) break;
    out += std::string(fl.l_pid == -1 ? "OFDLCK" : "POSIX") + " " +
           (fl.l_type == F_RDLCK ? "READ" : "WRITE") + " " + std::to_string(fl.l_start) + " " +
           (fl.l_len == 0 ? std::string("EOF") : std::to_string(fl.l_start + fl.l_len - 1)) + ";";
    if (fl.l_len == 0) break;
    from = fl.l_start + fl.l_len;
  }
  ::close(fd);
  return out;
}

TEST_F(RangeLockTest, RangesLieAfterTheData) {
  int fn = open_rw(path_);
  ASSERT_EQ(loc_lock(fn, kLockTake, 7, 3), 1);
  EXPECT_EQ(held_locks(path_), "OFDLCK READ 4294967303 4294967305;");  // no guard left
  int64_t pos = -1;
  EXPECT_EQ(loc_ftell(fn, &pos), 0);
  EXPECT_EQ(pos, 7);  // positioned at the range
  char buf[4];
  EXPECT_EQ(loc_fread(fn, 4, buf), 4);  // the data itself is not locked
  ASSERT_EQ(loc_lock(fn, kLockRelease, 7, 3), 1);
  EXPECT_EQ(held_locks(path_), "");
  EXPECT_EQ(loc_close(fn), 0);
}

TEST_F(RangeLockTest, PositionsThroughTheStreamBuffer) {
  {
    std::ofstream out(path_);
    for (int i = 0; i < 4096; ++i) out << static_cast<char>('a' + i % 26);
  }
  int fn = open_rw(path_);
  char buf[8];
  ASSERT_EQ(loc_fread(fn, 2, buf), 2);  // the stream has read ahead
  ASSERT_EQ(loc_lock(fn, kLockTake, 30, 4), 1);
  ASSERT_EQ(loc_fread(fn, 2, buf), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");  // bytes 30 and 31
  ASSERT_EQ(loc_fwrite(fn, "XY", 2), 0);
  ASSERT_EQ(loc_lock(fn, kLockRelease, 100, 4), 1);  // writes out at 32 first
  ASSERT_EQ(loc_fseek(fn, 0, 30), 0);
  ASSERT_EQ(loc_fread(fn, 5, buf), 5);
  EXPECT_EQ(std::string(buf, 5), "efXYi");
  EXPECT_EQ(loc_close(fn), 0);
}

TEST_F(RangeLockTest, RefusedRangesAndFiles) {
  int fn = open_rw(path_);
  struct Case {
    int64_t offset, length;
  };
  const Case bad[] = {{0, 0}, {0, -1}, {-1, 4}, {kLockBase - 3, 4}, {kLockBase, 1}};
  for (const auto& c : bad) {
    raz_err();
    EXPECT_EQ(loc_lock(fn, kLockTake, c.offset, c.length), -E_INVALID) << c.offset;
    EXPECT_STREQ(err_name(), "loc_lock");
  }
  EXPECT_EQ(loc_lock(fn, kLockTake, kLockBase - 4, 4), 1);  // the last bytes below the guard
  EXPECT_EQ(loc_lock(fn, kLockRelease, kLockBase - 4, 4), 1);

  int fds = testkit::open_fd_count();
  sys_fault_set(SysCall::kLock, 0, ENOLCK);  // the probe's question fails
  raz_err();
  EXPECT_EQ(loc_lock(fn, kLockTest, 0, 4), -E_LOCKED);
  EXPECT_EQ(std::string(err_name()), path_);
  EXPECT_EQ(testkit::open_fd_count(), fds);
  EXPECT_EQ(held_locks(path_), "");  // the guard was let go
  EXPECT_EQ(loc_close(fn), 0);

  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  int ro = loc_fdopen(path_.c_str(), fd, "r");
  EXPECT_EQ(loc_lock(ro, kLockTake, 0, 4), -E_SYSTEM);  // an error, not "busy"
  EXPECT_EQ(loc_close(ro), 0);
}

}  // namespace
}  // namespace tmr
