// fil_open.cpp - opening tables: requests by name or abbreviation, reuse
// of a table still open, the descriptor of each kind, the open request on
// the server, the keys compiled and declared.
#include <cstdio>
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/command_tables/command_tables.h"
#include "data/local_tables/local_tables.h"
#include "data/server_formula/server_formula.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_links/table_links.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/virtual_tables/virtual_tables.h"
#include "data/where/where.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Refuses a slash, a backslash or ".." anywhere in the name, so it stays one name under FIL; the
// tests expect ../ART and FIL/ART to be refused.
bool unsafe_name(const char* name) {
  return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr ||
         std::strstr(name, "..") != nullptr;
}

int close_hook(FilDesc* d) {
  int slot = zon_slot(d->zone);
  // The low byte of the table number is the server's handle, since fil_ld stores conn * 256 +
  // handle. A missing slot or a handle of 0 means there is nothing to close.
  int h = slot > 0 ? gt_filnum(slot) & 0xff : 0;
  return h > 0 ? cls_rec(d, h) : 0;
}

}  // namespace

int tbl_drivers() {
  // Each registration runs only when the previous ones succeeded, and a positive result becomes 0.
  int r = sys_reg();
  if (r >= 0) r = vtb_reg();
  if (r >= 0) r = tif_reg();
  if (r >= 0) r = tiv_reg();
  if (r >= 0) r = ini_fsr();  // the server node table of the formulas
  return r < 0 ? r : 0;
}

void fil_hooks() {
  fsr_set_drivers(tbl_drivers);
  SlotHooks h{};
  h.close_table = close_hook;
  h.close_link = lnk_close;
  h.release_classes = rel_filcla;
  slot_set_hooks(h);
}

int tbl_start() {
  fil_hooks();
  int r = tbl_kinds();
  if (r >= 0) r = fsrint();
  if (r >= 0) fsr_set_connector(fsr_srvcon);  // the data servers, by the launcher
  return r < 0 ? r : 0;
}

int fil_endall() { return lib_fils(0, 1, 0, -1); }

// Copies the part of the path before the first '!': base!ARTICLES gives base, and a path with no
// '!' gives an empty string.
void gt_filapl(const FilDesc* d, char out[256]) {
  const char* bang = std::strchr(d->path, '!');
  size_t n = bang == nullptr ? 0 : static_cast<size_t>(bang - d->path);
  std::memcpy(out, d->path, n);
  out[n] = 0;
}

// Reads the description into a zone of its own only to learn the abbreviation; freeing the zone
// drops everything else that was read.
int rd_fdeabr(FilOpen* req) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -E_NOMEM;
  FilDesc d;
  int r = rd_fde(&d, req->name, z);
  if (r >= 0) std::memcpy(req->abbr, d.abbr, sizeof req->abbr);
  tmg_free(z);
  return r < 0 ? r : 0;
}

