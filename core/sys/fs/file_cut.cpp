// file_cut.cpp - making a file exactly n bytes long: zero bytes appended to
// a shorter file, a copy of the first n bytes renamed over a longer one.
//
// NOTES
// - The copy is written out to the disk (fsync) before the rename, so that
//   a crash never leaves the name on a file whose data is not there.
// - Descriptors are close-on-exec and closed on every path.
#include "core/sys/fs/file_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

constexpr int kPiece = 1024;

int g_fault_nth = 0;   // the write that fails, counted down; 0 off
int g_cut_fault_code = 0;

// Writes the n bytes at p on fd, the injected fault included. Returns 0 or
// an errno.
int write_all(int fd, const char* p, size_t n) {
  if (g_fault_nth > 0 && --g_fault_nth == 0) return g_cut_fault_code;
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) {
        sig_poll();
        continue;
      }
      return errno;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Reads up to n bytes; the count (0 at the end) or -errno.
ssize_t read_some(int fd, char* p, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, p, n);
    if (r >= 0 || errno != EINTR) return r < 0 ? -errno : r;
    sig_poll();
  }
}

int open_retry(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Appends `count` zero bytes to the file.
int extend(const char* path, int64_t count) {
  int fd = open_retry(path, O_WRONLY | O_APPEND);
  if (fd < 0) return sys_fail(errno, path);
  static const char zeros[kPiece] = {};
  int err = 0;
  while (count > 0 && err == 0) {
    size_t piece = count < kPiece ? static_cast<size_t>(count) : kPiece;
    err = write_all(fd, zeros, piece);
    count -= static_cast<int64_t>(piece);
  }
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err != 0 ? sys_fail(err, path) : 0;
}

// The temporary name: the directory of `path` (up to and including its
// last "/") followed by "openo.XXXXXX".
std::string temp_template(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string t(path, slash != nullptr ? static_cast<size_t>(slash - path + 1) : 0);
  t += "openo.XXXXXX";
  return t;
}

// Copies the first n bytes of src into dst. Returns 0 or a negative error.
int copy_head(int src, int dst, int64_t n, const char* path) {
  char buf[kPiece];
  while (n > 0) {
    size_t piece = n < kPiece ? static_cast<size_t>(n) : kPiece;
    ssize_t got = read_some(src, buf, piece);
    if (got < 0) return sys_fail(static_cast<int>(-got), path);
    if (got == 0) return seterr(E_CHANNEL, path);
    if (int err = write_all(dst, buf, static_cast<size_t>(got))) return sys_fail(err, path);
    n -= got;
  }
  return 0;
}

// Replaces the file by a copy of its first n bytes.
int cut(const char* path, int src, int64_t n, mode_t mode) {
  std::string tmp = temp_template(path);
  int dst = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (dst < 0) return sys_fail(errno, path);
  int rc = copy_head(src, dst, n, path);
  if (rc == 0 && ::fchmod(dst, mode & 07777) != 0) rc = sys_fail(errno, path);
  if (rc == 0 && ::fsync(dst) != 0) rc = sys_fail(errno, path);
  if (::close(dst) != 0 && rc == 0 && errno != EINTR) rc = sys_fail(errno, path);
  if (rc == 0 && std::rename(tmp.c_str(), path) != 0) rc = sys_fail(errno, path);
  if (rc < 0) ::unlink(tmp.c_str());
  return rc;
}

}  // namespace

int sys_file_cut(const char* path, int64_t n) {
  if (path == nullptr || n < 0) return seterr(E_INVALID, "sys_file_cut");
  int src = open_retry(path, O_RDONLY);
  if (src < 0) return sys_fail(errno, path);
  struct stat st;
  if (::fstat(src, &st) != 0) {
    ::close(src);
    return seterr(E_SEEK, path);
  }
  int rc;
  if (n >= st.st_size) {
    ::close(src);
    rc = extend(path, n - st.st_size);
  } else {
    rc = cut(path, src, n, st.st_mode);
    ::close(src);
  }
  return rc;
}

void sys_file_cut_fault(int nth, int code) {
  g_fault_nth = nth > 0 ? nth : 0;
  g_cut_fault_code = code;
}

}  // namespace tmr
