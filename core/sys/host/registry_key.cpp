// registry_key.cpp - keys of the registry: directories below its root.
//
// NOTES
// - The root is $TMRREG, else kRegDefaultRoot; the four root keys are its
//   directories HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER
//   and HKEY_USERS.
// - A sub-key is found by its exact name first, then by a scan of the
//   directory without regard to ASCII case.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/sys/host/registry.h"
#include "core/sys/host/registry_internal.h"

namespace tmr {

namespace {

constexpr const char* kRootKeys[] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT",
                                     "HKEY_CURRENT_USER", "HKEY_USERS"};

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds the sub-key `name` of directory `dir`; appends it to *dir.
bool open_subkey(std::string* dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string exact = *dir + "/" + name;
  if (is_dir(exact)) {
    *dir = exact;
    return true;
  }
  DIR* d = ::opendir(dir->c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const struct dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0 && is_dir(*dir + "/" + e->d_name)) {
      *dir += "/";
      *dir += e->d_name;
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

const char* regkey(const char* path, RegKey* key) {
  key->dir[0] = '\0';
  const char* last = std::strrchr(path, '/');
  if (last == nullptr) return nullptr;
  const char* slash = std::strchr(path, '/');
  std::string root_name(path, slash);
  bool known = false;
  for (const char* r : kRootKeys) known = known || root_name == r;
  if (!known) return nullptr;

  const char* root = std::getenv("TMRREG");
  std::string dir = (root != nullptr && root[0] != '\0') ? root : kRegDefaultRoot;
  if (!is_dir(dir) || !open_subkey(&dir, root_name)) return nullptr;
  const char* p = slash + 1;
  while (p <= last) {
    const char* q = std::strchr(p, '/');
    if (!open_subkey(&dir, std::string(p, q))) return nullptr;
    p = q + 1;
  }
  if (dir.size() >= kRegDirMax) return nullptr;
  std::memcpy(key->dir, dir.c_str(), dir.size() + 1);
  return last + 1;
}

int reg_load(const RegKey& key, std::string* bytes) {
  bytes->clear();
  std::string path = std::string(key.dir) + "/values";
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return errno == ENOENT ? 0 : -1;
  char chunk[4096];
  size_t n;
  bool too_big = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes->size() + n > kRegFileMax) {
      too_big = true;
      break;
    }
    bytes->append(chunk, n);
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (too_big || failed) {
    bytes->clear();
    return -1;
  }
  return 1;
}

}  // namespace tmr
