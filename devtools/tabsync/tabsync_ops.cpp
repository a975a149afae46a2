// tabsync_ops.cpp - the seven operations of tabsync and the progress lines
// of the row copy.
//
// NOTES
// - Every operation works in a zone of its own, freed before it returns;
//   the tables it opened are closed by the engine.
// - Copy and move ask the database whether the destination table exists
//   (the exists request) whether or not its description file is there, and
//   refuse with error 84 when it does.
// - Delete, copy and move first settle a restructure of their tables that
//   stopped on a data server (rs_settle), as a restructure does.
// - Truncate creates the new empty table under a temporary name first, then
//   swaps it in like a rebuild: a failing create leaves the old table.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "data/table_open/table_open.h"
#include "devtools/restructure/restructure.h"
#include "devtools/table_desc/table_desc.h"
#include "devtools/tabsync/tabsync.h"
#include "data/table_slots/table_slots.h"

namespace tmr {

namespace {

constexpr int kMessChapter = 15;
constexpr int kMessCopy = 11;
constexpr int kMessDone = 34;

// A zone for one operation, freed at the end of the scope.
struct OpZone {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ~OpZone() {
    if (z > 0 && tmg_index(z) != 0) tmg_free(z);
  }
  int check() const { return z > 0 ? 0 : (z < 0 ? z : seterr(E_NOMEM, "tabsync")); }
};

// The full name of FIL/<table> in the application folder (no suffix).
int table_name(const TabsyncRun* run, const char* table, char out[256]) {
  FileRef ref;
  int r = fn_build(ref, "FIL", table, "srf", run->folder, "", nullptr);
  if (r < 0) return r;
  fn_nosfx(ref, out, 256);
  return 0;
}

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

// Renames FIL/<a>.<suffix> to FIL/<b>.<suffix>.
int rename_file(const char* a, const char* b, const char* suffix, const char* folder) {
  FileRef ra, rb;
  char pa[256], pb[256];
  int r = fn_build(ra, "FIL", a, suffix, folder, "", nullptr);
  if (r >= 0) r = fn_build(rb, "FIL", b, suffix, folder, "", nullptr);
  if (r >= 0) r = tmf_path(ra, pa);
  if (r >= 0) r = tmf_path(rb, pb);
  return r < 0 ? r : fn_rename(pa, pb);
}

bool is_view(const FilDesc& d) { return (d.flags & 0x40) != 0; }

// The source of `table` as a new description named `as` (the source's own
// table when null), with the storage text of -o.
int read_new(const TabsyncRun* run, const char* table, const char* as, SrfDesc* s, RsDesc* nw,
             ZoneHandle z) {
  std::memset(nw, 0, sizeof *nw);
  int r = rd_srf(s, table, run->folder, z);
  if (r < 0) return r;
  if (as != nullptr) {
    r = table_name(run, as, s->name);
    if (r < 0) return r;
  }
  r = fil_fromfde(&nw->d, s->d, z);
  if (r < 0) return r;
  std::snprintf(nw->d.name, sizeof nw->d.name, "%s", s->name);
  std::snprintf(nw->storage, sizeof nw->storage, "%s", run->storage != nullptr ? run->storage : s->storage);
  nw->present = true;
  return 0;
}

// The description file of `table` as the old description; *subtype its
// header's sub-type letter.
int read_old(const TabsyncRun* run, const char* table, RsDesc* old, ZoneHandle z,
             char* subtype = nullptr) {
  std::memset(old, 0, sizeof *old);
  char sub = 0;
  int r = rd_fdex(&old->d, table, z, &sub);
  if (r < 0) return r;
  r = table_name(run, table, old->d.name);
  if (r < 0) return r;
  if (subtype != nullptr) *subtype = sub;
  old->present = true;
  return 0;
}

// The configuration file; a missing one is no file.
int read_cfg(const char* table, CfgFile* cfg) {
  int r = rd_cfg(table, cfg);
  if (r == -E_NOTFOUND) {
    raz_err();
    return 0;
  }
  return r;
}

// A restructure of `table` that stopped on its data server (d connected
// from its description file) is finished or undone first, as a
// restructure does; one finished has put the new description in place,
// which d then holds, and every key of the table is made.
int settle(const TabsyncRun* run, const char* table, RsDesc* d, ZoneHandle z) {
  int r = rs_settle(d, d->d.name);
  if (r <= 0) return r;
  r = read_old(run, table, d, z);
  if (r >= 0) r = rs_connect(d);
  CfgFile cfg;
  if (r >= 0) r = read_cfg(table, &cfg);
  if (r >= 0) r = rs_mkkeys(d, &cfg, 0);
  return r < 0 ? r : 0;
}

// ---- progress -----------------------------------------------------------

void prg_start(void* ctx, int32_t count, int32_t* step) {
  auto* p = static_cast<TabsyncProgress*>(ctx);
  p->count = count;
  static const int32_t kSteps[] = {1, 2, 5, 10, 20, 50, 100};
  int32_t want = count / 100;
  p->step = 100;
  for (int32_t s : kSteps)
    if (s >= want) {
      p->step = s;
      break;
    }
  *step = p->step;
  if (!p->run->silent) {
    std::printf("%s\r", get_mess(0, kMessChapter, kMessCopy));
    std::fflush(stdout);
  }
}

void prg_step(void* ctx, int32_t done, int final) {
  auto* p = static_cast<TabsyncProgress*>(ctx);
  if (p->run->silent) return;
  if (!final && (p->run->semi || p->step <= 0 || done % p->step != 0)) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d / %d        ", done, p->count);
  std::printf("%s : %s\r", get_mess(0, kMessChapter, kMessCopy), text);
  std::fflush(stdout);
}

void prg_done(void* ctx) {
  auto* p = static_cast<TabsyncProgress*>(ctx);
  if (!p->run->silent) std::printf("%s\n", get_mess(0, kMessChapter, kMessDone));
}

void prg_end(void* ctx) {
  auto* p = static_cast<TabsyncProgress*>(ctx);
  if (!p->run->silent) std::printf("\n");
  std::fflush(stdout);
}

struct FdeWrite {
  const SrfDesc* s;
};
int write_fde(void* ctx, int tag, const char* suffix) {
  return wr_fde_as(static_cast<FdeWrite*>(ctx)->s, tag, suffix);
}

// Restructures nw from old with the run's options.
int rebuild(const TabsyncRun* run, RsDesc* nw, RsDesc* old, const CfgFile* cfg, const SrfDesc* s,
            int forced, const char16_t* viewtext) {
  TabsyncProgress tp{run, 0, 1};
  RsProgress prg{prg_start, prg_step, prg_done, prg_end, &tp};
  RsOptions opt;
  opt.readkey = run->key;
  opt.forced = forced;
  // The quick copy only between tables of one kind that copies itself.
  opt.quick = run->quick && (!old->present || (old->d.kind == nw->d.kind && nw->d.kind % 2 == 0));
  opt.tag = run->tag;
  opt.optval = run->optval;
  opt.viewtext = viewtext;
  FdeWrite fw{s};
  return tab_rebuild(nw, old, cfg, &prg, &opt, write_fde, &fw);
}

// Error 84 named by `name` when the table exists on r's connection.
int refuse_existing(const RsDesc* r, const char* name, const char* table) {
  int e = tbl_exists(r, name);
  if (e < 0) return e;
  return e > 0 ? seterr(E_TABEXISTS, table) : 0;
}

}  // namespace

int tab_fde(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  if (r >= 0) r = rd_srf(&s, run->table1, run->folder, z.z);
  if (r >= 0 && run->storage != nullptr) std::snprintf(s.storage, sizeof s.storage, "%s", run->storage);
  if (r >= 0) r = wr_fde(&s, run->tag);
  return r < 0 ? r : 0;
}

int tab_valid(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  static RsDesc nw, old;
  std::memset(&old, 0, sizeof old);
  if (r >= 0) r = read_new(run, run->table1, nullptr, &s, &nw, z.z);
  if (r < 0) return r;
  TypedValue vt{};  // the view's text, in the operation's zone
  if (is_view(nw.d)) {
    r = rd_viw(run->table1, run->folder, z.z, &vt);
    if (r < 0) return r;
  }
  r = rs_connect(&nw);
  if (r < 0) return r;
  // A restructure of the table that stopped on its server is finished or
  // undone before its description is read; one finished leaves every key
  // to be made again.
  TabsyncRun again = *run;
  r = rs_settle(&nw, nw.d.name);
  if (r < 0) return r;
  if (r == 1) again.optval |= 2;
  r = exists(run->table1, "fde", run->folder);
  if (r < 0) return r;
  if (r > 0) {
    r = read_old(run, run->table1, &old, z.z);
    if (r >= 0) r = rs_connect(&old);
    if (r < 0) return r;
    if (is_view(old.d) && !is_view(nw.d)) return seterr(E_NOTAVAIL, "srf:TABLE, fde:VIEW");
    if (!is_view(old.d) && is_view(nw.d)) return seterr(E_NOTAVAIL, "srf:VIEW, fde:TABLE");
  }
  CfgFile cfg;
  r = read_cfg(run->table1, &cfg);
  if (r < 0) return r;
  return rebuild(&again, &nw, &old, &cfg, &s, run->forced,
                 vt.text != nullptr ? vt.text->text : nullptr);
}

int tab_delete(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static RsDesc d;
  if (r >= 0) r = read_old(run, run->table1, &d, z.z);
  if (r >= 0) r = rs_connect(&d);
  if (r >= 0) r = settle(run, run->table1, &d, z.z);
  if (r >= 0) r = tbl_drop(&d, d.d.name);
  if (r < 0) return r;
  remove_file(run->table1, "fde", run->folder);
  remove_file(run->table1, "srf", run->folder);
  if (is_view(d.d)) remove_file(run->table1, "viw", run->folder);
  return 0;
}

int tab_trunc(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static SrfDesc s;
  static RsDesc nw;
  if (r >= 0) r = read_new(run, run->table1, nullptr, &s, &nw, z.z);
  if (r < 0) return r;
  if (is_view(nw.d)) return seterr(E_NOTAVAIL, "VIEW");
  r = rs_connect(&nw);
  CfgFile cfg;
  if (r >= 0) r = read_cfg(run->table1, &cfg);
  if (r < 0) return r;
  return tab_truncate(&nw, &cfg, run->optval);
}

int tab_rights(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static RsDesc d;
  if (r >= 0) r = read_old(run, run->table1, &d, z.z);
  if (r >= 0) r = rs_connect(&d);
  CfgFile cfg;
  if (r >= 0) r = read_cfg(run->table1, &cfg);
  if (r >= 0) r = tbl_grant(&d, rs_grants(&cfg));
  if (r > 0) r = seterr(E_INVALID, d.d.name);
  return r < 0 ? r : 0;
}

int tab_copy(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static RsDesc src, dst, dold;
  static SrfDesc s;
  char sub = 0;
  if (r >= 0) r = read_old(run, run->table1, &src, z.z, &sub);
  if (r < 0) return r;
  if (sub <= 'J') {
    char text[300];
    std::snprintf(text, sizeof text, "%s:Format %c Incorrect", run->table1, sub);
    return seterr(E_NOTAVAIL, text);
  }
  if (is_view(src.d)) return seterr(E_NOTAVAIL, "VIEW");
  r = rs_connect(&src);
  if (r >= 0) r = settle(run, run->table1, &src, z.z);
  CfgFile cfg;
  if (r >= 0) r = read_cfg(run->table1, &cfg);
  if (r < 0) return r;
  r = exists(run->table2, "fde", run->folder);
  if (r > 0) {
    r = read_old(run, run->table2, &dold, z.z);
    if (r >= 0) r = rs_connect(&dold);
    if (r >= 0) r = settle(run, run->table2, &dold, z.z);
    if (r >= 0) r = refuse_existing(&dold, dold.d.name, run->table2);
  }
  if (r < 0) return r;
  r = read_new(run, run->table1, run->table2, &s, &dst, z.z);
  if (r < 0) return r;
  if (run->kind >= 0) dst.d.kind = static_cast<uint8_t>(run->kind);
  r = rs_connect(&dst);
  // Without its description file the destination may still exist.
  if (r >= 0) r = refuse_existing(&dst, dst.d.name, run->table2);
  if (r >= 0) r = rebuild(run, &dst, &src, &cfg, &s, 1, nullptr);
  if (r < 0) return r;
  if (exists(run->table1, "srf", run->folder) > 0) {
    FileRef a, b;
    ZoneHandle fz = tmg_new(nullptr, nullptr);
    if (fz == 0) return -E_NOMEM;
    r = fn_build(a, "FIL", run->table1, "srf", run->folder, "", nullptr);
    if (r >= 0) r = fn_build(b, "FIL", run->table2, "srf", run->folder, "", nullptr);
    int in = r < 0 ? r : tmf_open(fz, a, "r");
    if (in < 0) return in;  // the open has freed the zone
    int out = tmf_open(fz, b, "w");
    if (out < 0) return out;
    char buf[4096];
    for (;;) {
      r = tmf_fread(in, buf, sizeof buf);
      if (r <= 0) break;
      r = tmf_fwrite(out, buf, r);
      if (r < 0) break;
    }
    int c1 = tmf_close(in);
    int c2 = tmf_close(out);
    if (tmg_index(fz) != 0) tmg_free(fz);
    if (r >= 0) r = c1 < 0 ? c1 : c2;
  }
  raz_err();
  return r < 0 ? r : 0;
}

int tab_move(const TabsyncRun* run) {
  OpZone z;
  int r = z.check();
  static RsDesc src, dold, dst;
  if (r >= 0) r = read_old(run, run->table1, &src, z.z);
  if (r >= 0) r = rs_connect(&src);
  if (r >= 0) r = settle(run, run->table1, &src, z.z);
  if (r < 0) return r;
  r = exists(run->table2, "fde", run->folder);
  if (r > 0) {
    r = read_old(run, run->table2, &dold, z.z);
    if (r >= 0) r = rs_connect(&dold);
    if (r >= 0) r = settle(run, run->table2, &dold, z.z);
    if (r >= 0) r = refuse_existing(&dold, dold.d.name, run->table2);
  }
  if (r < 0) return r;
  dst = src;
  r = table_name(run, run->table2, dst.d.name);
  dst.d.path[0] = '\0';
  if (r >= 0) r = refuse_existing(&src, dst.d.name, run->table2);
  if (r >= 0) r = tblmov(&src, src.d.name, &dst, dst.d.name);
  if (r > 0) r = seterr(E_INVALID, src.d.name);
  if (r < 0) return r;
  r = rename_file(run->table1, run->table2, "fde", run->folder);
  if (r >= 0 && exists(run->table1, "srf", run->folder) > 0)
    r = rename_file(run->table1, run->table2, "srf", run->folder);
  if (r >= 0 && is_view(src.d)) r = rename_file(run->table1, run->table2, "viw", run->folder);
  return r < 0 ? r : 0;
}

}  // namespace tmr
