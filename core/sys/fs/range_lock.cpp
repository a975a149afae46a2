// range_lock.cpp - byte-range locks between processes.
//
// A range (offset, length) is locked at kLockBase + offset, beyond any data;
// the guard byte at kLockGuard, taken exclusively and waiting, makes every
// lock operation atomic between processes:
//
//   lock (2)    guard | probe: any lock on the range? | hold: shared on fd | unguard
//   test (3)    guard | probe: any lock on the range?                      | unguard
//   unlock (0)  guard | release the range on fd                            | unguard
//
// NOTES
// - Locks are open-file-description locks: they belong to the open file, so
//   closing another descriptor of the same file keeps them (classic fcntl
//   locks would be lost), and a process's locks end with the process.
// - The probe asks whether any lock covers the range with a classic
//   (process-owned) lock query, F_GETLK for an exclusive lock: no
//   open-file-description lock has the process as its owner, so every one
//   conflicts with the query, `fd`'s own as much as another process's. An
//   open-file-description query (F_OFD_GETLK) through `fd` would not see
//   `fd`'s own locks; taking the range through `fd` itself would turn the
//   holder's own shared lock into an exclusive one. The system layer takes
//   no classic lock, so the query sees every lock it could meet. The guard
//   makes the query and the hold one step.
// - The ranges are given absolutely: the descriptor's offset is never moved
//   under its stream.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/local_file_table.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// One lock request; `wait` waits for a conflicting lock to go (a caught
// signal is handled at this safe point).
int set_range(int fd, short type, int64_t start, int64_t length, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  int r;
  while ((r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl)) < 0 && errno == EINTR)
    sig_poll();
  return r;
}

// The errno of a failed lock request, with every conflict as EAGAIN.
int lock_code() { return (errno == EAGAIN || errno == EACCES) ? EAGAIN : errno; }

// Whether the range is free of every lock, this process's included. 0 when
// it was free; else the errno (EAGAIN: busy).
int probe(int fd, int64_t start, int64_t length) {
  if (int code = sys_fault_hit(SysCall::kLock)) return code;
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(fd, F_GETLK, &fl) != 0) return errno;
  return fl.l_type == F_UNLCK ? 0 : EAGAIN;
}

}  // namespace

int loc_lockf(int fd, int mode, int64_t offset, int64_t length) {
  int64_t start = kLockBase + offset;
  if (set_range(fd, F_WRLCK, kLockGuard, 1, true) != 0) {
    set_syserr(errno);
    return -1;
  }
  int code = 0;
  if (mode == kLockRelease) {
    if (set_range(fd, F_UNLCK, start, length, false) != 0) code = errno;
  } else {
    code = probe(fd, start, length);
    if (code == 0 && mode != kLockTest && set_range(fd, F_RDLCK, start, length, false) != 0)
      code = lock_code();
  }
  set_range(fd, F_UNLCK, kLockGuard, 1, false);
  if (code != 0) {
    set_syserr(code);
    return -1;
  }
  return 0;
}

int loc_lock(int fn, int mode, int64_t offset, int64_t length) {
  LocalEntry* e = loc_entry(fn, "loc_lock");
  if (e == nullptr) return -E_INVALID;
  if (length < 1 || offset < 0 || offset > kLockBase - length) return seterr(E_INVALID, "loc_lock");
  if (::fseeko(e->stream, static_cast<off_t>(offset), SEEK_SET) != 0)
    return loc_fail(*e, errno != 0 ? errno : EIO);
  if (loc_lockf(::fileno(e->stream), mode, offset, length) == 0) return 1;
  int code = sys_errno();
  set_syserr(0);
  if (code == EAGAIN) return 0;
  return loc_fail(*e, code);
}

}  // namespace tmr
