// session_run.cpp - Run, Pmt, Edi and Nap, and the helpers the session
// statements share (showing an error, a text operand, the client channel).
//
// NOTES
// - Run, Pmt and Edi show their errors to the user and continue at the
//   instruction's next; Nap returns its errors to the execution loop.
// - Pmt and Edi ask again after an edit whose mkstat is not 0 and after an
//   edit that fails (a negative result, shown first): a client that is
//   gone ends the session through the channel's hang-up, not this loop.
#include <cstdio>
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/calls/calls.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kTextMax = 256;  // text operands: 255 characters and the end

const char* stmt_name(int opcode) { return kw_name(KW_STATEMENT, opcode); }

}  // namespace

void ses_show(int n) {
  if (n <= 0) {
    raz_err();
    return;
  }
  if (exec_client().cli_err != nullptr) {
    exec_client().cli_err(n);
    return;
  }
  char line[256];
  errtxt(line);
  msgbox(line);
  raz_err();
}

int ses_text(CodeUnit* u, int node, char* out, int size, const char* stmt) {
  out[0] = 0;
  if (node == 0) return 0;
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, stmt);
  r = restostr(out, size, &t.v);
  return r < 0 ? r : 0;
}

int ses_chan() { return chnfind((1 * 256 + 1) * 65536); }

int run_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  int next = ins->next;
  char name[kTextMax];
  int r = ses_text(u, ins->op1, name, sizeof name, stmt_name(ST_RUN));
  if (r >= 0) {
    LevelSave saved;
    r = sv_lev(&saved);
    if (r >= 0) {
      int level = call_lvl();
      set_call_lvl(level + 1);
      r = rst_dft();
      if (r >= 0) r = run_prg(name, 0);
      int c = cl_lev(level + 2);  // what the run at level + 1 opened
      if (r >= 0 && c < 0) r = c;
      rs_lev(&saved);
    }
  }
  if (r < 0) ses_show(-r);
  return next;
}

namespace {

// The screen layer's mkstat: a key handler that ends a client dialog
// leaves it set. Pmt and Edi clear it before each edit and ask again when
// the edit ended with it set (a stale value would ask for ever).
VarDesc* mkstat_var() { return sysv_find(SV_MKSTAT); }

void mkstat_clear() {
  VarDesc* d = mkstat_var();
  EvalTemp zero;
  zero.v.type = VT_INT;
  zero.v.integer = 0;
  if (d != nullptr && st_var(d, nullptr, 0, &zero.v) < 0) raz_err();
}

bool mkstat_set() {
  VarDesc* d = mkstat_var();
  EvalTemp v;
  if (d == nullptr) return false;
  if (ld_var(d, nullptr, 0, &v.v) < 0) {
    raz_err();
    return false;
  }
  return v.v.type == VT_INT && v.v.integer != 0;
}

}  // namespace

int edt_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  int next = ins->next;
  if (ins->opcode != ST_PMT && ins->opcode != ST_EDI) {
    ses_show(-seterr(E_INVALID, "edt_i"));
    return next;
  }
  const char* stmt = stmt_name(ins->opcode);
  char text[kTextMax];
  int r = ses_text(u, ins->op1, text, sizeof text, stmt);
  if (r < 0) {
    ses_show(-r);
    return next;
  }
  const SessionServices& s = ses_services();
  if (s.cli_edit == nullptr) {
    ses_show(-seterr(E_NOTAVAIL, "cli_edit"));
    return next;
  }
  uint8_t boxes[64] = {};
  if (s.box_list != nullptr) s.box_list(boxes);
  for (;;) {
    mkstat_clear();
    r = s.cli_edit(ins->opcode == ST_PMT ? 1 : 0, text);
    if (r < 0) {
      ses_show(-r);
      continue;
    }
    if (mkstat_set()) continue;
    ini_pr(prc_size());
    if (s.fsrclr != nullptr && s.fsrclr() < 0) return 0;
    if (text[0] == 0 || ins->opcode == ST_EDI) {
      if (err_first() != 0) ses_show(err_first());
      return next;
    }
    char proc[kFileNameMax + 1];
    r = fn_short(proc, text);
    if (r >= 0) r = run_prg(proc, 0);
    if (r < 0) ses_show(-r);
    raz_err();
    if (s.box_restore != nullptr) s.box_restore(boxes);
    if (s.lib_fils != nullptr) s.lib_fils();
    if (s.dbg_sw != nullptr) s.dbg_sw(0);
    if (s.pg_rel != nullptr) {
      r = s.pg_rel(0, 1, 0);
      if (r < 0) ses_show(-r);
    }
  }
}

int nap_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  char text[kTextMax];
  int r = ses_text(u, ins->op1, text, sizeof text, stmt_name(ST_NAP));
  if (r < 0) return r;
  if (ses_services().cli_nap == nullptr) return seterr(E_NOTAVAIL, "cli_nap");
  r = ses_services().cli_nap(text);
  if (r < 0) return r;
  return ins->next;
}

}  // namespace tmr