// Builds one linked chain of expression nodes per key, sends the roots to the server with
// snd_keys, and records the server's key ids and result in d.
int ld_keyexp(int slot) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  int h = gt_filnum(slot) & 0xff;
  // With no keys nothing is sent, and keyptr, nbind and kunit stay as they were.
  if (d->nkeys == 0) return 0;
  auto* u = static_cast<CodeUnit*>(tmg_malloc(d->zone, sizeof(CodeUnit)));
  if (u == nullptr) return -E_NOMEM;
  std::memset(u, 0, sizeof *u);
  u->zone = d->zone;
  ini_ctx(u);
  int roots[kKeyParts] = {};
  for (int k = 0; k < d->nkeys && k < kKeyParts; k++) {
    const FilKey& key = d->keys[k];
    int next = 0;
    // Parts are walked from the last, so each node links to the node built before it; the last
    // node built, the first part, becomes the key's root.
    for (int j = key.nparts - 1; j >= 0; j--) {
      const FldDesc& f = d->fields[key.field[j] - 1];
      // Element offset plus the substring start for text. For the articles key CLE, CODE at 0 with
      // characters 2..5 gives 1, and element 1 of QTE at 10 gives 10 + 4 = 14.
      int off = f.offset + valsiz(f.type, f.size) * key.elem[j];
      int from = key.sub_from[j];
      if ((f.type == VT_TEXT8 || f.type == VT_TEXTZ) && from > 1) off += from - 1;
      int type = f.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : static_cast<int>(f.type);
      int node;
      // A descending part wraps the field node in an ND_DESC node, which carries the link to the
      // next part.
      if (key.desc_part[j]) {
        int field = newep(u, ND_FIELD, h, off, key.psize[j], type, 0);
        node = field < 0 ? field : newep(u, ND_DESC, 0, field, 0, 0, next);
      } else {
        node = newep(u, ND_FIELD, h, off, key.psize[j], type, next);
      }
      if (node < 0) return node;
      next = node;
    }
    roots[k] = next;
  }
  uint8_t ids[kKeyParts] = {};
  int r = snd_keys(d, h, u, roots, d->nkeys, ids);
  if (r < 0) return r;
  for (int k = 0; k < d->nkeys && k < kKeyParts; k++) {
    // A server id of 0 keeps the default number set by fil_fromfde.
    if (ids[k] != 0) d->keys[k].srvkey = ids[k];
    // keyptr is 1-based like currind, which fil_ld sets to 1 when there are keys.
    d->keyptr[k + 1] = &d->keys[k];
  }
  d->nbind = static_cast<uint8_t>(d->nkeys);
  d->kunit[0] = u;
  d->kunit_keys[0] = d->keys;
  d->kstate[0] = static_cast<int16_t>(r);
  d->kstate[33] = d->nkeys;
  // A nonzero result from snd_keys leads to a key-selection request built from it, followed by a
  // status read.
  if (r != 0) {
    TabBody tb;
    int rr = tab_keysel(&tb, d->kind, r, d->lnkno);
    if (rr >= 0) rr = w_req(d->conn, h, tb.b, tb.n);
    if (rr >= 0) rr = fsrsta(d->conn, d->kind);
    if (rr < 0) return rr;
  }
  return 0;
}

int fil_reset(int slot) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  rst_rec(d, gt_filnum(slot) & 0xff);
  // What the last File attached goes: its condition, its key, the
  // column selection.
  whr_drop(slot);
  fin_sel(slot);
  // The first key becomes current again and the field class is cleared; the reopen test sees
  // recbuf[0] back at 0.
  d->currind = d->nbind > 0 ? 1 : 0;
  d->currlen = 0;
  if (d->fcla > 0) raz_class(d->fcla);
  return 0;
}

// Marks as kept (keep != 0) or frees the zone of each other table in the slot's links.
int fil_keeplnk(int slot, int keep) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  uint8_t links[sizeof d->links];
  std::memcpy(links, d->links, sizeof links);  // closing one clears its entry
  for (uint8_t l : links) {
    ZoneHandle z = l != 0 && l != slot ? fil_zon(l) : 0;
    if (z == 0) continue;
    if (keep)
      tmg_keep(z);
    else
      tmg_free(z);
  }
  return 0;
}

// Installs a copy of src in slot. Any table already there is freed first, unless its zone is kept
// and its row has a level of 0 or more, which is refused.
int fil_ld(FilDesc* src, ZoneHandle zone, int slot, const char* abbr, int flags, int level,
           const char* number) {
  ZoneHandle old = fil_zon(slot);
  if (old != 0) {
    const FilName* row = gt_filrow(slot);
    if (tmg_iskept(old) && row != nullptr && row->level >= 0) return seterr(E_INUSE, "fil_ld");
    tmg_free(old);
  }
  auto* d = static_cast<FilDesc*>(tmg_malloc(zone, sizeof(FilDesc)));
  if (d == nullptr) return -E_NOMEM;
  // A byte copy, so the field and key arrays are shared with src, not duplicated.
  std::memcpy(d, src, sizeof *d);
  d->zone = zone;
  if (abbr != nullptr && abbr[0] != '\0') std::snprintf(d->abbr, sizeof d->abbr, "%s", abbr);
  int r = abr_free(d->abbr, level);
  if (r < 0) return r;
  int h = fsropn(d, flags, number);
  // When the server is out of files or slots, the unnamed tables of this kind are closed and the
  // open is tried once more.
  if (h == -E_NFILES || h == -E_NOSLOT) {
    lib_fils(0, 1, -1, d->kind);  // the unnamed tables of this kind
    raz_err();
    h = fsropn(d, flags, number);
  }
  if (h < 0) return h;
  // The handle must fit in the low byte of the table number stored below.
  if (h == 0 || h > 255) return seterr(E_BADANSWER, "fsropn");
  d->flags = static_cast<int16_t>(d->flags | flags);
  d->base = static_cast<int16_t>(slot);
  // For example, conn 2 and handle 5 store 517, and 517 & 0xff gives 5 back.
  st_filnum(slot, d->conn * 256 + h);
  r = mk_filcla(d, slot);
  d->currind = d->nkeys > 0 ? 1 : 0;
  d->currlen = 0;
  int installed = set_cdf(slot, d);
  // Once the descriptor is installed, freeing the slot releases it; if installing failed, only the
  // server table is closed.
  if (r < 0 || installed < 0) {
    if (installed >= 0) fil_free(slot);
    else cls_rec(d, h);
    return r < 0 ? r : installed;
  }
  return 0;
}

