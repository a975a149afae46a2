// exec_loop_branch.cpp - the branch statements of the running call level
// (Onerrgo, Onintgo, Inter, Nointer), the interrupt check and Resume.
#include <cstdio>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/exec/control_flow.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

// Sets a branch: label at identifier op1, process from expression op2 or
// the current unit's name. An empty label switches the branch off.
int set_branch(CodeUnit* u, int i, char* label, char* proc, const char* stmt) {
  const InstrRec ins = *gtins(u, i);
  char p[kProcLen + 1];
  if (ins.op2 != 0) {
    int r = eval_name(u, ins.op2, p, sizeof p, stmt);
    if (r < 0) return r;
  }
  cpyn(label, ins_ide(u, ins.op1), kLabelLen + 1);
  cpyn(proc, label[0] == '\0' ? "" : ins.op2 != 0 ? p : u->name, kProcLen + 1);
  g_level_busy |= kLevHandler;
  return ins.next;
}

// Where execution goes on after failing instruction j of unit f.
int after_failure(const CodeUnit* f, int j) {
  int count = gc_len(&f->ins);
  if (j < 1 || j > count) return seterr(E_INVALID, "Resume");
  const InstrRec ins = *gtins(f, j);
  int skip = 0;
  switch (ins.opcode) {
    case ST_FOR:
    case ST_SQL:  // the SQL loop: after it, as For
    case ST_WHILE:
      return ins.op2;
    case ST_RETURN:
      return 0;
    case ST_IF:
      skip = ST_ELSIF;
      break;
    case ST_CASE:
      skip = ST_WHEN;
      break;
    default:
      return ins.next;
  }
  int k = ins.next;
  for (int steps = 0; k >= 1 && k <= count; ++steps) {
    const InstrRec* x = gtins(f, k);
    if (steps > count) return seterr(E_INVALID, "Resume");
    if (x->opcode != skip || (skip == ST_WHEN && x->op1 == 0)) break;
    k = x->next;
  }
  return k;
}

}  // namespace

int onerrgo_i(CodeUnit* u, int i) {
  return set_branch(u, i, exec_state.onerr_lab, exec_state.onerr_proc, "Onerrgo");
}

int onintgo_i(CodeUnit* u, int i) {
  return set_branch(u, i, exec_state.onint_lab, exec_state.onint_proc, "Onintgo");
}

int inter_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  bool on = ins.opcode == ST_INTER;
  if (ins.op1 != 0) {
    const int r = cond_true(u, ins.op1);
    if (r < 0) return r;
    if (r == 0) on = !on;
  }
  exec_state.inter = on ? 1 : 0;
  return ins.next;
}

int int_chk(CodeUnit* u, int i, int next) {
  ExecState& st = exec_state;
  if (st.inter == 0) return next;
  ins_pos(u, i, &st.err_lineno, nullptr);
  cpyn(st.err_proc, u != nullptr ? u->name : "", sizeof st.err_proc);
  if (st.onint_lab[0] != '\0' && u != nullptr) {
    return goto_lab(u, st.onint_proc, st.onint_lab, 0, -i);
  }
  // The user's answer to the interrupt question (its line the one recorded above).
  char text[3 * 256 + 16];
  if (i != 0) {
    std::snprintf(text, sizeof text, "%s%d\n%s", get_mess(0, 21, 3), st.err_lineno, get_mess(0, 21, 4));
  } else {
    std::snprintf(text, sizeof text, "%s\n%s", get_mess(0, 21, 52), get_mess(0, 21, 4));
  }
  const ExecClient& c = exec_client();
  if (c.cli_box == nullptr) return seterr(E_CHANNEL, "cli_box");
  const int a = c.cli_box(4, nullptr, text, 2, 0);
  if (a < 0) return a;
  if (a != 4 && a != 5) return next;
  const ExecTables& t = exec_tables();
  if (t.trs_open != nullptr && t.trs_open() != 0 && t.trs_rol != nullptr) {
    int r = t.trs_rol(0);
    if (r < 0) return r;
  }
  return 0;
}

int resume_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  char label[kLabelLen + 1];
  cpyn(label, ins_ide(u, ins.op1), sizeof label);
  char proc[kProcLen + 1] = "";
  if (label[0] != '\0' && ins.op2 != 0) {
    int r = eval_name(u, ins.op2, proc, sizeof proc, "Resume");
    if (r < 0) return r;
  }
  GosubFrame f{};
  if (pop_gos(&f) < 0) return seterr(E_STACK, "Resume");
  if (f.ret >= 0) {
    drop_frame(u, f);
    return seterr(E_STACK, "Resume");
  }
  int target = 0;
  CodeUnit* t = nullptr;
  if (label[0] == '\0') {
    target = after_failure(f.unit, -f.ret);
  } else if (proc[0] == '\0') {
    target = find_label(f.unit, label);
  } else {
    target = take_label(f.unit, proc, label, &t);
  }
  if (target < 0) {
    drop_frame(u, f);
    return target;
  }
  back_to(u, f);
  if (t != nullptr) {
    // Back in the frame's unit, then on to the other process's label as a
    // Goto ... From from there.
    leave_use(f.unit);
    relevel(f.unit, t);
  }
  exec_state.run.err_branches = 0;
  raz_err();
  return target;
}

}  // namespace tmr
