// label_call_func.cpp - the built-in func: a label called as a function.
//
// The label is named by a routine node (the label's identifier, or the
// process's and the label's) or by a text "PROCESS.LABEL" or "LABEL" (a
// label of the current process). The arguments are evaluated into argument
// records on the stack (a long list: in a zone of its own, freed after the
// call).
#include <string>

#include "core/mem/mem.h"
#include "lang/builtins/builtins.h"
#include "lang/calls/label_call.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

constexpr int kNameMax = 255;

// The identifier at offset `off` of the unit's identifier pool ("" when
// outside it).
std::string ide_at(const CodeUnit* u, int off) {
  if (off <= 0 || off > u->ide.count || u->ide.buf == nullptr) return "";
  const char* s = static_cast<const char*>(gc_item(&u->ide, off));
  size_t n = 0;
  while (off + static_cast<int>(n) <= u->ide.count && s[n] != '\0' && n < kNameMax) ++n;
  return std::string(s, n);
}

// The process (empty: the current one) and the label the call names.
int target(CodeUnit* u, const ExprNode& call, std::string* proc, std::string* label) {
  int node = call.first;
  if (node < 1 || node > u->exp.count) return bi_err(E_SYNTAX, &call);
  const ExprNode f = *gtep(u, node);
  if (f.code == ND_ROUTINE) {
    if (f.second != 0) {
      *proc = ide_at(u, f.first);
      *label = ide_at(u, f.second);
    } else {
      *label = ide_at(u, f.first);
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
  std::string s = buf;
  size_t dot = s.find('.');
  if (dot == std::string::npos) {
    *label = s;
  } else {
    *proc = s.substr(0, dot);
    *label = s.substr(dot + 1);
  }
  return 0;
}

}  // namespace

int func_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  std::string proc, label;
  int r = target(u, call, &proc, &label);
  if (r < 0) return r;
  // A short argument list goes to records on the stack, a long one to a
  // zone of its own.
  ArgRec local[kArgsLocal];
  ArgRec* args = local;
  ZoneHandle zone = 0;
  r = ev_argsb(u, call.second, local, kArgsLocal, 0);
  if (r == kArgsOver) {
    zone = tmg_new(nullptr, nullptr);
    if (zone == 0) return -E_NOMEM;  // recorded by the zone layer
    r = ev_args(u, call.second, zone, 0, &args);
  }
  if (r >= 0) {
    r = call_labx(u, proc.empty() ? nullptr : proc.c_str(), label.c_str(), r > 0 ? args : nullptr,
                  v);
    free_args(args);
  }
  int f = zone != 0 ? tmg_free(zone) : 0;
  return r < 0 ? r : f < 0 ? f : 0;
}

}  // namespace tmr
