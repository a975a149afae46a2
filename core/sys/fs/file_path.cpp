// file_path.cpp - files and folders by path (see file_path.h).
#include "core/sys/fs/file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/sys/base/fault.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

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
  if (int code = sys_fault_hit(SysCall::kRename)) return sys_fail(code, old_path);
  if (std::rename(old_path, new_path) == 0) return 0;
  return sys_fail(errno, old_path);
}

bool sys_exists(const char* path) {
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0;
}

int sys_cwd(char* out, int size) {
  if (out == nullptr || size <= 0) return sys_fail(EINVAL, "getcwd");
  if (::getcwd(out, static_cast<size_t>(size)) == nullptr) {
    int code = errno;
    out[0] = '\0';
    return sys_fail(code, "getcwd");
  }
  return static_cast<int>(std::strlen(out));
}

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