int fil_load(FilOpen* req, int slot, ZoneHandle zone, int level) {
  if (req->kind > TK_VIRTUAL) return seterr(E_INVALID, "fil_load");
  FilDesc d{};
  d.zone = zone;
  char number[16] = {};
  const char* num = nullptr;
  if (req->kind == TK_SYSCMD || req->kind == TK_VIRTUAL) {
    // System commands and variable tables get their descriptor from the request, with fields laid
    // end to end, each at the sum of the sizes before it.
    auto* f = static_cast<FldDesc*>(tmg_malloc(zone, sizeof(FldDesc) * (req->nfields + 1)));
    if (f == nullptr) return -E_NOMEM;
    std::memset(f, 0, sizeof(FldDesc) * (req->nfields + 1));
    int32_t off = 0;
    for (int i = 0; i < req->nfields; i++) {
      if (req->kind == TK_SYSCMD) {
        f[i].type = VT_TEXT8;
        f[i].size = 255;
        f[i].dim = 1;
        std::snprintf(f[i].name, sizeof f[i].name, "%.12s", req->fldnames[i]);
      } else {
        f[i] = req->fields[i];
      }
      f[i].offset = off;
      off += valsiz(f[i].type, f[i].size) * f[i].dim;
    }
    d.kind = req->kind;
    d.fields = f;
    d.nfields = req->nfields;
    d.reclen = off;
    // "server@command": the command runs in the system-command server of
    // that server, which is sent the command alone.
    char server[256] = {};
    // For srv@ls the server is srv and the name is ls; with a leading '@' the whole name is kept
    // and there is no server.
    const char* at = req->kind == TK_SYSCMD ? std::strchr(req->name, '@') : nullptr;
    if (at != nullptr && at != req->name) {
      std::snprintf(server, sizeof server, "%.*s", static_cast<int>(at - req->name), req->name);
      std::snprintf(d.name, sizeof d.name, "%s", at + 1);
    } else {
      std::snprintf(d.name, sizeof d.name, "%s",
                    req->kind == TK_SYSCMD ? req->name : "FILE FROM VARIABLE");
    }
    if (req->kind == TK_VIRTUAL) {
      std::snprintf(number, sizeof number, "%d", req->vars);
      num = number;
    }
    std::memcpy(d.abbr, req->abbr, sizeof d.abbr);
    int c = fsrcon(req->kind, server);
    if (c < 0) return c;
    d.conn = static_cast<int16_t>(c);
  } else {
    // Tables named by description: the name is checked before any file is read.
    if (unsafe_name(req->name)) return seterr(E_INVALID, req->name);
    int r = rd_fde(&d, req->name, zone);
    if (r < 0) return r;
    if (d.kind == TK_VIRTUAL || d.kind == TK_SYSCMD) return seterr(E_INVALID, "fil_load");
    char server[256];
    gt_filapl(&d, server);
    // Without a server in the path, the server of the description file's reference is used.
    if (server[0] == '\0') {
      FileRef ref;
      if (fde_ref(req->name, ref) >= 0 && ref.server != nullptr)
        std::snprintf(server, sizeof server, "%s", ref.server);
    }
    int c = fsrcon(d.kind, server);
    if (c < 0) return c;
    d.conn = static_cast<int16_t>(c);
    if (d.kind == TK_TEXT) d.nkeys = 0;  // text tables keep no keys
    req->kind = d.kind;
    req->flags = static_cast<int16_t>(req->flags | d.flags);
  }
  // An abbreviation given in the request wins over the description's.
  const char* abbr = req->abbr[0] != '\0' ? req->abbr : d.abbr;
  int r = fil_ld(&d, zone, slot, abbr, req->flags, level, num);
  if (r >= 0) r = set_filnam(slot, abbr, req->name, level);
  if (r >= 0) r = ld_keyexp(slot);
  return r < 0 ? r : 0;
}

