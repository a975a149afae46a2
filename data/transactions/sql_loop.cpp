// sql_loop.cpp - the Sql statement: the SQL result opened as a temporary
// table and looped over like a For over a table.
//
//   sql_req   columns (as the fields of a virtual table), abbreviation,
//             exit and body indexes, SQL and connection texts
//   sql_open  slot, zone (release callback fil_rel), descriptor with the
//             SQL text, fil_ld with open flag 0x10 at call level + 1
//   sql_loop  For3 frame, first range read without bounds; a row: loop
//             frame of kind 3 and the body; none: the table closed, the
//             exit index
//
// NOTES
// - The temporary table is closed by the table loop when its last frame
//   goes (Next past the last row, Break, the unwinding of a run).
#include <cstring>
#include <memory>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_loops/table_loops.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/transactions/transactions.h"
#include "lang/calls/calls.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kDecimalSize = 14;  // size code of a decimal column
constexpr int kMaxColumns = 255;

// Frees the request's columns.
void free_fields(SqlReq* req) {
  delete[] req->fields;
  req->fields = nullptr;
  req->nfields = 0;
}

// The class reference's name, cut to 4 characters.
int ref_abbr(CodeUnit* u, int clref, char abbr[kSqlAbbr]) {
  abbr[0] = 0;
  if (clref == 0) return 0;
  const char* name = "";
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  std::snprintf(abbr, kSqlAbbr, "%.4s", name);
  return 0;
}

}  // namespace

int sql_req(CodeUnit* u, int i, SqlReq* req) {
  const InstrRec ins = *gtins(u, i);
  req->exit_idx = ins.op2;
  req->body_idx = ins.next;
  int r = ref_abbr(u, ins.op3, req->abbr);
  if (r < 0) return r;
  int n = 0;
  for (int c = ins.op1; c != 0; c = gtep(u, c)->next) {
    if (nbepnx(u, c, 0) < 0) return -err_last();
    if (++n > kMaxColumns) return seterr(E_NFILES, "Sql");
  }
  req->fields = new FldDesc[static_cast<size_t>(n > 0 ? n : 1)]();
  int k = 0;
  for (int c = ins.op1; c != 0; c = gtep(u, c)->next, ++k) {
    r = stvaran(u, c, &req->fields[k]);
    if (r < 0) {
      free_fields(req);
      return r;
    }
    if (req->fields[k].type == VT_DECIMAL) req->fields[k].size = kDecimalSize;
  }
  req->nfields = static_cast<int16_t>(n);
  r = sql_src(u, ins.variant, req);
  if (r < 0) free_fields(req);
  return r;
}

int sql_open(SqlReq* req, int level) {
  static int cur1 = 1, cur2 = 1;
  int slot = slot_new(&cur1, &cur2);
  if (slot <= 0) return seterr(E_NFILES, "Sql");
  ZoneHandle z = tmg_new(fil_rel, purge_ok);
  if (z == 0) return -E_NOMEM;
  auto fail = [z](int err) {
    if (tmg_index(z) != 0) tmg_free(z);  // the slot stays free
    return err;
  };
  FilDesc d{};
  d.zone = z;
  d.kind = req->kind;
  std::memcpy(d.abbr, req->abbr, sizeof d.abbr);
  int c = fsrcon(req->kind, req->folder);
  if (c < 0) return fail(c);
  d.conn = static_cast<int16_t>(c);
  if (req->var != nullptr) {
    d.sqlvar = req->var;
    d.sqlvar_first = req->var_first;
    d.sqlvar_count = req->var_count;
  } else {
    auto* t = static_cast<char16_t*>(tmg_malloc(z, sizeof req->text));
    if (t == nullptr) return fail(-E_NOMEM);
    std::memcpy(t, req->text, sizeof req->text);
    d.sqltext = t;
  }
  auto* f = static_cast<FldDesc*>(tmg_malloc(z, sizeof(FldDesc) * (req->nfields + 1)));
  if (f == nullptr) return fail(-E_NOMEM);
  std::memset(f, 0, sizeof(FldDesc) * (req->nfields + 1));
  int32_t off = 0;
  for (int k = 0; k < req->nfields; ++k) {
    f[k] = req->fields[k];
    f[k].offset = off;
    off += valsiz(f[k].type, f[k].size) * (f[k].dim > 0 ? f[k].dim : 1);
  }
  d.fields = f;
  d.nfields = req->nfields;
  d.reclen = off;
  int r = fil_ld(&d, z, slot, req->abbr, kOpenSql, level, nullptr);
  if (r >= 0) r = set_filnam(slot, req->abbr, "", level);
  if (r >= 0) r = ld_keyexp(slot);
  if (r < 0) return fail(r);
  tmg_keep(z);  // in use while the loop runs
  req->slot = static_cast<uint8_t>(slot);
  return slot;
}

int sql_loop(int slot, const SqlReq* req) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  auto held = std::make_unique<For3Frame>();
  For3Frame& fr = *held;
  std::memset(&fr, 0, sizeof fr);
  fr.slot = static_cast<int16_t>(slot);
  fr.key = d->currind;
  fr.count = d->currlen;
  auto close = [slot](int r) {
    int c = lib_fils(slot, 1, 0, -1);
    return r < 0 ? r : (c < 0 ? c : r);
  };
  if (fr.key > 0) {
    int r = gt_keysiz(slot, fr.key, fr.count);
    if (r < 0) return close(r);
    fr.keylen = r;
  }
  int r = for3_init(&fr);
  if (r < 0) return close(r);
  for3_loop(&fr);
  r = rd_recrng(slot, fr.key, 0, fr.count, nullptr, nullptr, RM_FIRST, 0, 1);
  if (r >= 0 && r <= kTabLocked) tab_fstat(r);
  if (r < 0 || r > kTabNear) {
    for3_end(&fr);
    return close(r < 0 ? r : req->exit_idx);
  }
  r = gt_keyval(slot, fr.key, 0, fr.cur);
  LoopFrame lf{};
  lf.kind = kLoopTable;
  lf.body = req->body_idx;
  if (r >= 0) r = psh_for(&lf);
  if (r < 0) {
    for3_end(&fr);
    return close(r);
  }
  fr.status = sv_fstat;
  for3_copy(&fr);
  for3_own(&fr);
  r = for3_push(&fr);
  if (r < 0) {
    pop_for();
    for3_end(&fr);
    return close(r);
  }
  return req->body_idx;
}

int sql_i(CodeUnit* u, int i) {
  auto req = std::make_unique<SqlReq>();
  int r = sql_req(u, i, req.get());
  if (r < 0) return r;
  int slot = sql_open(req.get(), call_lvl() + 1);
  free_fields(req.get());
  if (slot < 0) return slot;
  symgen_inc();
  const uint16_t list[2] = {static_cast<uint16_t>(slot), 0};
  st_dftl(kKindF, list);
  fsr_pos(u, i);
  return sql_loop(slot, req.get());
}

}  // namespace tmr
