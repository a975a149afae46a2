// process_info.cpp - other processes through /proc, kill and the account
// database.
#include "core/sys/proc/process_info.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err/err.h"
#include "core/sys/proc/small_file.h"
#include "core/sys/net/socket.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

std::string proc_path(int pid, const char* what) {
  return "/proc/" + std::to_string(pid) + "/" + what;
}

// The whole of /proc/<pid>/<what> (a few hundred bytes) into buf, at most
// cap - 1 bytes, terminated: its length, or -1 with errno set.
int read_proc(int pid, const char* what, char* buf, int cap) {
  return sys_read_small(proc_path(pid, what).c_str(), buf, cap);
}

// The fields of /proc/<pid>/stat after the program name (which may hold
// blanks and parentheses): state first. False when it cannot be read.
bool stat_fields(int pid, std::string* rest, int* syscode) {
  char buf[1024];
  // errno is cleared so that an empty read (n == 0 with errno untouched) can be told apart from a
  // failed open or read.
  errno = 0;
  int n = read_proc(pid, "stat", buf, sizeof buf);
  if (n <= 0) {
    int e = errno;
    *syscode = (::kill(pid, 0) != 0 && errno == ESRCH) ? ESRCH : (e != 0 ? e : EIO);
    return false;
  }
  // Only the first line is kept, so the rest handed back ends at the last field and not at a
  // newline.
  if (char* nl = std::strchr(buf, '\n'); nl != nullptr) *nl = '\0';
  *syscode = EINVAL;
  return proc_stat_rest(buf, rest);
}

// Copies s into out, cut to size - 1 bytes and terminated, and returns the full length of s. For
// example, "abcdef" into 4 bytes writes "abc" and returns 6. With size below 1 nothing is written.
int copy_out(const std::string& s, char* out, int size) {
  if (size < 1) return 0;
  size_t keep = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, s.data(), keep);
  out[keep] = '\0';
  return static_cast<int>(s.size());
}

// When the lookup fails or finds no entry, the uid is returned in decimal, so uid 1005 with no
// account gives "1005".
std::string user_of(uid_t uid) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

// -1 when stat cannot be read, or when field 4 is missing, not a number, or above 0x7fffffff, so
// the cast to int never yields a negative id.
int parent_of(int pid) {
  std::string rest;
  int code = 0;
  if (!stat_fields(pid, &rest, &code)) return -1;
  unsigned long long ppid = 0;
  if (!proc_stat_field(rest.c_str(), 4, &ppid) || ppid > 0x7fffffffULL) return -1;
  return static_cast<int>(ppid);
}

}  // namespace

// The last ')' is taken because the program name may itself hold ')'. For example, "42 (a) b (c))
// R 7 8" gives "R 7 8". A blank and at least one more character must follow it.
bool proc_stat_rest(const char* line, std::string* rest) {
  const char* close = std::strrchr(line, ')');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0') return false;
  *rest = close + 2;
  return true;
}

// Counting starts at 3 with the first word of rest, and runs of blanks are skipped. Fields are
// passed one by one until the wanted number. Reaching the terminator first gives false.
bool proc_stat_field(const char* rest, int field, unsigned long long* value) {
  const char* p = rest;
  for (int i = 3;; ++i) {
    while (*p == ' ') ++p;
    if (*p == '\0') return false;
    const char* end = p;
    while (*end != ' ' && *end != '\0') ++end;
    if (i == field) {
      // strtoull accepts a leading sign and negates, so a leading digit is required, which rejects
      // "-1" instead of letting it wrap to a huge value.
      if (*p < '0' || *p > '9') return false;
      char* stop = nullptr;
      errno = 0;
      unsigned long long v = std::strtoull(p, &stop, 10);
      // stop must land exactly on the field's end, which rejects "12x". errno catches ERANGE from
      // a number too large, such as a 23-digit one.
      if (stop != end || errno != 0) return false;
      *value = v;
      return true;
    }
    p = end;
  }
}

// Only a line that starts with "Uid:" counts. Its first number is the real id and its second the
// effective id, which is returned. strtol skips the tabs before each number.
long proc_status_euid(const char* status) {
  for (const char* line = status; *line != '\0';) {
    const char* nl = std::strchr(line, '\n');
    if (std::strncmp(line, "Uid:", 4) == 0) {
      char* end = nullptr;
      errno = 0;
      long ruid = std::strtol(line + 4, &end, 10);
      if (end == line + 4 || errno != 0 || ruid < 0) return -1;
      const char* after = end;
      long euid = std::strtol(after, &end, 10);
      if (end == after || errno != 0 || euid < 0) return -1;
      return euid;
    }
    if (nl == nullptr) break;
    line = nl + 1;
  }
  return -1;
}

int sys_proc_kill(int pid, const char* name) {
  // Ids below 1 are refused, because kill with 0 or a negative id addresses process groups or
  // every process.
  if (pid < 1) return seterr(E_INVALID, name);
  if (::kill(pid, SIGKILL) != 0) return sys_fail(errno, name);
  return 0;
}

