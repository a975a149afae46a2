// sys_driver.cpp - the in-process driver of system-command tables (kind 3):
// its operations in the driver table.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/command_tables/cmd_table.h"
#include "data/command_tables/command_tables.h"
#include "data/local_tables/local_tables.h"

namespace tmr {

namespace {

// The CmdTable of each open handle, indexed by table id 1..kFsrTables (slot 0 unused, hence the +
// 1); a non-null entry marks an id as opened by this driver.
CmdTable* g_state[kFsrTables + 1];
// Server mode: the gate every open passes first, and the commands run as
// shell command lines given whole (the client already took the server
// part off the name).
bool g_server = false;
// Set by sys_reg_server and reset by sys_reg, so the last registration decides the mode of every
// later open.
SysGate g_gate = nullptr;

// Gives null for ids out of range or not opened here, so each operation can refuse a foreign
// handle before touching it.
CmdTable* state(int h) { return h >= 1 && h <= kFsrTables ? g_state[h] : nullptr; }

// In server mode the gate runs before any allocation, so a refusal leaves nothing to undo. The
// record holds nfields fixed fields of kCmdField bytes each, e.g. 3 fields give 3 * kCmdField
// bytes. The table is registered first to learn its id; when that id already has a CmdTable or the
// command fails, it is unregistered. Returns the id.
int op_cis(int, DrvOpenBlock* blk) {
  if (g_server && g_gate != nullptr) {
    int r = g_gate();
    if (r < 0) return r;
  }
  auto* t = static_cast<FsrTable*>(tmg_malloc(blk->zone, sizeof(FsrTable)));
  auto* ct = static_cast<CmdTable*>(tmg_malloc(blk->zone, sizeof(CmdTable)));
  if (t == nullptr || ct == nullptr) return -E_NOMEM;
  std::memset(t, 0, sizeof *t);
  t->zone = blk->zone;
  t->reclen = blk->nfields * kCmdField;
  int id = tblreg(t);
  if (id < 0) return id;
  if (g_state[id] != nullptr) {
    tblunr(t);
    return seterr(E_INVALID, "op_cis");
  }
  t->rec = static_cast<uint8_t*>(tmg_malloc(blk->zone, static_cast<size_t>(t->reclen) + 1));
  // In server mode the name is run whole as one shell line; otherwise cmd_open parses it and
  // refuses a name carrying another server.
  int r = t->rec == nullptr ? -E_NOMEM : g_server ? cmd_run(ct, blk->name, blk->nfields, kCmdShell)
                                              : cmd_open(ct, blk->name, blk->nfields);
  if (r < 0) {
    tblunr(t);
    return r;
  }
  tblset(t, -1, kOptKey);
  tblset(t, -1, kOptRange);
  g_state[id] = ct;
  return id;
}

// Reads until a record passes loc_pass. When link 0 has a unit and selection is asked by the mode
// bit or the link, fldbuf fills the fields first. A rejected record is skipped in the same
// direction: LAST and PREV continue with PREV, the others with NEXT. Any nonzero cmd_read status,
// such as 4 at the end, is returned unchanged.
int rd_sys(int h, int, int, int mode, const uint8_t*, DrvAnsList* ans, int link, const char*) {
  CmdTable* ct = state(h);
  FsrTable* t = tbl_ptr(h);
  if (ct == nullptr || t == nullptr) return seterr(E_NOTFOUND, "rd_sys");
  const FsrLink& l0 = t->links[0];
  bool sel = l0.unit != nullptr && ((mode & kModeSel) != 0 || l0.sel != 0);
  int m = mode & kModeMask;
  for (;;) {
    int r = cmd_read(ct, m, t->rec);
    if (r != 0) return r;
    if (sel) {
      r = fldbuf(h, t, l0.unit, l0.head, l0.total);
      if (r < 0) return r;
    }
    int pass = loc_pass(t, 0);
    if (pass < 0) return pass;
    if (pass) break;
    // Re-reading the current record would give the same rejected record, so CURRENT stops here.
    if (m == RM_CURRENT) return kTabNotFound;
    m = (m == RM_LAST || m == RM_PREV) ? RM_PREV : RM_NEXT;
  }
  (void)link;
  ans->t[ans->n++] = t;
  return 0;
}

// Only key 0 (low byte of keyword) with at most one part is accepted. The command position goes
// back to 0, fsrocf sets the range, and each answer that fails loc_pass on the link is taken back
// out of ans before reading NEXT. Statuses 0 and 2 keep looping; kTabKeyDiffers is reported as
// kTabNotFound.
int sys_range(int h, int keyword, int parts, const uint8_t* a, const uint8_t* b, int mode, int link,
              DrvAnsList* ans, int32_t, const char*) {
  FsrTable* t = tbl_ptr(h);
  CmdTable* ct = state(h);
  if (t == nullptr || ct == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  if ((keyword & 0xff) != 0 || parts > 1) return seterr(E_NOKEY, "rd_sys");
  tblset(t, -1, kOptRange);
  ct->pos = 0;
  int r = fsrocf(t, mode, parts, a, b, mode, link);
  if (r < 0) return r;
  int m = (mode & kModeMask) | kModeSel;
  for (;;) {
    r = rd_sys(h, 0, 0, m, nullptr, ans, link, nullptr);
    if (r != 0 && r != 2) break;
    int pass = loc_pass(t, link);
    if (pass < 0) return pass;
    if (pass) return r;
    ans->n--;
    m = RM_NEXT | kModeSel;
  }
  tblset(t, -1, kOptRange);
  return r == kTabKeyDiffers ? kTabNotFound : r;
}

// An unknown handle is a no-op returning 0. The command is closed and the id freed before the zone
// holding the table is released.
int sys_close(int h, int) {
  CmdTable* ct = state(h);
  FsrTable* t = tbl_ptr(h);
  if (ct == nullptr || t == nullptr) return 0;
  cmd_close(ct);
  g_state[h] = nullptr;
  tblunr(t);
  tmg_free(t->zone);
  return 0;
}

// Every name gets status 4.
int sys_exists(int, const char*, const char*) { return 4; }

// Only link 0 and every == 0, the only link rd_sys reads.
int sys_crsel(int h, CodeUnit* u, int head, int every, int link) {
  FsrTable* t = tbl_ptr(h);
  if (t == nullptr || state(h) == nullptr || every != 0 || link > 0)
    return seterr(E_INVALID, "vtbcrsel");
  return fsrfld(t, u, head, every, 0, nullptr, 1);
}

int sys_dlsel(int h, int link) {
  FsrTable* t = tbl_ptr(h);
  if (t == nullptr || state(h) == nullptr || link > 0) return seterr(E_INVALID, "vtbdlsel");
  return lnkrel(t, 0);
}

int sys_errtext(int, char* area) {
  errnam(area);
  return 0;
}

// The operations both registrations put in the driver table.
int sys_ops() {
  // Zero-filled so every slot not put here stays empty; loc_formula_ops adds its own entries.
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_OPEN>(ops, op_cis);
  drv_put<DRV_EXISTS>(ops, sys_exists);
  drv_put<DRV_ERRTEXT>(ops, sys_errtext);
  drv_put<DRV_READ>(ops, rd_sys);
  drv_put<DRV_CLOSE>(ops, sys_close);
  drv_put<DRV_SELECT>(ops, sys_range);
  drv_put<DRV_CRESEL>(ops, sys_crsel);
  drv_put<DRV_DELSEL>(ops, sys_dlsel);
  loc_formula_ops(ops);
  return fsrreg(TK_SYSCMD, ops);
}

}  // namespace

int sys_reg() {
  g_server = false;
  g_gate = nullptr;
  return sys_ops();
}

int sys_reg_server(SysGate gate) {
  g_server = true;
  g_gate = gate;
  return sys_ops();
}


}  // namespace tmr
