// control_flow_label.cpp - labels, the label branch, and the statements
// that leave the instruction sequence for a label or another unit: Goto,
// Gosub, Return, End, Chain.
//
// Unit-switch hook: the hook keeps one entry for the unit running at the
// run's own level and one more for each Gosub frame whose entered unit
// differs from the unit it returns to; `relevel` keeps that true when the
// unit entered by the innermost frame changes without a Gosub.
//
// Unit uses: README.md. The failed pops of Return and Resume replace the
// running unit as `Goto ... From` does (ExecState::run.goto_held).
#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/assign.h"
#include "lang/exec/control_flow.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

// Takes the unit of process `proc` with one use: the current unit itself
// when the name is empty or is its own (a use of a unit in use is a count
// alone, taken in place: the process cache keeps its zone at the first).
int take_unit(CodeUnit* u, const char* proc, CodeUnit** out) {
  if (proc == nullptr || proc[0] == '\0' || std::strcmp(proc, u->name) == 0) {
    int r = u->uses > 0 && u->uses < UINT32_MAX ? (++u->uses, 0) : exec_use_prg(u);
    if (r < 0) return r;
    *out = u;
    return 0;
  }
  int r = exec_prg_load(proc, out);
  return r < 0 ? r : 0;
}

}  // namespace

int find_label(const CodeUnit* t, const char* label) {
  int id = fndide(t, label);
  int ix = id > 0 ? fnd_lab(t, id, 1) : 0;
  return ix > 0 ? ix : seterr(E_NOLABEL, label);
}

const char* ins_ide(const CodeUnit* u, int off) {
  const int n = gc_len(&u->ide);
  if (off < 1 || u->ide.buf == nullptr || off > n) return "";
  const char* p = static_cast<const char*>(gc_item(&u->ide, off));
  return std::memchr(p, 0, static_cast<size_t>(n - off + 1)) != nullptr ? p : "";
}

int fnd_lab(const CodeUnit* u, int ide, int min) {
  int n = gc_len(&u->lab);
  int count = gc_len(&u->ins);
  for (int k = 1; k <= n; ++k) {
    const LabelRec* l = static_cast<const LabelRec*>(gc_item(&u->lab, k));
    if (l->name == ide && l->ins >= min && l->ins <= count) return l->ins;
  }
  return 0;
}

int goto_lab(CodeUnit* u, const char* proc, const char* label, int lab_ix, int32_t ret) {
  CodeUnit* t = nullptr;
  int r = lab_ix != 0 ? take_unit(u, proc, &t) : take_label(u, proc, label, &t);
  if (r < 0) return r;
  int ix = lab_ix != 0 ? lab_ix : r;
  r = psh_gos(u, ret);
  if (r < 0) {
    exec_rls_prg(t);
    return r;
  }
  if (t != u) run_hook(t);
  exec_state.run.pending = t;  // the running unit itself too: no other switch after this one
  return ix;
}

void leave_use(CodeUnit* left) {
  ExecState& st = exec_state;
  if (get_gsd() > st.run.gos_base || st.run.goto_held != 0) {
    exec_rls_prg(left);
  } else {
    st.run.goto_held = 1;
  }
}

int take_label(CodeUnit* u, const char* proc, const char* label, CodeUnit** out) {
  CodeUnit* t = nullptr;
  int r = take_unit(u, proc, &t);
  if (r < 0) return r;
  const int ix = find_label(t, label);
  if (ix < 0) exec_rls_prg(t);  // (no such label there: its unit given back)
  else *out = t;
  return ix;
}

void relevel(CodeUnit* from, CodeUnit* to) {
  ExecState& st = exec_state;
  if (get_gsd() > st.run.gos_base) {
    const CodeUnit* f = gos_at(0)->unit;
    if (from == f && to != f) run_hook(to);
    if (from != f && to == f) run_hook(nullptr);
  }
  st.run.pending = to;
}

int goto_from(CodeUnit* u, const char* proc, const char* label) {
  CodeUnit* t = nullptr;
  int ix = take_label(u, proc, label, &t);
  if (ix < 0) return ix;
  leave_use(u);
  relevel(u, t);
  return ix;
}

void drop_frame(CodeUnit* u, const GosubFrame& f) {
  if (f.unit != u) run_hook(nullptr);
  leave_use(f.unit);
  relevel(f.unit, u);
}

void back_to(CodeUnit* u, const GosubFrame& f) {
  exec_state.run.pending = f.unit;
  if (f.unit != u) run_hook(nullptr);
  // u's use given back in place while it keeps another (the process cache
  // unkeeps its zone at the last use only), the last through the loader.
  if (u != nullptr && u->uses > 1) --u->uses;
  else exec_rls_prg(u);
}

int eval_name(CodeUnit* u, int node, char* out, int cap, const char* stmt) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, stmt);
  r = restostr(out, cap, &t.v);
  return r < 0 ? r : 0;
}

// ---- executors ----

int goto_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op2 == 0) return ins->op3;
  char proc[kProcLen + 1];
  int r = eval_name(u, ins->op2, proc, sizeof proc, "Goto");
  if (r < 0) return r;
  return goto_from(u, proc, ins_ide(u, ins->op1));
}

int gosub_i(CodeUnit* u, int i) {
  if (const int to = gosub_held(u, gtins(u, i)); to > 0) return to;  // (a process to evaluate: not so)
  const InstrRec ins = *gtins(u, i);
  const char* label = ins_ide(u, ins.op1);
  char proc[kProcLen + 1] = "";
  if (ins.op2 != 0) {
    int r = eval_name(u, ins.op2, proc, sizeof proc, "Gosub");
    if (r < 0) return r;
  }
  exec_lab_trc(ins.op2 != 0 ? proc : u->name, label, 2);
  return goto_lab(u, proc, label, ins.op2 != 0 ? 0 : ins.op3, ins.next);
}

int return_i(CodeUnit* u, int) {
  if (const int to = return_held(u); to > 0) return to;
  if (lab_trace_on()) exec_lab_trc("", "", 0);
  GosubFrame f{};
  if (pop_gos(&f) < 0) return seterr(E_STACK, "Return");
  if (f.ret < 0) {
    // An error or interrupt frame: Return does not leave a handler.
    drop_frame(u, f);
    return seterr(E_STACK, "Return");
  }
  back_to(u, f);
  return f.ret;
}

int end_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0) return 0;
  const ExecLoader& l = exec_loader();
  TypedValue* obj = l.unit_result != nullptr ? l.unit_result(u) : nullptr;
  if (obj == nullptr) return 0;
  // An Integer result the flat way makes needs no evaluation (a text constant is loaded).
  const int code = ins->op1 <= u->exp.count ? gtep(u, ins->op1)->code : 0;
  if (int r = code == ND_STR || code == ND_STR16 ? 0 : flat_value(u, i, ins->op1, obj, true); r != 0)
    return r > 0 ? 0 : r;
  int r = calchk(obj, u, ins->op1);
  eval_hand_end();
  return r < 0 ? r : 0;
}

int chain_i(CodeUnit* u, int i) {
  char proc[kProcLen + 1];
  int r = eval_name(u, gtins(u, i)->op1, proc, sizeof proc, "Chain");
  if (r < 0) return r;
  CodeUnit* t = nullptr;
  r = exec_prg_load(proc, &t);
  if (r < 0) return r;
  const ExecLoader& l = exec_loader();
  if (l.set_chain == nullptr) {
    exec_rls_prg(t);
    return seterr(E_NOTAVAIL, "Chain");
  }
  l.set_chain(t);
  return 0;
}

}  // namespace tmr
