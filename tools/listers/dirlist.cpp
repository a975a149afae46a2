// dirlist.cpp - dirlist: a window of the merged, sorted listing of one
// directory of several applications.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/text/text.h"
#include "tools/common/common.h"
#include "tools/listers/listers.h"

namespace tmr {

namespace {

constexpr int kDirlistMemKb = 1024;
constexpr const char kUsage[] =
    "Usage: dirlist -a 'applications...' 'repertoire' 'fichier de depart' 'Nb d'envois' "
    "'extensions...'\n"
    "       -? -h : Affiche l'Usage\n";

using NameList = std::vector<std::string>;

bool app_ok(const std::string& app) {
  return app.find_first_of("/\\:") == std::string::npos && app != "." && app != "..";
}

}  // namespace

// Counts the entries of the open listing and the bytes of their names, and
// closes it. Returns 0 or the listing's error.
int ls_count(DirHandle* h, int* count, int* bytes) {
  *count = 0;
  *bytes = 0;
  char name[kDirNameMax + 1];
  int r;
  while ((r = dir_read(h, name, sizeof name, nullptr, nullptr)) > 0) {
    ++*count;
    *bytes += r;
  }
  int c = dir_close(h);
  return r < 0 ? r : c;
}

// Keeps at most `count` entries of the listing that pass: no leading ".",
// a plain base name (any first character), one of the patterns when there
// are any. Returns the number kept or the listing's error.
int ls_filter(DirHandle* h, int count, NameList* out, const NameList& patterns) {
  char name[kDirNameMax + 1];
  int r = 0;
  while (static_cast<int>(out->size()) < count &&
         (r = dir_read(h, name, sizeof name, nullptr, nullptr)) > 0) {
    if (name[0] == '.' || !ls_plain(name, true)) continue;
    bool keep = patterns.empty();
    for (const auto& p : patterns) keep = keep || patcmp(name, p.c_str()) == 1;
    if (keep) out->push_back(name);
  }
  return r < 0 ? r : static_cast<int>(out->size());
}

// The sorted list of one directory. Returns 0 or an error.
int ls_dir(const char* path, const NameList& patterns, NameList* out) {
  out->clear();
  DirHandle* h = dir_open(path);
  if (h == nullptr) return -err_last();
  int count = 0, bytes = 0;
  int r = ls_count(h, &count, &bytes);
  if (r < 0) return r;
  h = dir_open(path);
  if (h == nullptr) return -err_last();
  out->reserve(static_cast<size_t>(count) + 1);
  r = ls_filter(h, count, out, patterns);
  int c = dir_close(h);
  if (r < 0) return r;
  if (c < 0) return c;
  std::sort(out->begin(), out->end());
  return 0;
}

// Two sorted lists merged into one; a name in both is kept once.
NameList ls_merge(const NameList& a, const NameList& b) {
  NameList out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The merged list of the directory over the applications. An application
// whose directory cannot be built or read is left out (its error cleared),
// unless none can be read: then *failed is the first application's error
// and *why its line (errline), and the list is empty.
NameList ls_obj(const std::vector<std::string>& apps, const char* dir, const NameList& patterns,
                int* failed, std::string* why) {
  NameList all;
  int first = 0;
  bool any = false;
  for (const auto& app : apps) {
    std::string path;
    NameList one;
    int r = ls_app_dir(app.c_str(), dir, &path);
    if (r >= 0) r = ls_dir(path.c_str(), patterns, &one);
    if (r < 0) {
      if (first == 0) {
        first = r;
        char line[512];
        errline(line, sizeof line);
        *why = line;
      }
      raz_err();
      continue;
    }
    any = true;
    all = ls_merge(all, one);
  }
  *failed = any ? 0 : first;
  return all;
}

int dirlist_main(int argc, char** argv) {
  opt_reset();
  std::vector<std::string> apps;
  int c;
  bool apps_given = false;
  if (opt_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  while ((c = getopt(argc, argv, "a:")) != -1) {
    if (ls_apps(opt_arg, &apps) < 0) {
      std::fputs(kUsage, stdout);
      return 1;
    }
    apps_given = true;
  }
  int words = argc - opt_ind;
  if (words > 0 && argv[opt_ind][0] == '-') {
    opt_refused("dirlist", argc, argv, "a:");
    std::fputs(kUsage, stdout);
    return 1;
  }
  if (words < 3 || words > 3 + kDirlistPatterns) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  const char* dir = argv[opt_ind];
  const char* start = argv[opt_ind + 1];
  long count = std::strtol(argv[opt_ind + 2], nullptr, 10);
  NameList patterns;
  for (int i = opt_ind + 3; i < argc; i++) patterns.push_back(ls_pattern(argv[i]));
  if (!ls_dir_ok(dir)) {
    std::fprintf(stderr, "%s : repertoire refuse\n", dir);
    return adm_status(seterr(E_ACCESS, dir));
  }
  for (const auto& app : apps) {
    if (!app_ok(app)) {
      std::fprintf(stderr, "%s : application refusee\n", app.c_str());
      return adm_status(seterr(E_ACCESS, app.c_str()));
    }
  }

  int r = Ini_malloc(kDirlistMemKb, kZoneBackSystem);
  if (r < 0) return adm_fail("dirlist", r);
  inivol(nullptr);
  if (apps_given && !apps.empty()) {
    r = fldusr(apps[0].c_str(), nullptr);
    if (r < 0) return adm_fail("dirlist", r);
  }
  if (apps.empty() && fld_name(0)[0] != '\0') apps.push_back(fld_name(0));

  int failed = 0;
  std::string why;
  NameList all = ls_obj(apps, dir, patterns, &failed, &why);
  if (failed < 0) {
    std::fprintf(stderr, "dirlist: %s\n", why.c_str());
    return adm_status(failed);
  }
  for (const auto& name : all) {
    if (count <= 0) break;
    if (std::strcmp(name.c_str(), start) < 0) continue;
    std::printf("%s\n", name.c_str());
    --count;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace tmr
