// debug_switch.cpp - switching the debugger on and off, its system
// variables (tmrdpg, tmrdbo, tmrdbx, tmrdbc) and Dbgaff.
//
// On: the class LDB is made (kind 8, its variables bound to this layer's
// storage), the kind-8 default list becomes [LDB] and LDB heads the search
// order while the INIDBG label runs with LDB as its local class; then the
// list and the order are put back and, when the label succeeded, every live
// executor slot is redirected to trace_i. Off: the slots are put back, the
// ENDDBG label runs, LDB is deleted.
//
// NOTES
// - The kind-8 list is saved whole (up to its kDftMax entries), never a
//   prefix of it: a session deep in calls keeps every local class.
#include <cstring>
#include <memory>
#include <new>

#include "core/mem/mem.h"
#include "lang/calls/calls.h"
#include "lang/debug/debug_internal.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

DbgState dbg_state;

namespace {

constexpr int kNameSize = 128;  // 127 characters and the terminator

struct Names {
  char process[kNameSize];
  char on[kNameSize];
  char off[kNameSize];
  char stop[kNameSize];
};
Names g_names;

void default_names() {
  std::strcpy(g_names.process, "!debugger");
  std::strcpy(g_names.on, "INIDBG");
  std::strcpy(g_names.off, "ENDDBG");
  std::strcpy(g_names.stop, "INPDBG");
}

// Makes the class LDB with its four variables. Returns its number or an
// error (nothing left behind).
int make_ldb() {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) {
    int last = err_last();
    return last > 0 ? -last : seterr(E_NOMEM, "dbg_sw");
  }
  int cls = cre_class(z, "LDB", kClassLocal, var_tune(kTuneDataLocal), var_tune(kTuneDescLocal), 1);
  if (cls < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return cls;
  }
  DbgState& s = dbg_state;
  int r = add_var(cls, "DBGCCR", VT_INT, 0, 1, s.ccr, nullptr);
  if (r >= 0) r = add_var(cls, "DBGOPT", VT_INT, 0, 1, s.opt, nullptr);
  if (r >= 0) r = add_var(cls, "DBGBNB", VT_INT, 0, 1, s.bnb, nullptr);
  if (r >= 0) r = add_var(cls, "DBGBNF", VT_TEXT8, kDbgBreakLen, kDbgBreaks, s.bnf, nullptr);
  if (r < 0) {
    del_class(cls);
    return r;
  }
  return cls;
}

// Runs `label` of `u` with LDB heading the search order.
int call_with_ldb(CodeUnit* u, const char* label, int flags) {
  int ldb = dbg_state.ldb;
  int r = top_dftl(0, ldb);
  if (r >= 0) r = call_lab(u, label, nullptr, flags, 1);
  rmv_dftl(0, ldb);
  return r;
}

int switch_on(CodeUnit* u) {
  DbgState& s = dbg_state;
  if (s.ldb > 0 && cls_exists(s.ldb)) return 0;
  int ldb = make_ldb();
  if (ldb < 0) return ldb;
  s.ldb = ldb;
  std::unique_ptr<uint16_t[]> list(new (std::nothrow) uint16_t[kDftMax + 1]);
  if (list == nullptr) {
    del_class(ldb);
    s.ldb = 0;
    return seterr(E_NOMEM, "dbg_sw");
  }
  gt_dftl(kKindL, list.get(), kDftMax + 1);
  list[kDftMax] = 0;
  uint16_t only[] = {static_cast<uint16_t>(ldb), 0};
  st_dftl(kKindL, only);
  symgen_inc();
  int r = call_with_ldb(u, dbg_label_on(), kRunDeclL);
  st_dftl(kKindL, list.get());
  symgen_inc();
  if (r >= 0 && cls_exists(ldb)) {
    r = trc_exec(0, &s.saved, trace_i);
  }
  if (r < 0) {
    del_class(ldb);
    s.ldb = 0;
  }
  return r;
}

int switch_off(CodeUnit* u) {
  DbgState& s = dbg_state;
  if (s.ldb <= 0) return 0;
  ld_exec(&s.saved);
  int r = cls_exists(s.ldb) ? call_with_ldb(u, dbg_label_off(), kRunDeclL | kRunNewL) : 0;
  ld_exec(&s.saved);
  std::memset(s.bnf, 0, sizeof s.bnf);
  del_class(s.ldb);
  s.ldb = 0;
  return r;
}

}  // namespace

const char* dbg_process() { return g_names.process; }
const char* dbg_label_on() { return g_names.on; }
const char* dbg_label_off() { return g_names.off; }
const char* dbg_label_stop() { return g_names.stop; }

int32_t dbg_int(const uint8_t* p) { return wire_get32(p); }
void dbg_setint(uint8_t* p, int32_t v) { wire_put32(p, v); }

int dbg_sw(int on) {
  DbgState& s = dbg_state;
  if (on == 0 && s.ldb <= 0) {
    s.mode = kDbgStep;
    return 0;
  }
  CodeUnit* u = nullptr;
  int r = exec_prg_load(dbg_process(), &u);
  if (r < 0) {
    // Off cannot wait for a process that no longer loads: the slots are put
    // back all the same.
    if (on == 0) {
      ld_exec(&s.saved);
      std::memset(s.bnf, 0, sizeof s.bnf);
      del_class(s.ldb);
      s.ldb = 0;
    }
    s.mode = kDbgStep;
    return r;
  }
  r = on != 0 ? switch_on(u) : switch_off(u);
  s.mode = kDbgStep;
  exec_rls_prg(u);
  return r;
}

int dbg_on() { return dbg_state.ldb > 0 ? 1 : 0; }
int dbg_mode() { return dbg_state.mode; }

int dbgaff_i(CodeUnit* u, int i) {
  int next = gtins(u, i)->next;
  dbg_sw(1);
  raz_err();
  return next;
}

int ini_dbg() {
  default_names();
  struct Row {
    int number;
    char* storage;
  } rows[] = {{SV_TMRDPG, g_names.process},
              {SV_TMRDBO, g_names.on},
              {SV_TMRDBX, g_names.off},
              {SV_TMRDBC, g_names.stop}};
  for (const Row& row : rows) {
    if (sysv_find(row.number) != nullptr) continue;
    int r = dcl_varsys(row.number, row.storage, VT_TEXT8, kNameSize, 1, acc_txt8);
    if (r < 0) return r;
  }
  return exec_reg(ST_DBGAFF, dbgaff_i);
}

void dbg_test_reset_switch() {
  DbgState& s = dbg_state;
  if (s.ldb > 0) {
    ld_exec(&s.saved);
    del_class(s.ldb);
  }
  s = DbgState{};
  default_names();
}

}  // namespace tmr
