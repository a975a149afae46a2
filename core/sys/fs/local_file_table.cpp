// local_file_table.cpp - the table of local files: wrapping descriptors,
// command pipes, closing.
//
// NOTES
// - Entry 0 is never handed out, so file number 0 always means none.
// - The table is fixed (64 entries); paths longer than 255 characters are
//   cut in the entry (they only name errors there).
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/proc/command_pipe.h"
#include "core/sys/base/fault.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/local_file_table.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {
// Indexed by file number; loc_free scans from 1 and loc_entry rejects 0, so index 0 is never used
// and a file number of 0 can mean "no entry".
LocalEntry g_files[kLocCount];
}  // namespace

// Rejects 0, negatives, kLocCount and above, and free entries alike, setting E_INVALID named by
// `op`; callers turn the null into their own -E_INVALID return.
LocalEntry* loc_entry(int fn, const char* op) {
  if (fn < 1 || fn >= kLocCount || g_files[fn].kind == kLocFree) {
    seterr(E_INVALID, op);
    return nullptr;
  }
  return &g_files[fn];
}

// Does no range or free check of its own, so `fn` must be a nonzero result of loc_free.
int loc_take(int fn, int kind, std::FILE* stream, const char* path) {
  LocalEntry& e = g_files[fn];
  e.kind = kind;
  e.stream = stream;
  // strncpy leaves no terminator when `path` is kLocPathMax characters or longer, so the next line
  // cuts it there; e.g. a 300-character path keeps its first kLocPathMax.
  std::strncpy(e.path, path, kLocPathMax);
  e.path[kLocPathMax] = '\0';
  return fn;
}

int loc_fail(const LocalEntry& e, int code) { return sys_fail(code, e.path); }

// Only the letter and "+" are kept; "b" and "t" are accepted and dropped. Example: "rb+" gives
// "r+", or "r+e" with `cloexec`; "r+q" and "" are refused. At most three letters plus the
// terminator fit `out`.
bool loc_mode(const char* mode, bool cloexec, char out[4]) {
  if (mode == nullptr || mode[0] == '\0' || std::strchr("rwa", mode[0]) == nullptr) return false;
  bool plus = false;
  for (const char* p = mode + 1; *p != '\0'; ++p) {
    if (*p == '+') {
      plus = true;
    } else if (*p != 'b' && *p != 't') {
      return false;
    }
  }
  int i = 0;
  out[i++] = mode[0];
  if (plus) out[i++] = '+';
  if (cloexec) out[i++] = 'e';
  out[i] = '\0';
  return true;
}

int loc_free() {
  for (int i = 1; i < kLocCount; ++i)
    if (g_files[i].kind == kLocFree) return i;
  return 0;
}

// Owns `fd` from the call on: every failure closes it, so callers never close it themselves. The
// entry is taken only after fdopen succeeds.
int loc_fdopen(const char* name, int fd, const char* mode) {
  char m[4];
  int fn = loc_free();
  int error = 0;
  std::FILE* f = nullptr;
  if (!loc_mode(mode, false, m)) {
    error = seterr(E_INVALID, name);
  } else if (fn == 0) {
    error = seterr(E_NFILES, name);
  } else if (int code = sys_fault_hit(SysCall::kFdopen)) {
    error = sys_fail(code, name);
  } else if ((f = ::fdopen(fd, m)) == nullptr) {
    error = sys_fail(errno, name);
  }
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    return error;
  }
  return loc_take(fn, kLocFile, f, name);
}

int loc_popen(const char* command, const char* mode) {
  int fn = loc_free();
  // The slot is checked before popenw32, so a full table starts no child process.
  if (fn == 0) return seterr(E_NFILES, command);
  std::FILE* f;
  int r = popenw32(command, mode, &f);
  if (r < 0) return r;
  return loc_take(fn, kLocPipe, f, command);
}

int loc_close(int fn) {
  LocalEntry* e = loc_entry(fn, "loc_close");
  if (e == nullptr) return -E_INVALID;
  // The entry is freed before the stream is closed, so it is free even when closing fails; the
  // copy keeps the path for naming the error.
  LocalEntry gone = *e;
  e->kind = kLocFree;
  e->stream = nullptr;
  e->path[0] = '\0';
  if (gone.kind == kLocFile) return std::fclose(gone.stream) == 0 ? 0 : loc_fail(gone, errno);

  int status = pclosew32(gone.stream);
  // ECHILD counts as a clean close with result 0.
  if (status == -1) return errno == ECHILD ? 0 : loc_fail(gone, errno);
  // A nonzero low byte means the command ended by a signal; otherwise the exit code sits in the
  // next byte, e.g. status 0x0400 returns 4.
  if ((status & 0xff) != 0) return seterr(E_SYSTEM, gone.path);
  return status >> 8;
}

// Sets no error for a bad or free number, unlike loc_entry.
std::FILE* loc_stream(int fn) {
  return (fn >= 1 && fn < kLocCount && g_files[fn].kind != kLocFree) ? g_files[fn].stream : nullptr;
}

// Out-of-range numbers report kLocFree, the same as a free entry.
int loc_kind(int fn) { return (fn >= 1 && fn < kLocCount) ? g_files[fn].kind : kLocFree; }

}  // namespace tmr
