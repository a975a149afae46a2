// lstmr.cpp - lstmr: the names of one directory of several applications,
// sorted by name or by modification time.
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
#include "core/files/dir_walk.h"
#include "tools/common/common.h"
#include "tools/listers/listers.h"

namespace tmr {

namespace {

constexpr int kLstmrMemKb = 8192;
constexpr const char kLstmrUsage[] =
    "    Usage: lstmr -a 'applications...' \t-n nombre maximum de fichiers affiches\t-t (tri "
    "dans l'ordre des dates)\t-r (tri inverse)\trepertoire [extensions|pattern]...\n"
    "\t-? -h (affiche l'usage)\n";

// A list entry: the name (at most 59 characters, zero-padded to 60 bytes)
// and the modification time in seconds (filled when sorting by time).
struct LsEntry {
  char name[60];
  int32_t mtime;
};
static_assert(sizeof(LsEntry) == 64, "64-byte entries");
// 59, taken from the array size: one byte of the 60 always stays zero, and the static_assert keeps
// entries at the 64 bytes given as esize.
constexpr size_t kLsNameMax = sizeof(LsEntry::name) - 1;

// The filter of both passes: ".", ".." and hidden names are left out; names the entry cannot hold are reported by
// the counting pass (no collector yet) and left out.
int ls_flt(WalkCtx* ctx, const char* name, int is_dir, int64_t mtime) {
  if (name[0] == '.' || dir_filt(ctx, name, is_dir, mtime) == 0) return 0;
  if (std::strlen(name) > kLsNameMax) {
    if (ctx->collector == nullptr) std::fprintf(stderr, "%s : nom trop long\n", name);
    return 0;
  }
  return 1;
}

int ls_col(void* entry, const char* /*dir*/, const char* name, int /*is_dir*/, int64_t mtime,
           int /*pass*/) {
  auto* e = static_cast<LsEntry*>(entry);
  // Zeroing first leaves the name zero-padded and terminated. ls_flt has already refused names
  // above 59 characters, so the copy fits. The time is truncated to 32 bits.
  std::memset(e, 0, sizeof *e);
  std::memcpy(e->name, name, std::strlen(name));
  e->mtime = static_cast<int32_t>(mtime);
  return 0;
}

// -? and -h give status 0 through opt_help; every other use of the usage gives 1.
int usage(int status = 1) {
  std::fputs(kLstmrUsage, stdout);
  std::fflush(stdout);
  return status;
}

}  // namespace

int lstmr_main(int argc, char** argv) {
  if (opt_help(argc, argv)) return usage(0);
  opt_reset();
  std::vector<std::string> apps;
  long max = 0;
  bool reverse = false, by_time = false;
  int c;
  while ((c = getopt(argc, argv, "a:n:rt?")) != -1) {
    switch (c) {
      case 'a':
        if (ls_apps(opt_arg, &apps) < 0) return usage();
        break;
      case 'n':
        max = std::strtol(opt_arg, nullptr, 10);
        break;
      case 'r':
        reverse = true;
        break;
      case 't':
        by_time = true;
        break;
      default:
        return usage();
    }
  }
  int words = argc - opt_ind;
  if (words > 0 && argv[opt_ind][0] == '-') opt_refused("lstmr", argc, argv, "a:n:rt?");
  // A word after the options that starts with "-" is first passed to opt_refused and then still
  // ends here with the usage. More than six pattern words also gets the usage.
  if (words < 1 || argv[opt_ind][0] == '-' || words > 1 + kLstmrPatterns) return usage();
  const char* dir = argv[opt_ind];
  std::vector<std::string> pats;
  bool extensions = false;
  for (int i = opt_ind + 1; i < argc; i++) {
    pats.push_back(ls_pattern(argv[i]));
    // One extension word is enough to print every name cut at its first dot, even names matched by
    // a pattern word.
    extensions = extensions || !ls_is_pattern(argv[i]);
  }
  if (!ls_dir_ok(dir)) {
    std::fprintf(stderr, "%s : repertoire refuse\n", dir);
    return adm_status(seterr(E_ACCESS, dir));
  }
  for (const auto& app : apps) {
    if (app.find_first_of("/\\:") != std::string::npos || app == "." || app == "..") {
      std::fprintf(stderr, "%s : application refusee\n", app.c_str());
      return adm_status(seterr(E_ACCESS, app.c_str()));
    }
  }
  std::vector<const char*> patterns;
  for (const auto& p : pats) patterns.push_back(p.c_str());
  // The array ends with a null, as WalkCtx::patterns expects. Its pointers come from pats, which
  // must outlive the walks.
  patterns.push_back(nullptr);

  int r = Ini_malloc(kLstmrMemKb, kZoneBackSystem);
  if (r < 0) return adm_fail("lstmr", r);
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return adm_fail("lstmr", -err_last());
  inivol(nullptr);
  if (!apps.empty()) {
    r = fldusr(apps[0].c_str(), nullptr);
    if (r < 0) return adm_fail("lstmr", r);
  } else if (fld_name(0)[0] != '\0') {
    apps.push_back(fld_name(0));
  }

  std::vector<std::string> paths;
  for (const auto& app : apps) {
    std::string path;
    // An application whose directory path cannot be built is skipped with its error cleared. The
    // walk then covers only the others.
    if (ls_app_dir(app.c_str(), dir, &path) < 0) {
      raz_err();
      continue;
    }
    paths.push_back(path);
  }

  WalkCtx w{};
  w.zone = zone;
  w.patterns = patterns.data();
  w.esize = sizeof(LsEntry);
  w.filter = ls_flt;
  w.flags = by_time ? kWalkTimes : 0;
  for (const auto& p : paths) {
    // No collector is set yet, so this pass only filters and counts; the count adds up over all
    // applications.
    r = dir_walk(p.c_str(), &w);
    if (r < 0) return adm_fail("lstmr", r);
  }
  if (w.count > 0) {
    int n = w.count;
    // lst_grow is called with the count one below the counted total. The count is reset to 0
    // afterwards, so the collecting pass fills the list from its first entry.
    w.count = n - 1;
    r = lst_grow(&w);
    if (r < 0) return adm_fail("lstmr", r);
  }
  w.count = 0;
  // Setting the collector turns on collecting, and it also silences the long-name report in
  // ls_flt.
  w.collector = ls_col;
  for (const auto& p : paths) {
    r = dir_walk(p.c_str(), &w);
    if (r < 0) return adm_fail("lstmr", r);
  }

  auto* list = static_cast<LsEntry*>(w.list);
  int n = w.count;
  if (n > 0) {
    if (by_time) {
      // A stable sort keeps walk order for equal times; the name sort compares the zero-padded
      // names with strcmp.
      std::stable_sort(list, list + n, [](const LsEntry& a, const LsEntry& b) {
        return a.mtime < b.mtime;
      });
    } else {
      std::sort(list, list + n, [](const LsEntry& a, const LsEntry& b) {
        return std::strcmp(a.name, b.name) < 0;
      });
    }
  }
  // -n 2 over 6 entries prints 2. 0, or a value above the total, prints all, and a negative value
  // prints none.
  int count = (max != 0 && max <= n) ? static_cast<int>(max) : n;
  for (int i = 0; i < count; i++) {
    // With -r, i = 0 takes the last entry, so the largest name or the newest time comes first.
    const LsEntry& e = list[reverse ? n - 1 - i : i];
    if (extensions) {
      // Prints up to the first dot: "P3.src" gives "P3"; a name without a dot is printed whole.
      std::printf("%.*s\n", static_cast<int>(std::strcspn(e.name, ".")), e.name);
    } else {
      std::printf("%s\n", e.name);
    }
  }
  std::fflush(stdout);
  tmg_free(zone);
  return 0;
}

}  // namespace tmr
