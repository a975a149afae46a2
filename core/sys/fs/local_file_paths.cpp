// local_file_paths.cpp - local files reached by their paths: opening,
// status, removal; the saved system drive. The logical names are mapped to
// these paths above the system layer (core/files/local_names.cpp), which
// names the errors.
//
// NOTES
// - Files are opened close-on-exec.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/local_file_table.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// Zero-initialised as a namespace-scope array, so it reads "" until loc_set_sysdrive runs; 15
// characters plus the terminator.
char g_sysdrive[kSysDriveMax + 1];

// The flags of open(2) for the open flags of a file-server request; false
// for an access mode that is none of read, write, both.
bool open_flags(int flags, int* out) {
  // The low two bits index kAccess: 0 read, 1 write, 2 both, 3 refused. Example: 0x0302
  // (kOpenRdwr|kOpenCreat|kOpenTrunc) gives O_RDWR|O_CREAT|O_TRUNC|O_CLOEXEC; the text and binary
  // bits are ignored.
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int access = flags & 3;
  if (access == 3) return false;
  int f = kAccess[access] | O_CLOEXEC;
  if (flags & kOpenAppend) f |= O_APPEND;
  if (flags & kOpenCreat) f |= O_CREAT;
  if (flags & kOpenTrunc) f |= O_TRUNC;
  if (flags & kOpenExcl) f |= O_EXCL;
  *out = f;
  return true;
}

// The stream mode for a descriptor opened with the request's `flags`.
const char* sopen_mode(int flags) {
  // The stream mode only has to match the descriptor's access, since fdopen neither truncates nor
  // reopens: 0x0202 gives "w+", 0x0001 gives "w", 0 gives "r".
  bool both = (flags & 3) == kOpenRdwr;
  if (flags & kOpenTrunc) return both ? "w+" : "w";
  if (flags & kOpenAppend) return both ? "a+" : "a";
  if ((flags & 3) == kOpenWronly) return "w";
  return both ? "r+" : "r";
}

// Sums access(2) checks: a readable, writable, non-executable file gives 4 + 2 = 6; a directory
// always gives 0.
int64_t access_summary(const char* path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return 0;
  return (::access(path, R_OK) == 0 ? 4 : 0) + (::access(path, W_OK) == 0 ? 2 : 0) +
         (::access(path, X_OK) == 0 ? 1 : 0);
}

}  // namespace

void loc_set_sysdrive() {
  const char* drive = std::getenv("SYSTEMDRIVE");
  // strncpy copies at most 15 characters and leaves a longer value unterminated, hence the
  // explicit '\0' after it.
  std::strncpy(g_sysdrive, drive != nullptr ? drive : "", kSysDriveMax);
  g_sysdrive[kSysDriveMax] = '\0';
}

const char* loc_sysdrive() { return g_sysdrive; }

// The mode and a free entry are checked before anything is opened, so a refused mode or a full
// table never leaves an opened stream; an armed kOpen fault fails before fopen.
int loc_open_path(const char* path, const char* err_name, const char* mode) {
  char m[4];
  if (!loc_mode(mode, true, m)) return seterr(E_INVALID, err_name);
  int fn = loc_free();
  if (fn == 0) return seterr(E_NFILES, err_name);
  if (int code = sys_fault_hit(SysCall::kOpen)) return sys_fail(code, err_name);
  std::FILE* f = std::fopen(path, m);
  if (f == nullptr) return sys_fail(errno, err_name);
  return loc_take(fn, kLocFile, f, path);
}

// loc_free here only tests for room; loc_fdopen takes the entry and closes fd if it fails. Without
// kPermWrite a created file gets 0444 (less the umask); open is retried when a signal interrupts
// it.
int loc_sopen_path(const char* path, const char* err_name, int flags, int perm) {
  int oflags;
  if (!open_flags(flags, &oflags)) return seterr(E_INVALID, err_name);
  if (loc_free() == 0) return seterr(E_NFILES, err_name);
  if (int code = sys_fault_hit(SysCall::kOpen)) return sys_fail(code, err_name);
  int fd;
  do {
    fd = ::open(path, oflags, (perm & kPermWrite) ? 0666 : 0444);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return sys_fail(errno, err_name);
  return loc_fdopen(path, fd, sopen_mode(flags));
}

// stat follows symbolic links. Only field 0 turns a missing file into the value 0; every other
// field reports it as an error. Times are whole seconds.
int loc_stat_path(int field, const char* path, const char* err_name, int64_t* value) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    if (field == 0 && (errno == ENOENT || errno == ENOTDIR)) {
      *value = 0;
      return 0;
    }
    return sys_fail(errno, err_name);
  }
  switch (field) {
    case 1: *value = st.st_mode; break;
    case 2: *value = static_cast<int64_t>(st.st_ino); break;
    case 3: *value = static_cast<int64_t>(st.st_dev); break;
    case 4: *value = static_cast<int64_t>(st.st_rdev); break;
    case 5: *value = static_cast<int64_t>(st.st_nlink); break;
    case 6: *value = st.st_uid; break;
    case 7: *value = st.st_gid; break;
    case 8: *value = st.st_size; break;
    case 9: *value = st.st_atime; break;
    case 10: *value = st.st_mtime; break;
    case 11: *value = st.st_ctime; break;
    default: *value = access_summary(path, st); break;
  }
  return 0;
}

// Unlike field 0's sum, the checks stop at the first access granted, so at most three access calls
// answer 1.
int loc_usable_path(const char* path, const char* err_name) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    return sys_fail(errno, err_name);
  }
  if (S_ISDIR(st.st_mode)) return 0;
  return ::access(path, R_OK) == 0 || ::access(path, W_OK) == 0 || ::access(path, X_OK) == 0 ? 1 : 0;
}

int loc_remove_path(const char* path, const char* err_name) {
  if (int code = sys_fault_hit(SysCall::kRemove)) return sys_fail(code, err_name);
  // unlink(2) removes no directory; that fails with its mapped error.
  if (::unlink(path) != 0) return sys_fail(errno, err_name);
  return 0;
}

}  // namespace tmr
