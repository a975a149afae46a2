// local_names.cpp - local files reached by their logical names
// (local_names.h): the name mapped, then the system layer's operation on
// the path.
#include "core/files/local_names.h"

#include <string>

#include "core/err/err.h"
#include "core/files/volume.h"
#include "core/files/volume_internal.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// Maps `name` into `path`; the name errors are reported under. Returns the
// error of loc_path, else 0.
int map_local_name(const char* name, char path[256], const char** err_name) {
  int r = loc_map(name, path);
  if (r < 0) return r;
  *err_name = path[0] != '\0' ? path : name;
  return 0;
}

// A folder named by a client is looked for only when it lies in the
// installation from the root and from every volume (vol_inside): "..",
// a "/" or a link out is refused before any look at the disk.
int folder_guard(const char* folder) {
  if (folder == nullptr) return seterr(E_ACCESS, "");
  for (int i = -1; i < kVolumeCount; ++i) {
    std::string base = i < 0 ? vol_root() : vol_path(i);
    if (base.empty()) continue;
    int r = vol_inside((base + "/" + folder).c_str(), folder);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

int loc_init(const char* folder) {
  if (int r = folder_guard(folder); r < 0) return r;
  if (fld_vol(folder) == 0) return seterr(E_NOFOLDER, folder);
  loc_set_sysdrive();
  return 0;
}

int loc_fldchk(const char* folder) {
  if (int r = folder_guard(folder); r < 0) return r;
  return fld_vol(folder) == 0 ? seterr(E_NOFOLDER, folder) : 0;
}

int loc_open(const char* name, const char* mode) {
  char path[256];
  const char* err_name;
  if (int r = map_local_name(name, path, &err_name); r < 0) return r;
  return loc_open_path(path, err_name, mode);
}

int loc_sopen(const char* name, int flags, int perm) {
  char path[256];
  const char* err_name;
  if (int r = map_local_name(name, path, &err_name); r < 0) return r;
  return loc_sopen_path(path, err_name, flags, perm);
}

int loc_stat(int field, const char* name, int64_t* value) {
  char path[256];
  const char* err_name;
  if (int r = map_local_name(name, path, &err_name); r < 0) return r;
  return loc_stat_path(field, path, err_name, value);
}

int loc_usable(const char* name) {
  char path[256];
  const char* err_name;
  if (int r = map_local_name(name, path, &err_name); r < 0) return r;
  return loc_usable_path(path, err_name);
}

int loc_remove(const char* name) {
  char path[256];
  const char* err_name;
  if (int r = map_local_name(name, path, &err_name); r < 0) return r;
  return loc_remove_path(path, name);
}

}  // namespace tmr
