// volume_path.cpp - the local path of a logical name.
//
//   1. Parse the full name; a volume letter missing from the table gives an
//      empty path (result 0).
//   2. An absolute directory is the path's start.
//   3. Otherwise the start is the volume's path (the root without volume),
//      then "/" and the folder unless it is "!" or empty; a folder without
//      volume lies on the first volume holding its ".users" file, else under
//      the root; then "/" and the directory.
//   4. Then "/" and the name, "." and the suffix.
// A drive prefix of a directory ("C:") is dropped. A path that would pass
// 255 characters is error 50: it is never cut, since a cut path would be
// another file.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name_parts.h"
#include "core/files/volume.h"
#include "core/files/volume_internal.h"

namespace tmr {

namespace {

// Appends "/" and `part` to `path`, without doubling a "/".
void join(std::string& path, const std::string& part) {
  if (path.empty() || path.back() != '/') path += '/';
  path += part;
}

// The path of the volume with `letter`, or null when there is none.
const char* volume_of(char letter) {
  for (int i = 0; i < kVolumeCount; ++i) {
    if (letter != 0 && vol_letter(i) == letter) return vol_path(i);
  }
  return nullptr;
}

std::string without_drive(const std::string& directory) {
  if (directory.size() >= 2 && directory[1] == ':') return directory.substr(2);
  return directory;
}

}  // namespace

namespace {

// loc_map; *known is set when the path is a folder's ".users" whose
// existence the folder search of this very call has just seen.
int map_with_users_seen(const char* logical_name, char out[256], bool* known) {
  *known = false;
  out[0] = '\0';
  NameParts p = fn_split(logical_name);
  bool has_volume = p.volume && !p.volume->empty();
  const char* volume_path = has_volume ? volume_of((*p.volume)[0]) : nullptr;
  if (has_volume && volume_path == nullptr) return 0;
  std::string path;
  std::string seen_users;  // the ".users" the folder search has just seen
  if (fn_absolute_dir(p.directory)) {
    path = without_drive(*p.directory);
    if (path.empty()) path = "/";
  } else {
    path = has_volume ? volume_path : vol_root();
    bool has_folder = p.folder && !p.folder->empty() && *p.folder != "!";
    if (has_folder && !has_volume) {
      bool looked_now = false;
      int v = fld_vol_looked(p.folder->c_str(), &looked_now);
      path = v > 0 ? vol_path(v) : vol_root();
      if (v > 0 && looked_now) seen_users = std::string(vol_path(v)) + "/" + *p.folder + "/.users";
    }
    if (has_folder) join(path, *p.folder);
    if (p.directory) join(path, *p.directory);
  }
  join(path, p.name);
  if (p.suffix && !p.suffix->empty()) path += "." + *p.suffix;
  if (path.size() > kFileNameMax) return seterr(E_BOUNDS, logical_name);
  std::memcpy(out, path.c_str(), path.size() + 1);
  *known = !seen_users.empty() && path == seen_users;
  return 0;
}

}  // namespace

int loc_map(const char* logical_name, char out[256]) {
  bool known = false;
  return map_with_users_seen(logical_name, out, &known);
}

int loc_path(const char* logical_name, char out[256]) {
  bool known = false;
  int r = map_with_users_seen(logical_name, out, &known);
  if (r < 0 || out[0] == '\0') return r;
  if (known) return 1;  // seen a moment ago by the folder search
  return vol_exists(out) ? 1 : 0;
}

}  // namespace tmr
