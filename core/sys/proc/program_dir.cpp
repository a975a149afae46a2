// program_dir.cpp - program folders and command lookup.
#include "core/sys/proc/program_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/clock_env.h"
#include "core/sys/proc/process_info.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_program_path(const char* name, char* out, int size) {
  // A name holding '/' could reach outside the chosen folder, so it is rejected, as are null and
  // empty names.
  if (name == nullptr || name[0] == 0 || std::strchr(name, '/') != nullptr)
    return seterr(E_BOUNDS, "program_path");
  const char* root = sys_getenv("TMRDIR");
  std::string dir;
  // An empty TMRDIR counts as unset, and the folder of the running program is used.
  if (root != nullptr && root[0] != 0) {
    dir = std::string(root) + "/bin";
  } else {
    char own[4096];
    if (sys_program_dir(own, sizeof own) <= 0) return seterr(E_NOTFOUND, "program_path");
    dir = own;
  }
  // snprintf returns the length it would have written, so n >= size means the path was cut. For
  // example, "/opt/t/bin/tamrol" (17 bytes) needs size 18.
  int n = std::snprintf(out, static_cast<size_t>(size), "%s/%s", dir.c_str(), name);
  if (n < 0 || n >= size) return seterr(E_BOUNDS, "program_path");
  return 0;
}

int sys_find_command(const char* name, char* out, int size) {
  if (name[0] == 0) return seterr(E_NOTFOUND, name);
  if (std::strchr(name, '/') != nullptr) {
    int n = std::snprintf(out, static_cast<size_t>(size), "%s", name);
    return n < 0 || n >= size ? seterr(E_BOUNDS, name) : 0;
  }
  const char* path = sys_getenv("PATH");
  // With PATH unset, the search uses "/usr/bin:/bin".
  std::string p = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The `<=` lets the segment after a final ':' be tried too, so "a:" tries "a" and then ".",
  // since an empty entry means the current folder.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    // The first entry executable for the real user and group ids (what access checks) wins.
    if (::access(full.c_str(), X_OK) == 0) {
      int n = std::snprintf(out, static_cast<size_t>(size), "%s", full.c_str());
      return n < 0 || n >= size ? seterr(E_BOUNDS, name) : 0;
    }
    start = end + 1;
  }
  return seterr(E_NOTFOUND, name);
}

}  // namespace tmr
