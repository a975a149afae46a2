// dir_reader.cpp - reading the entries of a directory (opendir, readdir,
// fstatat without following links).
//
// NOTES
// - The directory is opened with O_DIRECTORY (and O_NOFOLLOW when asked),
//   so what is listed is the directory that was checked: there is no gap
//   between a test of the path and its opening.
// - readdir reports the end of the listing by a null result with errno
//   unchanged, a failure by a null result with errno set: errno is cleared
//   before each call to tell them apart.
// - The handle lives on the C heap for the length of one listing.
#include "core/sys/fs/dir_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

struct DirHandle {
  DIR* dir;
  char path[kDirPathMax + 1];
};

namespace {

int g_fault_skip = 0;
int g_fault_code = 0;

// The errno the next entry read must fail with, or 0.
int fault_hit() {
  if (g_fault_code == 0) return 0;
  if (g_fault_skip > 0) {
    --g_fault_skip;
    return 0;
  }
  int code = g_fault_code;
  g_fault_code = 0;
  return code;
}

// Opens `path` as a directory descriptor; -1 with errno on failure.
int open_dir_fd(const char* path, int flags) {
  int oflags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if ((flags & kDirNoFollow) != 0) oflags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(path, oflags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The kind and time of entry `e`: 1 done, 0 when the entry is gone, -1
// with errno on failure.
int describe(DirHandle* h, const dirent* e, int* is_dir, int64_t* mtime) {
  bool need_stat = mtime != nullptr;
  if (is_dir != nullptr) {
    if (e->d_type == DT_UNKNOWN) {
      need_stat = true;
    } else {
      *is_dir = e->d_type == DT_DIR ? 1 : 0;
    }
  }
  if (!need_stat) return 1;
  struct stat st;
  if (::fstatat(::dirfd(h->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : -1;
  if (is_dir != nullptr) *is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
  if (mtime != nullptr) *mtime = static_cast<int64_t>(st.st_mtime);
  return 1;
}

}  // namespace

DirHandle* dir_open(const char* path, int flags) {
  if (path == nullptr) path = "";
  if (std::strlen(path) > static_cast<size_t>(kDirPathMax)) {
    seterr(E_BOUNDS, path);
    return nullptr;
  }
  int fd = open_dir_fd(path, flags);
  if (fd < 0) {
    // A path that exists but is not a directory, or a refused link.
    if (errno == ENOTDIR || errno == ELOOP) {
      seterr(E_FORMAT, path);
    } else {
      sys_fail(errno, path);
    }
    return nullptr;
  }
  auto* h = new (std::nothrow) DirHandle;
  if (h == nullptr) {
    ::close(fd);
    seterr(E_NOMEM, path);
    return nullptr;
  }
  h->dir = ::fdopendir(fd);
  if (h->dir == nullptr) {
    int code = errno;
    ::close(fd);
    delete h;
    sys_fail(code, path);
    return nullptr;
  }
  std::strcpy(h->path, path);
  return h;
}

int dir_read(DirHandle* h, char* name, int size, int* is_dir, int64_t* mtime) {
  if (h == nullptr || name == nullptr || size < 1)
    return seterr(E_INVALID, "dir_read");
  name[0] = '\0';
  if (is_dir != nullptr) *is_dir = 0;
  if (mtime != nullptr) *mtime = 0;
  for (;;) {
    if (int code = fault_hit()) return sys_fail(code, h->path);
    errno = 0;
    const dirent* e = ::readdir(h->dir);
    if (e == nullptr) return errno == 0 ? 0 : sys_fail(errno, h->path);
    size_t len = std::strlen(e->d_name);
    if (len >= static_cast<size_t>(size)) return seterr(E_NOMEM, e->d_name);
    int r = describe(h, e, is_dir, mtime);
    if (r < 0) return sys_fail(errno, h->path);
    if (r == 0) continue;  // removed since the listing
    std::memcpy(name, e->d_name, len + 1);
    return static_cast<int>(len) + 1;
  }
}

int dir_close(DirHandle* h) {
  if (h == nullptr) return 0;
  int r = 0;
  if (::closedir(h->dir) != 0) r = sys_fail(errno, h->path);
  delete h;
  return r;
}

const char* dir_path(const DirHandle* h) { return h != nullptr ? h->path : ""; }

void dir_read_fault(int skip, int code) {
  g_fault_skip = skip;
  g_fault_code = code;
}

}  // namespace tmr