// Resolves each request to a slot already open, by abbreviation or by name, and keeps the zones of
// those found. It then resets or relinks the found ones and loads the others into new slots; the
// first failure ends the call.
int opifnot(FilOpen* reqs, int count, int level) {
  // A count of 0 means one request. Within the slot range but above gt_maxfile it gives E_NFILES;
  // outside the range it gives E_INVALID.
  if (count == 0) count = 1;
  if (count >= 1 && count <= kSlots && count > gt_maxfile()) return seterr(E_NFILES, "opifnot");
  if (count < 1 || count > kSlots) return seterr(E_INVALID, "opifnot");
  bool by_name[kSlots] = {};
  for (int i = 0; i < count; i++) {
    FilOpen& q = reqs[i];
    // With no name, the abbreviation must be that of an open table, and err_name reports that
    // abbreviation.
    if (q.name[0] == '\0') {
      int s = fnd_abr(q.abbr);
      if (s <= 0) return seterr(E_NOTFOUND, q.abbr);
      q.slot = static_cast<uint8_t>(s);
    } else if (q.kind != TK_SYSCMD && q.kind != TK_VIRTUAL) {
      by_name[i] = true;
      if (q.abbr[0] == '\0') {
        int r = rd_fdeabr(&q);
        if (r < 0) return r;
      }
      // A result of 0 means no open table fits, and the third pass opens a new one.
      int s = fnd_cached(q.abbr, q.name, level);
      if (s < 0) return s;
      q.slot = static_cast<uint8_t>(s);
    }
  }
  for (int i = 0; i < count; i++) {
    if (reqs[i].slot == 0) continue;
    ZoneHandle z = fil_zon(reqs[i].slot);
    if (z == 0) return seterr(E_INVALID, "opifnot");
    tmg_keep(z);
  }
  for (int i = 0; i < count; i++) {
    FilOpen& q = reqs[i];
    if (q.slot != 0) {
      // Named again: a fresh start without its Links; reached by its
      // abbreviation: its Links stay usable with it.
      if (by_name[i]) {
        fil_reset(q.slot);
        fil_keeplnk(q.slot, 0);
      } else {
        gt_filnam(q.slot, q.name);
        fil_keeplnk(q.slot, 1);
      }
    } else {
      int c1 = 1, c2 = 1;
      int s = slot_new(&c1, &c2);
      if (s <= 0) return seterr(E_NFILES, q.name);
      // The table lives in this zone; freeing the zone closes the table, as the tests show.
      ZoneHandle z = tmg_new(fil_rel, purge_ok);
      if (z == 0) return -E_NOMEM;
      int r = fil_load(&q, s, z, level);
      if (r < 0) {
        if (tmg_index(z) != 0) tmg_free(z);  // the slot stays free
        return r;
      }
      q.slot = static_cast<uint8_t>(s);
    }
    set_fillev(q.slot, level);
  }
  return 0;
}

// Opens one table by name and returns its slot or a negative error.
int opn_filnam(const char* name, const char* abbr, int level, const char* tlk) {
  FilOpen q{};
  std::snprintf(q.name, sizeof q.name, "%s", name);
  std::snprintf(q.abbr, sizeof q.abbr, "%s", abbr == nullptr ? "" : abbr);
  if (tlk != nullptr && tlk[0] != '\0') {
    const char* dot = std::strchr(name, '.');
    // Flag 0x20 is set when the name after its first '.', or the whole name if it has none, equals
    // tlk: A.B with tlk B sets it.
    if (std::strcmp(dot == nullptr ? name : dot + 1, tlk) == 0) q.flags |= 0x20;
  }
  int r = opifnot(&q, 1, level);
  return r < 0 ? r : q.slot;
}

}  // namespace tmr
