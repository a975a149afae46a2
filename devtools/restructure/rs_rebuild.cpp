// rs_rebuild.cpp - comparing two descriptions (cmpfld, cmpkeys), the
// temporary names, and tab_rebuild.
//
// NOTES
// - Only a table this run created is ever dropped before the swap: the
//   work table's name was checked free (exists request) before its create,
//   and a failed create drops nothing.
// - Swap of a data server's table: the old table is renamed to a backup
//   name, the work table to the real name, then the backup is dropped.
//   When the second rename fails the backup is renamed back and the work
//   table dropped; the error names the table that holds the rows whenever
//   they are not under the real name.
// - Swap of a local table: journaled (FIL/<name>.swp): the work table is
//   renamed over the table in one step once it and the new description are
//   complete, so that the table is never missing; a run stopped at any
//   moment is finished by the next open or run, or undone by the next run.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "devtools/restructure/restructure.h"

namespace tmr {

namespace {

constexpr int kTmpTries = 100;

bool is_view(const FilDesc& d) { return (d.flags & 0x40) != 0; }
bool sized(int type) {
  return type == VT_TEXT8 || type == VT_DATE || type == VT_PACKED || type == VT_TEXTZ ||
         type == VT_TEXT16 || type == VT_BINARY || type == VT_LONGTEXT;
}
bool large(int type) { return type == VT_BINARY || type == VT_LONGTEXT; }

bool same_key(const FilKey& a, const FilKey& b) {
  if (a.nparts != b.nparts || (a.flags != 0) != (b.flags != 0)) return false;
  for (int p = 0; p < a.nparts && p < kKeyParts; ++p)
    if (a.field[p] != b.field[p] || a.desc_part[p] != b.desc_part[p]) return false;
  return true;
}

// A small generator for the six characters of a temporary name.
uint32_t next_random() {
  static uint32_t state = 0;
  if (state == 0)
    state = static_cast<uint32_t>(sys_pid()) * 2654435761u ^ static_cast<uint32_t>(sys_mono_ms());
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Error err named by the table where the rows are, followed by the cause
// (the name the failing step gave) in parentheses.
int fail_at(int err, const char* table, const char* cause) {
  std::string text = table;
  if (cause != nullptr && cause[0] != '\0') text += std::string(" (") + cause + ")";
  if (text.size() > 255) text.resize(255);
  raz_err();
  return seterr(err, text.c_str());
}

// The current error's name, kept across the steps that clear it.
struct Cause {
  char text[256];
  Cause() { std::snprintf(text, sizeof text, "%s", err_name()); }
};

void close_slots() {
  lib_fils(1, 1, -1, -1);
  lib_fils(2, 1, -1, -1);
  raz_err();
}

// The option list of the table: the old description's name after its
// first "/" (the whole name without one).
const std::vector<std::string>* table_options(const CfgFile* cfg, const RsDesc* old, int kind) {
  if (cfg == nullptr || !old->present) return nullptr;
  const char* slash = std::strchr(old->d.name, '/');
  return cfgnod(cfg, slash != nullptr ? slash + 1 : old->d.name, kind);
}

// Status of a request that must answer 0: a positive status is an error
// named by the table.
int must_zero(int r, const char* name) {
  if (r > 0) return seterr(E_INVALID, name);
  return r;
}

bool local_kind(int kind) { return kind == TK_TEXT || kind == TK_BINARY; }

// The journal of a local table's restructure at `step` (work table `work`).
int journal(const char* real, int step, int kind, const char* work) {
  SwapJournal j{};
  j.step = step;
  j.kind = kind;
  j.pid = sys_pid();
  std::snprintf(j.work, sizeof j.work, "%s", work);
  return swp_put(real, j);
}

// The swap of a local table, once the work table is complete: the new
// description as FIL/<real>.fdn (when write_fde is given), the journal at
// step 2 (from here a stopped run is finished by the next open or run),
// then the work table renamed over the table in one step (the driver's
// rename) and the description over the old one. A failure up to that
// rename undoes the run: the old table and its description stay. *complete
// is set once the work table has the table's name.
int local_swap(const RsDesc* nw, const char* work, const char* real, RsWriteFde write_fde,
               void* ctx, int tag, bool* complete) {
  *complete = false;
  int r = write_fde != nullptr ? write_fde(ctx, tag, "fdn") : 0;
  if (r >= 0) r = journal(real, 2, nw->d.kind, work);
  if (r >= 0) r = must_zero(tblmov(nw, work, nw, real), real);
  if (r < 0) {
    Cause cause;
    raz_err();
    swp_undo(real);  // the work table and the new description go
    return fail_at(-r, real, cause.text);
  }
  *complete = true;
  r = swp_finish(real);
  if (r < 0) {
    Cause cause;
    return fail_at(-r, real, cause.text);
  }
  return 0;
}

// The journal of a data server's table `real` (work table `work`, the
// old table's name aside `backup`).
int srv_journal(const char* real, int step, int kind, const char* work, const char* backup) {
  SwapJournal j{};
  j.step = step;
  j.kind = kind;
  j.pid = sys_pid();
  std::snprintf(j.work, sizeof j.work, "%s", work);
  std::snprintf(j.backup, sizeof j.backup, "%s", backup);
  return swp_put(real, j);
}

// Drops table `name` of d's connection when it is there.
int drop_if(const RsDesc* d, const char* name) {
  int e = tbl_exists(d, name);
  if (e <= 0) return e;
  return tbl_drop(d, name);
}

// A failed run on a data server's table: the work table it made dropped,
// the journal and its files removed (the caller keeps its own error).
void srv_undo(const RsDesc* d, const char* work, const char* real) {
  drop_if(d, work);
  swp_undo(real);
}

// After the swap of a data server's table: a complete one (or one whose
// rows are back under the table's name) removes the journal; one that
// left the old rows aside keeps it for the next run to finish. Errors
// cleared (the caller keeps the swap's).
void srv_end(const RsDesc* d, const char* real, bool complete) {
  Cause cause;
  if (complete) swp_done(real);
  else if (tbl_exists(d, real) > 0) swp_undo(real);
  raz_err();
  if (cause.text[0] != '\0') seterr(E_INVALID, cause.text);
}

}  // namespace

int rs_settle(const RsDesc* d, const char* real) {
  SwapJournal j;
  int r = swp_get(real, &j);
  if (r <= 0 || local_kind(j.kind)) return r < 0 ? r : 0;
  if (j.kind != d->d.kind) return seterr(E_INVALID, real);
  if (j.step == 1) {  // the work table was being made: it goes
    r = drop_if(d, j.work);
    if (r >= 0) r = swp_undo(real);
    return r < 0 ? r : 0;
  }
  int w = tbl_exists(d, j.work);
  int rl = w < 0 ? w : tbl_exists(d, real);
  int b = rl < 0 || j.backup[0] == '\0' ? rl < 0 ? rl : 0 : tbl_exists(d, j.backup);
  if (b < 0) return b;
  if (w > 0 && rl > 0) {  // nothing swapped yet: the old table stays
    r = tbl_drop(d, j.work);
    if (r >= 0) r = swp_undo(real);
    return r < 0 ? r : 0;
  }
  if (w == 0 && rl == 0) {  // no work table any more: the old one comes back
    if (b > 0) r = must_zero(tblmov(d, j.backup, d, real), j.backup);
    if (r >= 0) r = swp_undo(real);
    return r < 0 ? r : 0;
  }
  // The old table is aside: the swap is finished.
  if (w > 0) {
    r = must_zero(tblmov(d, j.work, d, real), j.work);
    if (r < 0) return r;
  }
  if (b > 0) {
    r = tbl_drop(d, j.backup);
    if (r < 0) return r;
  }
  r = swp_done(real);
  return r < 0 ? r : 1;
}

int cmpfld(const FilDesc* n, const FilDesc* o, int* added) {
  *added = 0;
  if (n->fields == nullptr || o->fields == nullptr) return seterr(E_INVALID, "cmpfld");
  int result = 0;
  if (n->nfields < o->nfields || n->kind != o->kind) {
    result = 1;
  } else {
    for (int i = 0; i < o->nfields && result == 0; ++i) {
      const FldDesc& a = n->fields[i];
      const FldDesc& b = o->fields[i];
      if (std::strcmp(a.name, b.name) != 0 || a.type != b.type || a.dim != b.dim) result = 1;
      else if (a.type == VT_DECIMAL && a.extra != b.extra) result = 1;
      else if (sized(a.type) && a.size != b.size) result = 1;
    }
    if (result == 0) {
      for (int i = o->nfields; i < n->nfields; ++i)
        if (large(n->fields[i].type)) result = 1;
      if (result == 0) *added = n->nfields - o->nfields;
    }
  }
  if (result == 1) {
    *added = 0;
    for (int i = 0; i < o->nfields; ++i)
      for (int j = 0; j < n->nfields; ++j)
        if (std::strncmp(o->fields[i].name, n->fields[j].name, 12) == 0 &&
            o->fields[i].type != n->fields[j].type)
          return 2;
  }
  return result;
}

void cmpkeys(const FilDesc* n, const FilDesc* o, bool create[kRsKeys], bool drop[kRsKeys]) {
  bool matched[kRsKeys] = {};
  for (int k = 0; k < kRsKeys; ++k) create[k] = drop[k] = false;
  for (int i = 0; i < o->nkeys && i < kRsKeys; ++i) {
    int found = -1;
    for (int j = 0; j < n->nkeys && j < kRsKeys && found < 0; ++j)
      if (std::strncmp(o->keys[i].name, n->keys[j].name, 12) == 0) found = j;
    if (found < 0) {
      drop[i] = true;
      continue;
    }
    matched[found] = true;
    if (!same_key(n->keys[found], o->keys[i])) {
      create[found] = true;
      drop[i] = true;
    }
  }
  for (int j = 0; j < n->nkeys && j < kRsKeys; ++j)
    if (!matched[j]) create[j] = true;
}

int rs_tmpname(const RsDesc* r, const char* name, char out[256]) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const char* slash = std::strrchr(name, '/');
  std::string head = slash != nullptr ? std::string(name, static_cast<size_t>(slash - name + 1)) : "";
  std::string base = "F_" + std::string(slash != nullptr ? slash + 1 : name);
  for (char& ch : base)
    if (ch == '%' || ch == '.' || ch == '-') ch = '_';
  for (int t = 0; t < kTmpTries; ++t) {
    std::string cand = base;
    for (int i = 0; i < 6; ++i) cand += kChars[next_random() % (sizeof kChars - 1)];
    std::string full = head + cand;
    if (full.size() > 255) return seterr(E_BOUNDS, name);
    int e = tbl_exists(r, full.c_str());
    if (e < 0) return e;
    if (e == 0) {
      std::snprintf(out, 256, "%s", full.c_str());
      return 0;
    }
  }
  return seterr(E_TABEXISTS, name);
}

int rs_swap(const RsDesc* old, const RsDesc* nw, const char* work, const char* real,
            bool old_exists, bool* complete, char backup[256]) {
  *complete = false;
  int r = 0;
  if (old_exists) {
    if (backup[0] == '\0') r = rs_tmpname(old, real, backup);
    if (r >= 0) r = must_zero(tblmov(old, real, old, backup), real);
    if (r < 0) {  // the old table is still under its name
      Cause cause;
      tbl_drop(nw, work);
      return fail_at(-r, real, cause.text);
    }
  }
  r = must_zero(tblmov(nw, work, nw, real), work);
  if (r < 0) {
    int e = -r;
    Cause cause;
    raz_err();
    if (!old_exists || must_zero(tblmov(old, backup, old, real), backup) >= 0) {
      tbl_drop(nw, work);
      return fail_at(e, real, cause.text);
    }
    return fail_at(e, backup, cause.text);  // the old rows are under the backup name
  }
  *complete = true;
  if (old_exists) {
    r = tbl_drop(old, backup);
    if (r < 0) {
      Cause cause;
      return fail_at(-r, backup, cause.text);
    }
  }
  return 0;
}

int rs_mkkeys(const RsDesc* d, const CfgFile* cfg, int optval) {
  bool all[kRsKeys];
  for (bool& b : all) b = true;
  int r = tbl_open(&d->d, "NEW", 1);
  if (r >= 0) r = must_zero(tbl_mkidx(1, all, optval, cfg), d->d.name);
  Cause cause;
  close_slots();
  return r < 0 ? fail_at(-r, d->d.name, cause.text) : 0;
}

int tab_truncate(RsDesc* nw, const CfgFile* cfg, int optval) {
  if (is_view(nw->d)) return seterr(E_NOTAVAIL, "VIEW");
  const char* real = nw->d.name;
  const bool local = local_kind(nw->d.kind);
  char work[256], backup[256] = {};
  int r = local ? swp_settle(real) : rs_settle(nw, real);
  if (r >= 0) r = rs_tmpname(nw, real, work);
  if (r >= 0) r = local ? journal(real, 1, nw->d.kind, work) : srv_journal(real, 1, nw->d.kind, work, "");
  if (r >= 0)
    r = must_zero(tbl_create(nw, work, "", optval, nullptr, rs_grants(cfg), nullptr), work);
  if (r < 0) {  // the old table is untouched
    Cause cause;
    if (local) swp_undo(real);
    else srv_undo(nw, work, real);
    return fail_at(-r, real, cause.text);
  }
  int e = tbl_exists(nw, real);
  if (e > 0 && !local) e = rs_tmpname(nw, real, backup);
  if (e >= 0 && !local) e = srv_journal(real, 2, nw->d.kind, work, backup);
  if (e < 0) {
    Cause cause;
    if (local) swp_undo(real);
    else srv_undo(nw, work, real);
    return fail_at(-e, real, cause.text);
  }
  bool complete = false;
  int first = local ? local_swap(nw, work, real, nullptr, nullptr, 0, &complete)
                    : rs_swap(nw, nw, work, real, backup[0] != '\0', &complete, backup);
  if (!local) srv_end(nw, real, complete);
  if (first < 0 && !complete) return first;
  Cause kept;
  raz_err();
  r = rs_mkkeys(nw, cfg, optval);
  if (r < 0) return r;
  if (first < 0) {
    raz_err();
    return seterr(-first, kept.text);
  }
  return 0;
}

int tab_rebuild(RsDesc* nw, RsDesc* old, const CfgFile* cfg, const RsProgress* prg,
                const RsOptions* opt, RsWriteFde write_fde, void* fde_ctx) {
  const char* real = nw->d.name;
  bool same = old->present && std::strcmp(real, old->d.name) == 0;
  // A restructure of this table stopped earlier is finished or undone
  // (a data server's one that was finished leaves every key to be made).
  const bool server = !local_kind(nw->d.kind);
  bool keys_again = false;
  {
    int r = server ? rs_settle(nw, real) : swp_settle(real);
    if (r < 0) return r;
    keys_again = r == 1;
  }
  bool exists = false;
  if (old->present) {
    int e = tbl_exists(old, old->d.name);
    if (e < 0) return e;
    exists = e > 0;
  }
  bool view = is_view(nw->d);
  int rebuild = (!same || !exists || opt->viewtext != nullptr) ? 1 : 0;
  int quick = opt->quick;
  int added = 0;
  if (!rebuild) {
    int c = cmpfld(&nw->d, &old->d, &added);
    if (c < 0) return c;
    rebuild = c != 0;
    if (c == 2) quick = 0;
  }
  if (opt->forced) rebuild = 1;
  // The local drivers keep no column definitions: their rows follow the
  // field layout, so added fields mean new rows.
  if (!rebuild && added > 0 && nw->d.kind <= TK_BINARY) rebuild = 1;
  // The in-process drivers copy no rows themselves.
  if (nw->d.kind <= TK_BINARY || nw->d.kind == TK_VIRTUAL) quick = 0;

  bool temp = same && exists && rebuild;
  // Local tables: swapped through the journal (one rename over the table).
  const bool journaled = temp && local_kind(nw->d.kind) && local_kind(old->d.kind) && !view;
  char wname[256];
  std::snprintf(wname, sizeof wname, "%s", real);
  std::vector<std::string> grants = rs_grants(cfg);
  int r = 0;
  if (rebuild) {
    if (temp) {
      r = rs_tmpname(nw, real, wname);
      if (r >= 0 && journaled) r = journal(real, 1, nw->d.kind, wname);
    } else {
      // The work table takes the real name: never over an existing table.
      r = tbl_exists(nw, wname);
      if (r > 0) r = seterr(E_TABEXISTS, wname);
    }
    // A data server's table: what this run makes is journaled, so that a
    // run stopped anywhere is finished or undone by the next one.
    if (r >= 0 && server) r = srv_journal(real, 1, nw->d.kind, wname, "");
    if (r >= 0)
      r = must_zero(tbl_create(nw, wname, exists ? old->d.name : "", opt->optval & 1,
                               table_options(cfg, old, nw->d.kind), grants, opt->viewtext),
                    wname);
    if (r < 0) {  // the old table is untouched
      Cause cause;
      if (journaled) swp_undo(real);
      else if (server) srv_undo(nw, wname, real);
      return fail_at(-r, old->present ? old->d.name : real, cause.text);
    }
  }
  bool create[kRsKeys] = {}, drop[kRsKeys] = {};
  for (int k = 0; k < nw->d.nkeys && k < kRsKeys; ++k) create[k] = true;
  if (exists && rebuild) {
    RsDesc w = *nw;
    std::snprintf(w.d.name, sizeof w.d.name, "%s", wname);
    r = tbl_open(&w.d, "NEW", 1);
    if (r >= 0) r = tbl_open(&old->d, "OLD", 2);
    if (r >= 0 && opt->readkey > 0) r = ld_keyexp(2);
    int32_t v = 1;
    if (r >= 0 && !view) {
      r = tbl_copy(1, 2, prg, opt->readkey, quick);
      if (r > 0) v = r;
      // The new unique keys are checked before the old table is touched.
      if (r >= 0) r = must_zero(tbl_dupchk(1, create), wname);
    }
    if (r >= 0) r = must_zero(tbl_reseq(1, v), wname);
    Cause cause;
    close_slots();
    if (r < 0) {
      if (journaled) swp_undo(real);  // the work table goes with the journal
      else if (server) srv_undo(nw, wname, real);  // created by this run
      else tbl_drop(nw, wname);
      return fail_at(-r, old->d.name, cause.text);
    }
  }
  int first = 0;
  char first_name[256] = {};
  if (temp) {
    bool complete = false;
    if (journaled) {
      r = local_swap(nw, wname, real, write_fde, fde_ctx, opt->tag, &complete);
    } else {
      // The new description beside the old one, then the swap journaled
      // with the name the old table takes aside.
      char backup[256] = {};
      r = server && write_fde != nullptr ? write_fde(fde_ctx, opt->tag, "fdn") : 0;
      if (r >= 0 && server) r = rs_tmpname(old, real, backup);
      if (r >= 0 && server) r = srv_journal(real, 2, nw->d.kind, wname, backup);
      if (r < 0) {
        Cause cause;
        if (server) srv_undo(nw, wname, real);
        else tbl_drop(nw, wname);
        return fail_at(-r, real, cause.text);
      }
      r = rs_swap(old, nw, wname, real, true, &complete, backup);
      if (server) srv_end(nw, real, complete);
    }
    if (r < 0 && !complete) return r;
    if (r < 0) {  // the table is complete; the backup stays
      first = r;
      std::snprintf(first_name, sizeof first_name, "%s", err_name());
      raz_err();
    }
  }
  r = tbl_open(&nw->d, "NEW", 1);
  if (r >= 0 && !rebuild) {
    if (added > 0) {
      r = fsrtrb();
      if (r >= 0) r = must_zero(tbl_alter(1, added), real);
      if (r >= 0) r = fsrcom();
      else fsrrol();
    }
    if (r >= 0) {
      if ((opt->optval & 2) != 0 || keys_again) {
        for (int k = 0; k < kRsKeys; ++k) drop[k] = k < old->d.nkeys;
      } else {
        cmpkeys(&nw->d, &old->d, create, drop);
      }
      r = must_zero(tbl_dupchk(1, create), real);
    }
    if (r >= 0) r = tbl_open(&old->d, "OLD", 2);
    if (r >= 0 && !view) r = must_zero(tbl_dropidx(2, &old->d, drop), real);
    if (r >= 0) r = must_zero(tbl_grant(nw, grants), real);
  }
  if (r >= 0 && write_fde != nullptr) r = write_fde(fde_ctx, opt->tag, "fde");
  // A table this run made under its own name is complete with its
  // description: its journal goes.
  if (r >= 0 && server && rebuild && !temp) r = swp_done(real);
  if (r >= 0 && prg != nullptr && prg->done != nullptr) prg->done(prg->ctx);
  if (r >= 0 && !view) r = must_zero(tbl_mkidx(1, create, opt->optval & 1, cfg), real);
  Cause cause;
  close_slots();
  if (r < 0) return fail_at(-r, real, cause.text);
  if (prg != nullptr && prg->end != nullptr) prg->end(prg->ctx);
  if (first < 0 && r >= 0) {
    raz_err();
    return seterr(-first, first_name);
  }
  return r < 0 ? r : first;
}

}  // namespace tmr
