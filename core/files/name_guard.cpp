// name_guard.cpp - the guard of names from outside: a path is followed as
// the system would follow it and must end inside the installation root or
// a volume.
//
// NOTES
// - The path is followed component by component (sys_resolve): ".." goes
//   up from where a symbolic link led, not from the text before it, so a
//   link inside the installation that points out is seen as out. The part
//   that does not exist yet is taken as written, so a file to be created
//   is judged by where it would be created (a dangling link included).
// - The roots are followed the same way at each check: an installation
//   reached through a link is still itself, and a volume added by the
//   volumes file counts at once.
// - Nothing is opened here: a caller opens the path it checked. Between
//   the two only a process that may already write links inside the
//   installation could move the path elsewhere.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/files/file_name.h"
#include "core/files/volume.h"

namespace tmr {

namespace {

constexpr int kResolvedMax = 4096;

bool has_control(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    if (*p < 0x20 || *p == 0x7f) return true;
  return false;
}

// True when `path` is `root` or lies below it (both followed already).
bool below(const char* path, const char* root) {
  size_t n = std::strlen(root);
  if (n == 1 && root[0] == '/') return true;
  return std::strncmp(path, root, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

bool below_root(const char* resolved, const char* root) {
  if (root == nullptr || root[0] == '\0') return false;
  char r[kResolvedMax];
  return sys_resolve(root, r, sizeof r) >= 0 && below(resolved, r);
}

}  // namespace

int vol_inside(const char* path, const char* name) {
  const char* who = name != nullptr ? name : (path != nullptr ? path : "");
  if (path == nullptr || path[0] == '\0' || has_control(path) || has_control(who))
    return seterr(E_ACCESS, who);
  char resolved[kResolvedMax];
  if (sys_resolve(path, resolved, sizeof resolved) < 0) return seterr(E_ACCESS, who);
  if (below_root(resolved, vol_root())) return 0;
  for (int i = 0; i < kVolumeCount; ++i)
    if (below_root(resolved, vol_path(i))) return 0;
  return seterr(E_ACCESS, who);
}

int vol_within(const char* path, const char* area, const char* name) {
  const char* who = name != nullptr ? name : (path != nullptr ? path : "");
  const char* root = vol_root();
  if (path == nullptr || path[0] == '\0' || has_control(path) || has_control(who) || area == nullptr ||
      area[0] == '\0' || root == nullptr || root[0] == '\0')
    return seterr(E_ACCESS, who);
  char folder[kResolvedMax];
  if (std::snprintf(folder, sizeof folder, "%s/%s", root, area) >= static_cast<int>(sizeof folder))
    return seterr(E_ACCESS, who);
  char resolved[kResolvedMax];
  if (sys_resolve(path, resolved, sizeof resolved) < 0) return seterr(E_ACCESS, who);
  // The area itself must lie in the installation: a "tra" that is a link
  // out of it is no trace area.
  char r[kResolvedMax];
  if (sys_resolve(folder, r, sizeof r) < 0 || !below_root(r, root) || !below(resolved, r))
    return seterr(E_ACCESS, who);
  return 0;
}

int loc_guard(const char* name, char out[256]) {
  out[0] = '\0';
  if (name == nullptr) return seterr(E_ACCESS, "");
  int r = loc_map(name, out);
  if (r < 0) return r;
  if (out[0] == '\0') return seterr(E_ACCESS, name);
  r = vol_inside(out, name);
  if (r < 0) out[0] = '\0';
  return r;
}

int fn_guard(const char* dir, const char* name, const char* suffix, const char* context) {
  FileRef ref;
  char path[256];
  int r = fn_build(ref, dir, name, suffix, context, "", nullptr);
  return r < 0 ? r : loc_guard(ref.full, path);
}

}  // namespace tmr