int sys_proc_alive(int pid) {
  if (pid < 1) return 0;
  // Signal 0 only tests existence. EPERM means the process exists under another account, so its
  // stat is read anyway.
  if (::kill(pid, 0) != 0) {
    if (errno == ESRCH) return 0;
    if (errno != EPERM) return sys_fail(errno, "sys_proc_alive");
  }
  std::string rest;
  int code = 0;
  // When stat cannot be read, only ENOENT or ESRCH count as ended; any other failure counts as
  // alive.
  if (!stat_fields(pid, &rest, &code)) return code == ENOENT || code == ESRCH ? 0 : 1;
  // proc_stat_rest leaves at least one character, so rest[0] is the state letter; Z (zombie) and X
  // (dead) count as ended.
  return rest[0] == 'Z' || rest[0] == 'X' ? 0 : 1;
}

int sys_proc_walk(ProcVisit visit, void* ctx, int parent) {
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return sys_fail(errno, "sys_proc_walk");
  int r = 0;
  for (;;) {
    // Cleared so that readdir's end of the listing (null with errno unchanged) can be told apart
    // from a failure.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) r = sys_fail(errno, "sys_proc_walk");
      break;
    }
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only entries whose whole name is a positive decimal number are processes; names such as
    // "self" are skipped.
    if (end == e->d_name || *end != '\0' || pid < 1) continue;
    // With a parent, each process costs one read of its stat; one whose stat cannot be read gives
    // -1 and is skipped.
    if (parent > 0 && parent_of(static_cast<int>(pid)) != parent) continue;
    char target[4096];
    ssize_t n = ::readlink(proc_path(static_cast<int>(pid), "exe").c_str(), target,
                           sizeof target - 1);
    if (n < 0) {
      r = visit(ctx, static_cast<int>(pid), nullptr, errno);
    } else {
      target[n] = '\0';
      std::string path = target;
      // " (deleted)" follows the link target of a program whose file was removed. It is dropped so
      // the base name matches, e.g. "/opt/t/bin/tamrol (deleted)" gives "tamrol".
      const std::string deleted = " (deleted)";
      if (path.size() > deleted.size() &&
          path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
      size_t slash = path.rfind('/');
      // The name points into path, so it is valid only during the visit call.
      r = visit(ctx, static_cast<int>(pid), path.c_str() + (slash == std::string::npos ? 0 : slash + 1), 0);
    }
    if (r < 0) break;
  }
  ::closedir(d);
  // A non-negative result from the last visit is not passed on; only a negative one is returned.
  return r < 0 ? r : 0;
}

int sys_proc_owner(int pid, char* owner, int size, int* cpu_seconds) {
  std::string rest;
  int code = 0;
  if (pid < 1 || !stat_fields(pid, &rest, &code)) {
    if (pid < 1 || code == ENOENT || code == ESRCH) return 1;
    return sys_fail(code, "getown");
  }
  if (rest[0] == 'Z' || rest[0] == 'X') return 1;
  // Fields after the name: state(3) ppid pgrp session tty tpgid flags minflt
  // cminflt majflt cmajflt utime(14) stime(15).
  unsigned long long utime = 0, stime = 0;
  // Results are not checked: a missing or non-numeric field leaves that time at 0.
  proc_stat_field(rest.c_str(), 14, &utime);
  proc_stat_field(rest.c_str(), 15, &stime);
  long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) ticks = 100;
  char status[4096];
  long euid = -1;
  if (read_proc(pid, "status", status, sizeof status) > 0) euid = proc_status_euid(status);
  // No readable "Uid:" line gives 1 when the process has ended in the meantime, else EIO.
  if (euid < 0) return sys_proc_alive(pid) == 0 ? 1 : sys_fail(EIO, "getown");
  char host[256];
  if (sys_hostname(host, sizeof host, "getown") < 0) return -err_last();
  copy_out(std::string(host) + "\\" + user_of(static_cast<uid_t>(euid)), owner, size);
  *cpu_seconds = static_cast<int>((utime + stime) / static_cast<unsigned long long>(ticks));
  return 0;
}

int sys_effective_user(char* out, int size) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (size >= 1) out[0] = '\0';
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) != 0 || found == nullptr)
    return seterr(E_NOTFOUND, "getpwuid");
  // Returns the full length of the account name, which is size or more when out was cut.
  return copy_out(found->pw_name, out, size);
}

int sys_program_dir(char* out, int size) {
  if (size < 1) return 0;
  out[0] = '\0';
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return 0;
  *slash = '\0';
  size_t len = static_cast<size_t>(slash - path);
  // The folder and its terminator must fit, else 0 with out empty. For example,
  // "/usr/lib/tmr/tamrol" gives "/usr/lib/tmr" of length 12, which needs size 13. A program
  // directly in "/" gives length 0.
  if (len + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(out, path, len + 1);
  return static_cast<int>(len);
}

}  // namespace tmr
