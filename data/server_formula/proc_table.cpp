// proc_table.cpp - the table of processes loaded for server-side process
// calls (node 350) and the call itself.
//
// NOTES
// The runtime loads no process: there a call always ends with error 26
// "fsrxprc". The data servers that run processes fill the table and set
// the function that runs one.
#include <cstring>

#include "core/mem/mem.h"
#include "data/server_formula/server_formula.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

struct ProcEntry {
  char name[kText1Max + 1];
  CodeUnit* unit;
  int uses;
  bool held;  // the call kept the unit's zone (it was not kept before)
};

ProcEntry g_procs[kFsrProcs];
FsrProcRunner g_runner = nullptr;
int g_busy = 0;

}  // namespace

int fsr_proc_add(const char* name, CodeUnit* u) {
  if (name == nullptr || std::strlen(name) > static_cast<size_t>(kText1Max))
    return seterr(E_BOUNDS, "fsrproc");
  for (int i = 0; i < kFsrProcs; ++i) {
    if (g_procs[i].unit != nullptr) continue;
    std::strcpy(g_procs[i].name, name);
    g_procs[i].unit = u;
    g_procs[i].uses = 0;
    return i;
  }
  return seterr(E_TABLEFULL, "fsrproc");
}

void fsr_proc_clear() { std::memset(g_procs, 0, sizeof g_procs); }

void fsr_set_runner(FsrProcRunner run) { g_runner = run; }

int fsrbsy() { return g_busy; }

int fsrxprc(int, const char* label, const char* name, TypedValue* args,
            int count, TypedValue* result) {
  NodeTable* prev = node_use(nullptr);  // the process runs on the runtime's table
  g_busy = 1;
  result->type = VT_EMPTY;
  bool ran = false;
  int r = 0;
  for (int i = 0; i < kFsrProcs; ++i) {
    ProcEntry& p = g_procs[i];
    if (p.unit == nullptr || std::strcmp(p.name, name) != 0) continue;
    if (g_runner == nullptr) break;
    ran = true;
    // A zone its owner keeps stays kept after the call.
    if (p.uses++ == 0) {
      p.held = tmg_iskept(p.unit->zone) == 0;
      if (p.held) tmg_keep(p.unit->zone);
    }
    r = g_runner(p.unit, label, args, count, result);
    if (--p.uses == 0 && p.held) tmg_unkeep(p.unit->zone);
    break;
  }
  if (!ran) r = seterr(E_INVALID, "fsrxprc");
  g_busy = 0;
  node_use(prev);
  return r;
}

}  // namespace tmr
