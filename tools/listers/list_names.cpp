// list_names.cpp - what the two file listers share.
#include "tools/listers/listers.h"

#include <cctype>
#include <cstring>

#include "core/files/files.h"

namespace tmr {

// Scans up to and including the closing zero so that the last name is stored by the same branch as
// the others. A run of separators never stores an empty name: "A1, A2" gives two names. A 17th
// name returns -1 with the first 16 kept.
int ls_apps(const char* text, std::vector<std::string>* apps) {
  apps->clear();
  std::string cur;
  for (const char* p = text;; p++) {
    if (*p == '\0' || *p == ',' || *p == ' ' || *p == '\t') {
      if (!cur.empty()) {
        if (apps->size() == static_cast<size_t>(kLsAppMax)) return -1;
        apps->push_back(cur);
        cur.clear();
      }
      if (*p == '\0') break;
    } else {
      cur.push_back(*p);
    }
  }
  return static_cast<int>(apps->size());
}

bool ls_dir_ok(const char* dir) {
  if (dir[0] == '\0' || dir[0] == '/' || dir[0] == '\\') return false;
  std::string d = dir;
  // Backslashes become slashes first, so "..\A2" is split like "../A2". Each part between slashes
  // is then compared whole: "TRT/../../A2" is refused, while "a..b" passes.
  for (char& c : d)
    if (c == '\\') c = '/';
  size_t start = 0;
  for (;;) {
    size_t slash = d.find('/', start);
    std::string part = d.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return d.find(':') == std::string::npos;
}

bool ls_is_pattern(const char* word) { return std::strpbrk(word, "*?#!") != nullptr; }

std::string ls_pattern(const char* word) {
  return ls_is_pattern(word) ? std::string(word) : std::string("*.") + word;
}

// The check stops at the first dot, so extensions are never checked: "a-b_9.x y" passes. With
// any_first the first character is skipped, so "~ab.c" passes only then.
bool ls_plain(const char* name, bool any_first) {
  for (const char* p = name; *p != '\0' && *p != '.'; p++) {
    if (any_first && p == name) continue;
    unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

int ls_app_dir(const char* app, const char* dir, std::string* out) {
  FileRef ref;
  // Builds the reference of a file "x" in the directory. The path is then cut just after its last
  // slash, which leaves the directory ending with "/". A path without a slash is kept whole.
  int r = fn_build(ref, dir, "x", "", app, "", nullptr);
  if (r < 0) return r;
  char path[kFileNameMax + 1];
  r = tmf_path(ref, path);
  if (r < 0) return r;
  char* slash = std::strrchr(path, '/');
  if (slash != nullptr) slash[1] = '\0';
  *out = path;
  return 0;
}

}  // namespace tmr
