// swap_journal.cpp - the journal of a local table's restructure,
// FIL/<name>.swp: what a stopped restructure left, and how the next open
// or the next run finishes or undoes it.
//
// NOTES
// - Steps: 1 = the work table is being made (the table and its
//   description are the old ones, whole); 2 = the work table and the new
//   description (FIL/<name>.fdn) are complete: the restructure holds, and
//   what is left is renaming them over the table and its description.
// - Every step of a finish is done only when its source is still there,
//   so that a finish stopped half way, or two finishes at once (the
//   restructuring run and an open), end in the same files.
// - The journal is written whole under a temporary name and renamed: a
//   journal is either the old one or the new one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/local_tables/loc_table.h"
#include "data/table_open/table_open.h"

namespace tmr {

namespace {

// The operating-system path of FIL/<name>.<suffix>, and `tail` after it.
int path_of(const char* name, const char* suffix, const char* tail, char out[256]) {
  FileRef ref;
  int r = fn_build(ref, "FIL", name, suffix, "", "", nullptr);
  if (r < 0) return r;
  char path[256];
  r = tmf_path(ref, path);
  if (r < 0) return r;
  if (std::snprintf(out, 256, "%s%s", path, tail) >= 256) return seterr(E_BOUNDS, name);
  return 0;
}

// Removes the file at `path` when it is there.
int remove_path(const char* path) {
  if (!sys_exists(path)) return 0;
  int fn = loc_remove(path);
  return fn < 0 ? fn : 0;
}

// Renames `from` to `to` when `from` is still there.
int move_path(const char* from, const char* to) {
  if (!sys_exists(from)) return 0;
  return fn_rename(from, to);
}

// The temporary files that restructuring runs which have ended left
// beside the journal and the descriptions of `name` (each written whole
// as "<file>~<pid>", then renamed).
int remove_temps(const char* name) {
  char fde[256];
  int r = path_of(name, "fde", "", fde);
  if (r < 0) return r;
  char* slash = std::strrchr(fde, '/');
  if (slash == nullptr) return 0;
  std::string dir(fde, static_cast<size_t>(slash - fde));
  std::string base(slash + 1, std::strlen(slash + 1) - 3);  // "<name>."
  DirHandle* h = dir_open(dir.c_str());
  if (h == nullptr) {
    raz_err();
    return 0;
  }
  std::vector<std::string> gone;
  char entry[kDirNameMax + 1];
  while (dir_read(h, entry, sizeof entry, nullptr, nullptr) > 0) {
    std::string e = entry;
    if (e.size() <= base.size() + 4 || e.compare(0, base.size(), base) != 0) continue;
    std::string rest = e.substr(base.size());
    if (rest.compare(0, 4, "fde~") != 0 && rest.compare(0, 4, "fdn~") != 0 &&
        rest.compare(0, 4, "swp~") != 0)
      continue;
    std::string digits = rest.substr(4);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    int pid = std::atoi(digits.c_str());
    if (pid != sys_pid() && sys_proc_alive(pid) != 1) gone.push_back(dir + "/" + e);
  }
  dir_close(h);
  raz_err();
  for (const std::string& g : gone) {
    r = remove_path(g.c_str());
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

int swp_put(const char* name, const SwapJournal& j) {
  char path[256], temp[256];
  char tail[32];
  std::snprintf(tail, sizeof tail, "~%d", sys_pid());
  int r = path_of(name, "swp", "", path);
  if (r >= 0) r = path_of(name, "swp", tail, temp);
  if (r < 0) return r;
  char text[640];
  int n = std::snprintf(text, sizeof text, "%d\n%d\n%d\n%s\n%s\n", j.step, j.kind, j.pid, j.work, j.backup);
  if (n < 0 || n >= static_cast<int>(sizeof text)) return seterr(E_BOUNDS, name);
  int fn = loc_open(temp, "wb");
  if (fn < 0) return fn;
  r = loc_fwrite(fn, text, n);
  if (r >= 0) r = sys_getenv("TMRNOSYNC") == nullptr ? loc_fsync(fn) : loc_fflush(fn);
  int c = loc_close(fn);
  if (r >= 0 && c < 0) r = c;
  if (r >= 0) r = fn_rename(temp, path);
  if (r < 0) {
    int e = err_last();
    remove_path(temp);
    raz_err();
    return seterr(e, name);
  }
  return 0;
}

int swp_get(const char* name, SwapJournal* j) {
  char path[256];
  int r = path_of(name, "swp", "", path);
  if (r < 0) return r;
  if (!sys_exists(path)) return 0;
  int fn = loc_open(path, "rb");
  if (fn < 0) return fn;
  // Four lines, then the backup's name (none in a local table's journal).
  char lines[5][256] = {};
  int ok = 1;
  for (int i = 0; i < 5; ++i) {
    int n = 0;
    r = loc_fgetline(fn, '\n', 255, lines[i], &n);
    if (r <= 0 && i < 4) ok = 0;
    if (r < 0) break;
    lines[i][n] = '\0';
  }
  loc_close(fn);
  if (r < 0) return r;
  std::memset(j, 0, sizeof *j);
  j->step = std::atoi(lines[0]);
  j->kind = std::atoi(lines[1]);
  j->pid = std::atoi(lines[2]);
  std::snprintf(j->work, sizeof j->work, "%s", lines[3]);
  std::snprintf(j->backup, sizeof j->backup, "%s", lines[4]);
  bool kind = j->kind == 0 || j->kind == 1 || j->kind == 2 || j->kind == 4 || j->kind == 5;
  if (!ok || (j->step != 1 && j->step != 2) || !kind || j->work[0] == '\0')
    return seterr(E_FORMAT, path);
  return 1;
}

int swp_finish(const char* name) {
  SwapJournal j;
  int r = swp_get(name, &j);
  if (r <= 0 || j.step < 2 || (j.kind != 0 && j.kind != 1)) return r;
  // The work table over the table: one rename, the old file gone with it.
  if (lt_exists(j.work) != 0) {
    r = lt_rename(j.kind, j.work, name, fld_name(0));
    if (r < 0) return r;
  }
  return swp_done(name);
}

int swp_done(const char* name) {
  char from[256], to[256];
  int r = path_of(name, "fdn", "", from);
  if (r >= 0) r = path_of(name, "fde", "", to);
  if (r >= 0) r = move_path(from, to);
  if (r >= 0) r = remove_temps(name);
  if (r >= 0) r = path_of(name, "swp", "", to);
  if (r >= 0) r = remove_path(to);
  return r < 0 ? r : 0;
}

int swp_settle(const char* name) {
  SwapJournal j;
  int r = swp_get(name, &j);
  if (r > 0) r = j.step >= 2 ? swp_finish(name) : swp_undo(name);
  return r < 0 ? r : remove_temps(name);
}

int swp_undo(const char* name) {
  SwapJournal j;
  int r = swp_get(name, &j);
  if (r <= 0) return r;
  char path[256];
  if (lt_exists(j.work) != 0) {
    r = lt_drop(j.work, fld_name(0));
    if (r < 0) return r;
  }
  r = path_of(name, "fdn", "", path);
  if (r >= 0) r = remove_path(path);
  if (r >= 0) r = remove_temps(name);
  if (r >= 0) r = path_of(name, "swp", "", path);
  if (r >= 0) r = remove_path(path);
  return r < 0 ? r : 0;
}

}  // namespace tmr
