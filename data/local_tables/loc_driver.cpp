// loc_driver.cpp - the in-process drivers of text tables (kind 0) and
// binary tables (kind 1): their operations in the driver table.
//
// NOTES
// - The server-side table (FsrTable) and the driver's state live in the
//   table's zone; the state table of each driver is indexed by the server
//   table id.
// - The record buffer of the FsrTable is the LocTable's (R + 1 bytes): a
//   read decodes into it and the answer sends it; an insert finds the
//   client's image there.
#include <cstring>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/local_tables/loc_table.h"
#include "data/local_tables/local_tables.h"

namespace tmr {

namespace {

constexpr int kLockWaitMs = 10000;  // a writer waits this long for another

LocTable* g_state[2][kFsrTables + 1];

LocTable* state(int kind, int h) { return h >= 1 && h <= kFsrTables ? g_state[kind][h] : nullptr; }

int open_kind(int kind, DrvOpenBlock* blk) {
  const char* who = kind == 0 ? "op_tif" : "op_tiv";
  auto* t = static_cast<FsrTable*>(tmg_malloc(blk->zone, sizeof(FsrTable)));
  auto* lt = static_cast<LocTable*>(tmg_malloc(blk->zone, sizeof(LocTable)));
  auto* lf = static_cast<LocField*>(tmg_malloc(blk->zone, sizeof(LocField) * (blk->nfields + 1)));
  if (t == nullptr || lt == nullptr || lf == nullptr) return -E_NOMEM;
  std::memset(t, 0, sizeof *t);
  t->zone = blk->zone;
  t->reclen = blk->reclen;
  int id = tblreg(t);
  if (id < 0) return id;
  if (g_state[kind][id] != nullptr) {
    tblunr(t);
    return seterr(E_INVALID, who);
  }
  for (int i = 0; i < blk->nfields; i++)
    lf[i] = LocField{blk->fields[i].offset, blk->fields[i].type, blk->fields[i].size, blk->fields[i].dim};
  int r = lt_open(lt, kind, blk->name, blk->flags, blk->reclen, lf, blk->nfields, blk->zone,
                  kLockWaitMs);
  if (r < 0) {
    tblunr(t);
    return r;
  }
  t->rec = lt->rec;
  tblset(t, -1, kOptRange);
  tblset(t, 0, kOptKey);
  g_state[kind][id] = lt;
  return id;
}

// Reads with mode until a record passes the formulas of the link.
int read_kind(int kind, int h, int mode, DrvAnsList* ans, int link) {
  LocTable* lt = state(kind, h);
  FsrTable* t = tbl_ptr(h);
  if (lt == nullptr || t == nullptr) return seterr(E_NOTFOUND, kind == 0 ? "rd_tif" : "rd_tiv");
  for (;;) {
    int r = lt_read(lt, mode);
    if (r != 0) return r;
    t->counter = lt->counter;
    mode = RM_NEXT;
    int pass = loc_pass(t, link);
    if (pass < 0) return pass;
    if (pass) break;
  }
  ans->t[ans->n++] = t;
  return 0;
}

int close_kind(int kind, int h) {
  LocTable* lt = state(kind, h);
  FsrTable* t = tbl_ptr(h);
  if (lt == nullptr || t == nullptr) return 0;
  int r = lt_close(lt);
  g_state[kind][h] = nullptr;
  tblunr(t);
  tmg_free(t->zone);
  return r;
}

int range_kind(int kind, int h, int keyword, int parts, const uint8_t* kv1, const uint8_t* kv2,
               int mode, int link, DrvAnsList* ans) {
  FsrTable* t = tbl_ptr(h);
  if (t == nullptr || state(kind, h) == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // The records are read in their order whatever key the description
  // names; bounds on a key (parts) cannot be kept without an index.
  if (((keyword & 0xff) != 0 && parts > 0) || parts > 1)
    return seterr(E_NOKEY, kind == 0 ? "rd_tif" : "rd_tiv");
  tblset(t, -1, kOptRange);
  int r = fsrocf(t, mode, parts, kv1, kv2, mode, link);
  if (r < 0) return r;
  r = read_kind(kind, h, 0 | (mode & ~0x0F), ans, link);
  if (r != 0 && r != 2) {
    tblset(t, -1, kOptRange);
    return r == kTabKeyDiffers ? kTabNotFound : r;
  }
  return r;
}

// Counts the records that pass the formulas of the link (rowcount), read
// from the first, and leaves the table as it found it: the read position,
// the current record and the reader's view of what is committed. The next
// read seeks back to its place; an insert seeks to the end.
int count_kind(int kind, int h, int32_t link, int32_t* out) {
  LocTable* lt = state(kind, h);
  FsrTable* t = tbl_ptr(h);
  if (lt == nullptr || t == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  const int64_t rdpos = lt->rdpos, limit = lt->limit;
  const int32_t left = lt->left;
  const int8_t counter = lt->counter, tcounter = t->counter;
  std::vector<uint8_t> rec(lt->rec, lt->rec + lt->reclen + 1);
  int32_t n = 0;
  int r = lt_read(lt, RM_FIRST);
  for (; r == 0; r = lt_read(lt, RM_NEXT)) {
    int pass = loc_pass(t, link);
    if (pass < 0) {
      r = pass;
      break;
    }
    n += pass;
  }
  lt->rdpos = rdpos;
  lt->counter = counter;
  lt->limit = limit;
  lt->left = left;
  lt->wrote = true;
  lt->at_end = false;
  lt->has_ahead = false;
  t->counter = tcounter;
  std::memcpy(lt->rec, rec.data(), rec.size());
  if (r < 0) return r;
  *out = n;
  return 0;
}

// Operations of kind 0.
int tif_open(int, DrvOpenBlock* blk) { return open_kind(0, blk); }
int tiv_open(int, DrvOpenBlock* blk) { return open_kind(1, blk); }
int tif_read(int h, int, int, int mode, const uint8_t*, DrvAnsList* ans, int link, const char*) {
  return read_kind(0, h, mode, ans, link);
}
int tiv_read(int h, int, int, int mode, const uint8_t*, DrvAnsList* ans, int link, const char*) {
  return read_kind(1, h, mode, ans, link);
}
int tif_range(int h, int key, int parts, const uint8_t* a, const uint8_t* b, int mode, int link,
              DrvAnsList* ans, int32_t, const char*) {
  return range_kind(0, h, key, parts, a, b, mode, link, ans);
}
int tiv_range(int h, int key, int parts, const uint8_t* a, const uint8_t* b, int mode, int link,
              DrvAnsList* ans, int32_t, const char*) {
  return range_kind(1, h, key, parts, a, b, mode, link, ans);
}
int tif_insert(int h) {
  LocTable* lt = state(0, h);
  FsrTable* t = tbl_ptr(h);
  return lt == nullptr || t == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_insert(lt, t->rec);
}
int tiv_insert(int h) {
  LocTable* lt = state(1, h);
  FsrTable* t = tbl_ptr(h);
  return lt == nullptr || t == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_insert(lt, t->rec);
}
int tif_count(int h, int32_t* out) {
  LocTable* lt = state(0, h);
  return lt == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_count(lt, out);
}
int tiv_count(int h, int32_t* out) {
  LocTable* lt = state(1, h);
  return lt == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_count(lt, out);
}
int tif_countif(int h, int32_t link, int32_t* out) { return count_kind(0, h, link, out); }
int tiv_countif(int h, int32_t link, int32_t* out) { return count_kind(1, h, link, out); }
int tif_close(int h, int) { return close_kind(0, h); }
int tiv_close(int h, int) { return close_kind(1, h); }
int loc_exists(int, const char* name, const char*) { return lt_exists(name); }
int tif_create(const char* s1, const char*, CodeUnit*, int, int, int, int, const char*, int) {
  return lt_create(0, s1, fld_name(0));
}
int tiv_create(const char* s1, const char*, CodeUnit*, int, int, int, int, const char*, int) {
  return lt_create(1, s1, fld_name(0));
}
int loc_drop(int, int, const char* name) { return lt_drop(name, fld_name(0)); }
int tif_rename(int, int, const char* a, const char* b, const char*) {
  return lt_rename(0, a, b, fld_name(0));
}
int tiv_rename(int, int, const char* a, const char* b, const char*) {
  return lt_rename(1, a, b, fld_name(0));
}
int tif_dupchk(int h, CodeUnit* u, int root, int count) {
  LocTable* lt = state(0, h);
  return lt == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_dupchk(lt, u, root, count);
}
int tiv_dupchk(int h, CodeUnit* u, int root, int count) {
  LocTable* lt = state(1, h);
  return lt == nullptr ? seterr(E_NOTFOUND, "tbl_ok") : lt_dupchk(lt, u, root, count);
}
int loc_errtext(int, char* area) {
  errnam(area);
  return 0;
}

void common(DrvFn* ops) {
  drv_put<DRV_DROP>(ops, loc_drop);
  drv_put<DRV_EXISTS>(ops, loc_exists);
  drv_put<DRV_ERRTEXT>(ops, loc_errtext);
  loc_formula_ops(ops);
  drv_no_changes(ops, false);  // records are only appended
}

}  // namespace

int tif_reg() {
  DrvFn ops[kDrvSlots] = {};
  common(ops);
  drv_put<DRV_OPEN>(ops, tif_open);
  drv_put<DRV_CREATE>(ops, tif_create);
  drv_put<DRV_RENAME>(ops, tif_rename);
  drv_put<DRV_READ>(ops, tif_read);
  drv_put<DRV_INSERT>(ops, tif_insert);
  drv_put<DRV_COUNT>(ops, tif_count);
  drv_put<DRV_COUNTIF>(ops, tif_countif);
  drv_put<DRV_CLOSE>(ops, tif_close);
  drv_put<DRV_SELECT>(ops, tif_range);
  drv_put<DRV_DUPCHK>(ops, tif_dupchk);
  return fsrreg(TK_TEXT, ops);
}

int tiv_reg() {
  DrvFn ops[kDrvSlots] = {};
  common(ops);
  drv_put<DRV_OPEN>(ops, tiv_open);
  drv_put<DRV_CREATE>(ops, tiv_create);
  drv_put<DRV_RENAME>(ops, tiv_rename);
  drv_put<DRV_READ>(ops, tiv_read);
  drv_put<DRV_INSERT>(ops, tiv_insert);
  drv_put<DRV_COUNT>(ops, tiv_count);
  drv_put<DRV_COUNTIF>(ops, tiv_countif);
  drv_put<DRV_CLOSE>(ops, tiv_close);
  drv_put<DRV_SELECT>(ops, tiv_range);
  drv_put<DRV_DUPCHK>(ops, tiv_dupchk);
  return fsrreg(TK_BINARY, ops);
}

}  // namespace tmr
