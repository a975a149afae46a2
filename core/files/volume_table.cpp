// volume_table.cpp - the installation root and the volume table.
//
// The root is the value of TMRDIR. Volumes 1 to 15 come from the volumes
// file `tmrvolumes` of the root, one "L:path" a line; entry 0 is the volume
// of the session's folder (fldusr). Without a volume line the only volume is
// "0" with the root as its path.
//
// NOTES
// A path longer than 255 characters is refused (its line, or the root),
// never cut: a cut path would be another directory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/file_name.h"
#include "core/files/volume.h"
#include "core/mem/mem.h"
#include "core/files/volume_internal.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

struct Volume {
  char letter;
  char path[kFileNameMax + 1];
};

char g_root[kFileNameMax + 1];
Volume g_volumes[kVolumeCount];

constexpr int kVolumesFileMax = 64 * 1024;  // more is not a volumes file

// The folders found on a volume by fld_vol (names of at most 15
// characters), so that each folder's ".users" is looked for once a session
// (the names a start maps all lie in the same few folders). Only found
// folders are kept: a folder made during the session is seen at its first
// use. Emptied whenever the volumes are read (inivol, vol_load).
struct FolderSeen {
  char folder[16];  // "" for an unused entry
  int volume;
};
FolderSeen g_folders_seen[8];
int g_folders_next;  // the entry the next folder found replaces

void forget_folders() {
  for (FolderSeen& f : g_folders_seen) f.folder[0] = '\0';
  g_folders_next = 0;
}

void set_volume(int index, char letter, const std::string& path) {
  g_volumes[index].letter = letter;
  std::memcpy(g_volumes[index].path, path.c_str(), path.size() + 1);
}

// Reads the volumes file into `text`; false when it cannot be read.
bool read_volumes_file(const std::string& path, std::string& text) {
  std::FILE* f = sys_fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kVolumesFileMax) {
    text.append(buf, got);
  }
  std::fclose(f);
  return true;
}

}  // namespace

std::string vol_normalize(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  size_t at = p.find('@');
  size_t start = at == std::string::npos ? 0 : at + 1;
  if (p.size() >= start + 2 && p[start + 1] == ':') p.erase(start, 2);
  while (p.size() > start + 1 && p.back() == '/') p.pop_back();
  return p;
}

bool vol_exists(const std::string& path) {
  return sys_exists(path.c_str());
}

int vol_load(const char* text, size_t size) {
  forget_folders();
  for (int i = 1; i < kVolumeCount; ++i) set_volume(i, 0, "");
  int count = 0;
  size_t pos = 0;
  while (pos < size && count < kVolumeCount - 1) {
    const char* start = text + pos;
    const void* nl = std::memchr(start, '\n', size - pos);
    size_t len = nl ? static_cast<const char*>(nl) - start : size - pos;
    pos += len + 1;
    std::string line(start, len);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line[1] != ':') continue;
    std::string path = vol_normalize(line.substr(2, std::string::npos));
    if (path.size() > kFileNameMax || std::strlen(path.c_str()) != path.size()) continue;
    ++count;
    set_volume(count, line[0], path);
  }
  if (count == 0) set_volume(1, '0', g_root);
  return count;
}

int inivol(char* out) {
  const char* env = sys_getenv("TMRDIR");
  std::string root = vol_normalize(env ? env : "");
  int r = 0;
  if (root.size() > kFileNameMax) {
    // Refused, never cut: a cut root would name another installation.
    root.clear();
    r = seterr(E_BOUNDS, "TMRDIR");
  }
  std::memcpy(g_root, root.c_str(), root.size() + 1);
  set_volume(0, 0, "");
  std::string text;
  if (!root.empty() && read_volumes_file(root + "/tmrvolumes", text)) {
    vol_load(text.data(), text.size());
  } else {
    vol_load("", 0);
  }
  if (out != nullptr) std::strcpy(out, g_root);
  return r;
}

const char* vol_root() { return g_root; }

const char* vol_rootnote() {
  const char* env = sys_getenv("TMRDIR");
  return env == nullptr || env[0] == '\0' ? " (TMRDIR non defini)" : "";
}

char vol_letter(int index) {
  if (index < 0 || index >= kVolumeCount) return 0;
  return g_volumes[index].letter;
}

const char* vol_path(int index) {
  if (index < 0 || index >= kVolumeCount) return "";
  return g_volumes[index].path;
}

void vol_select(int index) {
  if (index < 1 || index >= kVolumeCount) return;
  g_volumes[0] = g_volumes[index];
}

int fld_vol(const char* folder) {
  bool looked_now = false;
  return fld_vol_looked(folder, &looked_now);
}

int fld_vol_looked(const char* folder, bool* looked_now) {
  *looked_now = false;
  size_t n = std::strlen(folder);
  bool keep = n > 0 && n < sizeof g_folders_seen[0].folder;
  if (keep) {
    for (const FolderSeen& f : g_folders_seen) {
      if (std::strcmp(f.folder, folder) == 0) return f.volume;
    }
  }
  *looked_now = true;
  for (int i = 1; i < kVolumeCount; ++i) {
    if (g_volumes[i].letter == 0) continue;
    std::string path = std::string(g_volumes[i].path) + "/" + folder + "/.users";
    if (path.size() > kFileNameMax || !vol_exists(path)) continue;
    if (keep) {
      FolderSeen& f = g_folders_seen[g_folders_next];
      std::memcpy(f.folder, folder, n + 1);
      f.volume = i;
      g_folders_next = (g_folders_next + 1) % static_cast<int>(std::size(g_folders_seen));
    }
    return i;
  }
  return 0;
}

std::string fld_nousers(const char* folder) {
  std::string out;
  if (folder == nullptr || folder[0] == '\0') return out;
  std::vector<std::string> seen;
  for (int i = 1; i <= kVolumeCount; ++i) {
    const char* base = i < kVolumeCount ? (g_volumes[i].letter != 0 ? g_volumes[i].path : nullptr)
                                        : g_root;
    if (base == nullptr || base[0] == '\0') continue;
    std::string dir = vol_normalize(std::string(base) + "/" + folder);
    if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
    seen.push_back(dir);
    if (!vol_exists(dir) || vol_exists(dir + "/.users")) continue;
    if (!out.empty()) out += ", ";
    out += dir + "/.users absent";
  }
  return out;
}

}  // namespace tmr
