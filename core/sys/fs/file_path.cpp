// file_path.cpp - files and folders by path (see file_path.h).
#include "core/sys/fs/file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/sys/base/fault.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

// A null path or mode fails as fopen does, with null and errno EINVAL. The 'e' mode flag (a glibc
// extension) opens with O_CLOEXEC; it is added only when absent, so "rbe" is passed as given.
std::FILE* sys_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m = mode;
  if (m.find('e') == std::string::npos) m += 'e';  // close-on-exec
  return std::fopen(path, m.c_str());
}

int sys_rename(const char* old_path, const char* new_path) {
  // When a fault is armed for kRename, the call fails with its code before anything is renamed, as
  // a real failure would, named by old_path.
  if (int code = sys_fault_hit(SysCall::kRename)) return sys_fail(code, old_path);
  if (std::rename(old_path, new_path) == 0) return 0;
  return sys_fail(errno, old_path);
}

bool sys_exists(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0;
}

// On success the length is returned, not 0; on failure out is emptied, and a buffer too small
// gives getcwd's error.
int sys_cwd(char* out, int size) {
  if (out == nullptr || size <= 0) return sys_fail(EINVAL, "getcwd");
  if (::getcwd(out, static_cast<size_t>(size)) == nullptr) {
    int code = errno;
    out[0] = '\0';
    return sys_fail(code, "getcwd");
  }
  return static_cast<int>(std::strlen(out));
}

namespace {

// A resolution that follows more than 40 links is taken as a loop and fails with ELOOP.
constexpr int kLinkMax = 40;

// Appends the components of `text` in front of the queue.
void push_front_parts(std::deque<std::string>& todo, const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    if (slash > at) parts.emplace_back(text.substr(at, slash - at));
    at = slash + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_front(*it);
}

// {"usr", "lib"} gives "/usr/lib"; no parts gives "/".
std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += "/" + p;
  return s.empty() ? "/" : s;
}

}  // namespace

// Each queued component is appended and its prefix lstat'd; a link's component is replaced by its
// target's parts at the front of the queue. Example: /a/l/c with l -> ../b: done [a, l], l is
// dropped and "..", "b" go before "c", ".." pops a, giving "/b/c".
int sys_resolve(const char* path, char* out, int size) {
  if (out == nullptr || size <= 0) return sys_fail(EINVAL, "sys_resolve");
  out[0] = '\0';
  if (path == nullptr || path[0] == '\0') return sys_fail(ENOENT, "sys_resolve");
  std::deque<std::string> todo;
  push_front_parts(todo, path);
  if (path[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return sys_fail(errno, "getcwd");
    push_front_parts(todo, cwd);
  }
  std::vector<std::string> done;
  bool missing = false;  // a component did not exist: the rest as written
  int links = 0;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root.
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(part));
    if (missing) continue;
    std::string at = joined(done);
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Only absence (ENOENT, ENOTDIR) switches to taking the rest as written; any other lstat
      // failure ends the resolution.
      if (errno != ENOENT && errno != ENOTDIR) return sys_fail(errno, path);
      missing = true;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    if (++links > kLinkMax) return sys_fail(ELOOP, path);
    char target[4096];
    // readlink does not terminate its result, so one byte is kept for the '\0'.
    ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) return sys_fail(errno, path);
    target[n] = '\0';
    done.pop_back();
    if (target[0] == '/') done.clear();
    push_front_parts(todo, target);
  }
  std::string result = joined(done);
  // The result must fit with its terminator: size 5 holds "/a/b" but not "/a/bc".
  if (result.size() >= static_cast<size_t>(size)) return sys_fail(ENAMETOOLONG, path);
  std::memcpy(out, result.c_str(), result.size() + 1);
  return static_cast<int>(result.size());
}

// Every prefix that ends before a '/', and then the whole path, is made; starting at 1 skips the
// empty prefix of "/x". EEXIST is ignored, so the final stat is what rejects an existing
// non-directory, with ENOTDIR.
int sys_mkdirs(const char* path) {
  if (path == nullptr || path[0] == '\0') return sys_fail(EINVAL, "mkdir");
  std::string p = path;
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return sys_fail(errno, path);
  }
  struct stat st {};
  if (::stat(path, &st) != 0) return sys_fail(errno, path);
  if (!S_ISDIR(st.st_mode)) return sys_fail(ENOTDIR, path);
  return 0;
}

}  // namespace tmr
