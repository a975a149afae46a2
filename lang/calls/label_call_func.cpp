// label_call_func.cpp - the built-in func: a label called as a function.
//
// The label is named by a routine node (the label's identifier, or the
// process's and the label's) or by a text "PROCESS.LABEL" or "LABEL" (a
// label of the current process). The arguments are evaluated into argument
// records on the frames' stack, given back after the call.
#include <cstring>

#include "lang/builtins/builtins.h"
#include "lang/calls/call_site.h"
#include "lang/calls/label_call.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"

namespace tmr {
namespace {

constexpr int kNameMax = 255;

// A process or label name, cut to kNameMax characters.
using Name = char[kNameMax + 1];

// Copies n bytes of s as a name.
void put_name(Name& dst, const char* s, size_t n) {
  std::memcpy(dst, s, n);
  dst[n] = 0;
}

// The identifier at offset `off` of the unit's identifier pool, cut to the
// pool's end ("" when outside it).
void ide_at(const CodeUnit* u, int off, Name& dst) {
  dst[0] = 0;
  if (off <= 0 || off > u->ide.count || u->ide.buf == nullptr) return;
  const char* s = static_cast<const char*>(gc_item(&u->ide, off));
  size_t room = static_cast<size_t>(u->ide.count - off + 1);
  put_name(dst, s, strnlen(s, room < kNameMax ? room : kNameMax));
}

// The identifier at offset `off` of the unit's identifier pool when it
// ends there within kNameMax characters (read in place: the pool stays
// while the unit runs), else null.
const char* ide_in_pool(const CodeUnit* u, int off) {
  const char* s = ins_ide(u, off);
  return strnlen(s, kNameMax) < kNameMax ? s : nullptr;
}

// The process (empty: the current one) and the label the call names.
// *lname: the label, in the unit's pool or in `label`.
int target(CodeUnit* u, const ExprNode& call, Name& proc, Name& label, const char** lname) {
  proc[0] = 0;
  *lname = label;
  int node = call.first;
  if (node < 1 || node > u->exp.count) return bi_err(E_SYNTAX, &call);
  const ExprNode f = *gtep(u, node);
  if (f.code == ND_ROUTINE) {
    int at = f.first;
    if (f.second != 0) {
      ide_at(u, f.first, proc);
      at = f.second;
    }
    if (const char* in_pool = ide_in_pool(u, at); in_pool != nullptr) {
      *lname = in_pool;
    } else {
      ide_at(u, at, label);
    }
    return 0;
  }
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "func");
  char buf[kNameMax + 1];
  r = restostr(buf, sizeof buf, &t.v);
  if (r < 0) return r;
  size_t len = strnlen(buf, kNameMax);
  const char* dot = static_cast<const char*>(std::memchr(buf, '.', len));
  if (dot == nullptr) {
    put_name(label, buf, len);
  } else {
    size_t at = static_cast<size_t>(dot - buf);
    put_name(proc, buf, at);
    put_name(label, dot + 1, len - at - 1);
  }
  return 0;
}

// func_f's general way: the label named, found by name in its process,
// the arguments on the frames' stack.
[[gnu::noinline]] int func_named(TypedValue* v, CodeUnit* u, const ExprNode call) {
  Name proc, label;
  const char* lname = label;
  int r = target(u, call, proc, label, &lname);
  if (r < 0) return r;
  ArgRec* args = nullptr;
  r = ev_argsf(u, call.second, 0, &args);
  if (r >= 0) {
    r = call_labx(u, proc[0] == 0 ? nullptr : proc, lname, r > 0 ? args : nullptr, v);
    free_args(args);
  }
  if (args != nullptr) frm_give(args);
  return r < 0 ? r : 0;
}

// func_f but its record's hit, out of line (func_f then has no frame of its own): with the short ways
// on, a func of a label of u itself named by its identifier takes the kept call through its record
// (call_site.h), keyed by the routine node (as -node, apart from the instructions' records); any other
// func the general way.
[[gnu::noinline]] int func_other(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const int node = n->first;
  const ExprNode* f = g_exec_short && node >= 1 && node <= u->exp.count ? gtep(u, node) : nullptr;
  CallSite* site = f != nullptr && f->code == ND_ROUTINE && f->second == 0 ? call_site(u, -node) : nullptr;
  if (site != nullptr && site->label == nullptr) site->label = ide_in_pool(u, f->first);
  return site != nullptr && site->label != nullptr ? call_kept(u, site, n->second, 0, v) : func_named(v, u, *n);
}

}  // namespace

int func_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  // A record of -node that holds its label is one func_other made for u as loaded.
  CallSite& kept = g_call_sites[call_site_slot(u, -n->first)];
  if (g_exec_short && kept.instr == -n->first && kept.label != nullptr && stamp_is(kept.stamp, u)) [[likely]]
    return call_kept(u, &kept, n->second, 0, v);
  return func_other(v, u, n);
}

}  // namespace tmr
