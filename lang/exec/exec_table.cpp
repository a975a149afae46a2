// exec_table.cpp - the master and live executor tables, their changes, and
// the default executors.
//
// The list's order and row count are checked here at compile time: a row
// out of order, an opcode out of range or a missing or extra row does not
// compile.
#include <array>
#include <cstdio>

#include "core/mem/mem.h"
#include "lang/exec/exec_table_list.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

#define TMR_EXEC_OPCODE(opcode, fn) opcode,
constexpr int kOpcodes[] = {TMR_EXEC_ROWS(TMR_EXEC_OPCODE)};
#undef TMR_EXEC_OPCODE

static_assert(std::size(kOpcodes) == kExecRows, "one row per statement with an executor");

constexpr bool ascending() {
  for (size_t i = 0; i < std::size(kOpcodes); ++i) {
    if (kOpcodes[i] < 1 || kOpcodes[i] >= kExecSlots) return false;
    if (i > 0 && kOpcodes[i] <= kOpcodes[i - 1]) return false;
  }
  return true;
}
static_assert(ascending(), "rows ascend within 1..256");

bool bad_opcode(int opcode) { return opcode < 0 || opcode >= kExecSlots; }

// Makes exec_pass_ops again after a change of the live table and moves the world count (the pass's links). Returns 0.
int live_changed() {
  world_moved();
  const ExecFn* f = exec_live.fn;
  exec_pass_ops = {f[ST_NEXT] == next_i ? ST_NEXT : -1, f[kOpAssign] == assign_i ? kOpAssign : -1,
                   f[ST_IF] == if_i && f[ST_WHILE] == while_i && f[ST_UNTIL] == until_i &&
                       f[ST_WEND] == wend_i && f[ST_CASE] == case_i,
                   f[ST_GOSUB] == gosub_i && f[ST_RETURN] == return_i};
  return 0;
}

// The tables start as zeros (.bss) and are filled before main, so that the
// loop works before any start-up, as when they were constants.
struct ExecTablesFilled {
  ExecTablesFilled() { ini_exec_table(); }
};
ExecTablesFilled g_exec_tables_filled;

}  // namespace

ExecTable exec_master;
ExecTable exec_live;
ExecPassOps exec_pass_ops;

int ini_exec_table() {
  // The list's contents written by code: the executors' addresses are taken
  // where the code runs, so no table of them is kept in the image for the
  // loader to relocate at every start.
  for (auto& f : exec_master.fn) f = ins_next;
#define TMR_EXEC_STORE(opcode, executor) exec_master.fn[opcode] = executor;
  TMR_EXEC_ROWS(TMR_EXEC_STORE)
#undef TMR_EXEC_STORE
  return ld_exec(&exec_master);
}

int exec_reg(int opcode, ExecFn fn) {
  if (fn == nullptr || bad_opcode(opcode)) return seterr(E_INVALID, "exec_reg");
  exec_master.fn[opcode] = fn;
  return st_ins(opcode, fn);
}

int st_ins(int opcode, ExecFn fn) {
  if (fn == nullptr || bad_opcode(opcode)) return seterr(E_INVALID, "st_ins");
  exec_live.fn[opcode] = fn;
  return live_changed();
}

int ld_exec(const ExecTable* t) {
  if (t == nullptr) return seterr(E_INVALID, "ld_exec");
  exec_live = *t;
  return live_changed();
}

int trc_exec(int opcode, ExecTable* save, ExecFn tracer) {
  if (save == nullptr || tracer == nullptr || bad_opcode(opcode)) {
    return seterr(E_INVALID, "trc_exec");
  }
  const int end = opcode != 0 ? opcode + 1 : kExecSlots;  // 0: every entry
  for (int k = opcode; k < end; ++k) {
    save->fn[k] = exec_live.fn[k];
    exec_live.fn[k] = tracer;
  }
  return live_changed();
}

ExecFn exec_get(int opcode) { return bad_opcode(opcode) ? nullptr : exec_live.fn[opcode]; }

ExecFn exec_master_get(int opcode) {
  return bad_opcode(opcode) ? nullptr : exec_master.fn[opcode];
}

int ins_next(CodeUnit* u, int i) { return gtins(u, i)->next; }

int no_exec(CodeUnit* u, int i) {
  int opcode = gtins(u, i)->opcode;
  const char* word = kw_name(KW_STATEMENT, opcode);
  if (word[0] != '\0') return seterr(E_NOTAVAIL, word);
  char name[8];
  std::snprintf(name, sizeof name, "%d", opcode);
  return seterr(E_NOTAVAIL, name);
}

}  // namespace tmr
