// shared_memory.cpp - POSIX shared-memory objects and one-byte OFD locks.
//
// NOTES
// - The name space comes from TMRSHMNS at each call (tests change it).
// - fchmod after creation gives exactly 0644 under any umask.
#include "core/sys/ipc/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/clock_env.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

constexpr const char* kShmNamespace = "TMRSHMNS";

// Fills fl for a one-byte OFD request at off and retries while a signal interrupts it, reaching
// sig_poll each time; returns fcntl's result, with errno set and, for F_OFD_GETLK, the answer left
// in fl.
int byte_request(int fd, int cmd, short type, long off, struct flock* fl) {
  std::memset(fl, 0, sizeof *fl);
  fl->l_type = type;
  fl->l_whence = SEEK_SET;
  fl->l_start = off;
  fl->l_len = 1;
  int r;
  while ((r = ::fcntl(fd, cmd, fl)) < 0 && errno == EINTR) sig_poll();
  return r;
}

}  // namespace

// Builds "/" + name space + name; e.g. TMRSHMNS "tmrm42_" and name "M" give "/tmrm42_M". A "/" in
// either part, or a result longer than 127 characters, gives E_BOUNDS with out empty.
int sys_shm_name(const char* name, char out[kShmNameMax]) {
  const char* ns = sys_getenv(kShmNamespace);
  if (ns == nullptr) ns = "";
  out[0] = 0;
  if (std::strchr(ns, '/') != nullptr || std::strchr(name, '/') != nullptr)
    return seterr(E_BOUNDS, "shm_name");
  int n = std::snprintf(out, kShmNameMax, "/%s%s", ns, name);
  if (n < 0 || n >= kShmNameMax) {
    out[0] = 0;
    return seterr(E_BOUNDS, "shm_name");
  }
  return 0;
}

int sys_shm_open(const char* name, int size, int writable, int create, int exclusive,
                 int* created) {
  if (created != nullptr) *created = 0;
  char full[kShmNameMax];
  if (int r = sys_shm_name(name, full); r < 0) return r;
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  bool made = false;
  int fd = -1;
  // Creating first tries O_EXCL so that made tells exactly whether this call created the object;
  // an existing one falls through to a plain open unless exclusive.
  if (create) {
    fd = ::shm_open(full, flags | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      made = true;
    } else if (errno != EEXIST || exclusive) {
      return sys_fail(errno, "shm_open");
    }
  }
  if (fd < 0) {
    fd = ::shm_open(full, flags, 0);
    if (fd < 0) return sys_fail(errno, "shm_open");
  }
  if (made) ::fchmod(fd, 0644);
  if (writable) {
    struct stat st;
    // Only a writable open grows the object and it never shrinks it: ftruncate runs only when the
    // object is smaller than size. On failure a just-created object is unlinked so its name does
    // not stay behind.
    if (::fstat(fd, &st) != 0 || (st.st_size < size && ::ftruncate(fd, size) != 0)) {
      int code = errno;
      ::close(fd);
      if (made) ::shm_unlink(full);
      return sys_fail(code, "shm_open");
    }
  }
  // *created is set only on success, after the earlier reset to 0.
  if (created != nullptr) *created = made ? 1 : 0;
  return fd;
}

void* sys_shm_map(int fd, int size, int writable) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    sys_fail(errno, "shm_map");
    return nullptr;
  }
  // Refuses to map past the object's end, since touching those pages would raise SIGBUS.
  if (st.st_size < size) {
    seterr(E_BOUNDS, "shm_map");
    return nullptr;
  }
  void* p = ::mmap(nullptr, static_cast<size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                   MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    sys_fail(errno, "shm_map");
    return nullptr;
  }
  return p;
}

void sys_shm_unmap(void* p, int size) {
  if (p != nullptr) ::munmap(p, static_cast<size_t>(size));
}

int sys_shm_unlink(const char* name) {
  char full[kShmNameMax];
  if (int r = sys_shm_name(name, full); r < 0) return r;
  if (::shm_unlink(full) != 0) return sys_fail(errno, "shm_unlink");
  return 0;
}

int sys_byte_lock(int fd, long off) {
  struct flock fl;
  // EAGAIN or EACCES means another open description holds the byte, answered 0; any other error is
  // recorded.
  if (byte_request(fd, F_OFD_SETLK, F_WRLCK, off, &fl) == 0) return 1;
  if (errno == EAGAIN || errno == EACCES) return 0;
  return sys_fail(errno, "byte_lock");
}

void sys_byte_unlock(int fd, long off) {
  struct flock fl;
  // The result is ignored: unlocking a byte not held changes nothing.
  byte_request(fd, F_OFD_SETLK, F_UNLCK, off, &fl);
}

int sys_byte_held(int fd, long off) {
  struct flock fl;
  if (byte_request(fd, F_OFD_GETLK, F_WRLCK, off, &fl) != 0) return sys_fail(errno, "byte_held");
  // F_OFD_GETLK leaves l_type F_UNLCK when no lock of another open description conflicts; this
  // description's own lock never conflicts, so it reads as free.
  return fl.l_type == F_UNLCK ? 0 : 1;
}

}  // namespace tmr
