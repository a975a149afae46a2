// debug_stop.cpp - one stop of the debugger (the INPDBG label) and the
// description of the stopped instruction.
//
// The label gets six arguments: by value the process name, the line and
// the description; by reference DBGBNB, DBGBNF and DBGOPT of class LDB.
// It runs in a new class L in front of LDB; what it leaves in DBGOPT says
// how execution goes on (7 switches the debugger off).
//
// NOTES
// - The description never evaluates anything: a Chain target is shown
//   only when it is a constant or an identifier.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/calls/calls.h"
#include "lang/debug/debug_internal.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kDescLen = 255;

// "[" name "]" or "[" name ":" second "]" of class reference `clref`.
std::string clref_text(const CodeUnit* u, int clref) {
  if (clref < 1 || clref > gc_len(&u->cla)) return "";
  const ClassRef* c = gtcla(u, clref);
  std::string s = "[";
  s += ins_ide(u, c->first);
  if (c->second != 0) {
    s += ":";
    s += ins_ide(u, c->second);
  }
  return s + "]";
}

// The text of a constant or identifier node (Chain's target); "" else.
std::string stop_node_name(const CodeUnit* u, int node) {
  if (node < 1 || node > gc_len(&u->exp)) return "";
  const ExprNode* n = gtep(u, node);
  if (n->code == ND_IDENT) return ins_ide(u, n->oper);
  if ((n->code == ND_STR || n->code == ND_STR16) && u->stu.buf != nullptr &&
      n->oper >= 1 && n->oper <= gc_len(&u->stu)) {
    const auto* p = static_cast<const char16_t*>(gc_item(&u->stu, n->oper));
    std::string s;
    int room = gc_len(&u->stu) - n->oper + 1;
    for (int k = 0; k < room && p[k] != 0 && s.size() < kDescLen; ++k) {
      s += p[k] < 256 ? static_cast<char>(p[k]) : '?';
    }
    return s;
  }
  return "";
}

int describe(const CodeUnit* u, const InstrRec& ins, std::string* out) {
  const int op = ins.opcode;
  const std::string kw = kw_name(KW_STATEMENT, op);
  if (op == 0) {
    *out = "Nop";
  } else if (op == ST_GOTO || op == ST_GOSUB) {
    *out = kw + " $" + ins_ide(u, ins.op1);
  } else if (op == ST_CHAIN) {
    *out = kw + " " + stop_node_name(u, ins.op1);
  } else if (op == ST_CALL || op == ST_SUBPROG || op == ST_FUNPROG) {
    *out = kw + " " + ins_ide(u, ins.op1);
  } else if (op == kOpLabel) {
    *out = std::string("Label $") + ins_ide(u, ins.op1);
  } else if (op == kOpAssign) {
    if (ins.variant == VW_CLASSASSIGN) {
      *out = clref_text(u, ins.op1) + " = " + clref_text(u, ins.op2);
      return 0;
    }
    if (ins.op1 < 1 || ins.op1 > gc_len(&u->exp)) return seterr(E_INVALID, "insdsc");
    const ExprNode* n = gtep(u, ins.op1);
    if (n->code == ND_VAR && n->oper >= 1 && n->oper <= gc_len(&u->cid)) {
      const VarRef* r = gtcid(u, n->oper);
      *out = clref_text(u, r->cla) + ins_ide(u, r->ide) + " = ...";
    } else if (n->code == ND_SYSVAR) {
      *out = clref_text(u, n->vtype) + kw_name(KW_SYSVAR, n->oper);
    } else {
      return seterr(E_INVALID, "insdsc");
    }
  } else if (op >= 1 && op <= 214) {
    *out = kw;
  } else {
    *out = "??? " + std::to_string(op) + " ???";
  }
  return 0;
}

// A by-value text argument.
int text_arg(ArgRec* a, const char* text) {
  a->mode = kArgByValue;
  a->value.type = VT_LONGTEXT;
  int r = val_text(&a->value, kValTextRoom);
  return r < 0 ? r : wst_seta(a->value.text, text, static_cast<int>(std::strlen(text)));
}

// A by-reference argument: the whole variable `name` of LDB.
int ref_arg(ArgRec* a, const char* name) {
  VarDesc* d = nullptr;
  int r = fnd_varer(dbg_state.ldb, name, &d);
  if (r < 0) return r;
  a->mode = kArgByRef;
  a->desc = d;
  r = set_rng(d, nullptr, nullptr, 0, a);
  return r < 0 ? r : 0;
}

}  // namespace

int insdsc(const CodeUnit* u, int i, char* out, int cap) {
  if (cap < 1) return seterr(E_INVALID, "insdsc");
  out[0] = 0;
  if (i < 1 || i > gc_len(&u->ins)) return seterr(E_INVALID, "insdsc");
  std::string s;
  int r = describe(u, *gtins(u, i), &s);
  if (r < 0) return r;
  std::snprintf(out, static_cast<size_t>(cap), "%s", s.c_str());
  return 0;
}

int dbg_stp(CodeUnit* u, int i) {
  if (u->type != 't' && u->type != 'r') return 0;
  int line = 0, second = 0;
  ins_pos(u, i, &line, &second);
  if (line <= 0) return 0;
  DbgState& s = dbg_state;
  dbg_setint(s.ccr, second);
  if (s.ldb <= 0 || !cls_exists(s.ldb)) return seterr(E_NOCLASS, "LDB");
  char desc[kDescLen + 1];
  int r = insdsc(u, i, desc, sizeof desc);
  if (r < 0) return r;
  CodeUnit* dbg = nullptr;
  r = exec_prg_load(dbg_process(), &dbg);
  if (r < 0) return r;
  ArgRec args[7] = {};
  r = text_arg(&args[0], u->name);
  args[1].mode = kArgByValue;
  args[1].value.type = VT_INT;
  args[1].value.integer = line;
  if (r >= 0) r = text_arg(&args[2], desc);
  if (r >= 0) r = ref_arg(&args[3], "DBGBNB");
  if (r >= 0) r = ref_arg(&args[4], "DBGBNF");
  if (r >= 0) r = ref_arg(&args[5], "DBGOPT");
  if (r >= 0) {
    int ldb = s.ldb;
    r = top_dftl(0, ldb);
    if (r >= 0) r = call_lab(dbg, dbg_label_stop(), args, kRunDeclL | kRunNewL | kRunLFront, 1);
    rmv_dftl(0, ldb);
  }
  tmp_free(&args[0].value);
  tmp_free(&args[2].value);
  exec_rls_prg(dbg);
  if (r < 0) return r;
  int32_t opt = dbg_int(s.opt);
  if (opt < 0) opt = kDbgStep;  // an option is never an error
  if (opt == kDbgOff) {
    r = dbg_sw(0);
    if (r < 0) return r;
  }
  return opt;
}

}  // namespace tmr
