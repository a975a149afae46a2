// tabsync_ops.cpp - the seven operations of tabsync.
//
// NOTES
// - Every operation works in a zone of its own, freed before it returns.
// - The operations that need the restructuring engine or requests other
//   than the drop of a local table fail with error 4 named by the routine
//   they would run, once the descriptions they read are checked.
#include <cstdio>
#include <cstring>

#include "core/files/seq_file.h"
#include "core/mem/error.h"
#include "devtools/table_desc/table_desc.h"
#include "devtools/tabsync/tabsync.h"

namespace tmr {

namespace {

// A zone for one operation, freed at the end of the scope.
struct OpZone {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ~OpZone() {
    if (z > 0 && tmg_index(z) != 0) tmg_free(z);
  }
  int check() const { return z > 0 ? 0 : (z < 0 ? z : seterr(E_NOMEM, "tabsync")); }
};

// 1 when FIL/<table>.<suffix> of the folder exists, 0 when not, or error.
int exists(const char* table, const char* suffix, const char* folder) {
  FileRef ref;
  int r = fn_build(ref, "FIL", table, suffix, folder, "", nullptr);
  if (r < 0) return r;
  char path[kFileNameMax + 1];
  return tmf_path(ref, path);
}

// Removes FIL/<table>.<suffix>; a file that cannot be removed is ignored.
void remove_file(const char* table, const char* suffix, const char* folder) {
  FileRef ref;
  if (fn_build(ref, "FIL", table, suffix, folder, "", nullptr) >= 0) tmf_remove(ref);
  raz_err();
}

// The source with the storage text of -o.
int read_source(const TabsyncRun* run, const char* table, SrfDesc* s, ZoneHandle z) {
  int r = rd_srf(s, table, run->folder, z);
  if (r < 0) return r;
  if (run->storage != nullptr) {
    std::strncpy(s->storage, run->storage, kSrfStorageMax);
    s->storage[kSrfStorageMax] = '\0';
  }
  return 0;
}

bool is_view(const FdeDesc& d) { return (d.flags & kFdeViewFlag) != 0; }

}  // namespace

int tab_fde(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  if (r >= 0) r = read_source(run, run->table1, &s, z.z);
  if (r >= 0) r = wr_fde(&s, run->tag);
  return r < 0 ? r : 0;
}

int tab_valid(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  if (r >= 0) r = read_source(run, run->table1, &s, z.z);
  if (r < 0) return r;
  r = exists(run->table1, "fde", run->folder);
  if (r < 0) return r;
  if (r > 0) {
    static FdeDesc old;
    r = tabsync_rd_fde(&old, run->table1, run->folder, z.z);
    if (r < 0) return r;
    if (is_view(old) && !is_view(s.d)) return seterr(E_NOTAVAIL, "srf:TABLE, fde:VIEW");
    if (!is_view(old) && is_view(s.d)) return seterr(E_NOTAVAIL, "srf:VIEW, fde:TABLE");
  }
  return seterr(E_NOTAVAIL, "tab_rebuild");
}

int tab_delete(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static FdeDesc d;
  if (r >= 0) r = tabsync_rd_fde(&d, run->table1, run->folder, z.z);
  if (r >= 0) r = tabsync_db()->drop(&d, run->table1, run->folder);
  if (r < 0) return r;
  remove_file(run->table1, "fde", run->folder);
  remove_file(run->table1, "srf", run->folder);
  if (is_view(d)) remove_file(run->table1, "viw", run->folder);
  return 0;
}

int tab_trunc(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  if (r >= 0) r = read_source(run, run->table1, &s, z.z);
  if (r < 0) return r;
  if (is_view(s.d)) return seterr(E_NOTAVAIL, "VIEW");
  return seterr(E_NOTAVAIL, "tbl_create");
}

int tab_rights(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static FdeDesc d;
  if (r >= 0) r = tabsync_rd_fde(&d, run->table1, run->folder, z.z);
  if (r < 0) return r;
  return seterr(E_NOTAVAIL, "tbl_grant");
}

int tab_copy(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static FdeDesc src;
  if (r >= 0) r = tabsync_rd_fde(&src, run->table1, run->folder, z.z);
  if (r < 0) return r;
  if (src.subtype <= 'J') {
    char text[300];
    std::snprintf(text, sizeof text, "%s:Format %c Incorrect", run->table1, src.subtype);
    return seterr(E_NOTAVAIL, text);
  }
  if (is_view(src)) return seterr(E_NOTAVAIL, "VIEW");
  return seterr(E_NOTAVAIL, "tbl_exists");
}

int tab_move(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static FdeDesc src;
  if (r >= 0) r = tabsync_rd_fde(&src, run->table1, run->folder, z.z);
  if (r < 0) return r;
  return seterr(E_NOTAVAIL, "tblmov");
}

}  // namespace tmr
