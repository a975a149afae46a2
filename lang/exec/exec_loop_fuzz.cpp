// exec_loop_fuzz.cpp - runs a unit whose instructions and expression nodes
// come from the input, as a compiled process read from a file may hold
// anything that passes the load check: operand words that name no
// instruction or node, blocks linked in circles, frames popped that were
// never pushed. Nothing may read outside a pool, leak, or hang: a tracer in
// every slot of the live table stops the run after a fixed number of
// instructions.
//
// Input: a byte n (instructions, at most kMaxIns), n records of six
// big-endian 16-bit words (opcode, variant, next, op1, op2, op3), then up to
// kMaxNodes node records (code, value type, operand, first, second, next).
// Opcodes and node codes are mapped onto the statements and nodes the
// executors read unless their top bit is set, when they are kept raw.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/exec/assign.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/exec_table.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"
#include "lang/testing/class_lists.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

using namespace tmr;

constexpr size_t kMaxIns = 24;
constexpr size_t kMaxNodes = 16;
constexpr int kMaxSteps = 2000;

constexpr int kOpcodes[] = {
    ST_FOR,    ST_NEXT,   ST_WHILE,   ST_WEND,   ST_IF,      ST_ELSE,    ST_ELSIF,
    ST_GOTO,   ST_GOSUB,  ST_END,     ST_RETURN, ST_CHAIN,   ST_BREAK,   ST_CASE,
    ST_WHEN,   ST_UNTIL,  ST_REPEAT,  ST_ONERRGO, ST_RESUME, ST_INTER,   ST_NOINTER,
    ST_ONINTGO, ST_INTEGER, ST_CHAR,  ST_ASSIGN, kOpAssign,  kOpLabel,   ST_ENDSTOR,
    ST_READ};

constexpr int kCodes[] = {302, 302, 303, 306, 307, 309, 309, 309, 310, 313, 0,
                          258, 259, 260, 261, 267, 271, 256, 257};

int g_steps = 0;

// Counts the instructions and stops the run after kMaxSteps.
int tracer(CodeUnit* u, int i) {
  if (++g_steps > kMaxSteps) return 0;
  return exec_master_get(gtins(u, i)->opcode)(u, i);
}

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void fill_pools(CodeUnit* u) {
  for (int32_t i : {0, 1, 2, 3, -1, 2147483647, 70000, 300}) stfint(u, i);
  Decimal d;
  dcbasc(&d, "0.5");
  stfdcb(u, &d);
  stfstu(u, u"A");
  stfstu(u, u"L1");
  int a = stfide(u, "A");
  int x = stfide(u, "X");
  int l1 = stfide(u, "L1");
  stfide(u, "V");
  ClassRef c = {static_cast<uint16_t>(a), 0};
  stfcla(u, &c);
  VarRef r1 = {0, static_cast<uint16_t>(a), 0, nullptr};
  VarRef r2 = {0, static_cast<uint16_t>(x), 0, nullptr};
  VarRef r3 = {1, static_cast<uint16_t>(x), 0, nullptr};
  stfcid(u, &r1);
  stfcid(u, &r2);
  stfcid(u, &r3);
  LabelRec lab = {static_cast<uint16_t>(l1), 1};
  gc_add(&u->lab, &lab, 1);
}

void reset_classes() {
  for (int c = 1; c <= kClassCount; ++c) del_class(c);
  int v = 0, s = 0;
  set_test_classes(ClassOrder::kSLV, &v, &s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    testkit::fuzz_memory(64 * 1024);  // big declarations fail, not the host
    ExecLoader none{};                      // no process can be loaded
    exec_set_loader(&none);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  size_t n = data[0] % (kMaxIns + 1);
  if (n == 0 || size < 1 + 12 * n) return 0;
  const uint8_t* p = data + 1;
  size_t nodes = (size - 1 - 12 * n) / 12;
  if (nodes > kMaxNodes) nodes = kMaxNodes;

  CodeUnit* u = testkit::zone_unit();
  if (u == nullptr) return 0;
  ZoneHandle z = u->zone;
  u->type = 't';
  std::strcpy(u->name, "FUZZ");
  fill_pools(u);
  for (size_t k = 0; k < n; ++k, p += 12) {
    InstrRec r = {word(p), word(p + 2), word(p + 4), word(p + 6), word(p + 8), word(p + 10)};
    if ((r.opcode & 0x8000) == 0) r.opcode = static_cast<uint16_t>(kOpcodes[r.opcode % std::size(kOpcodes)]);
    gc_add(&u->ins, &r, 1);
  }
  for (size_t k = 0; k < nodes; ++k, p += 12) {
    uint16_t code = word(p);
    if ((code & 0x8000) == 0) code = static_cast<uint16_t>(kCodes[code % std::size(kCodes)]);
    newep(u, code, word(p + 4), word(p + 6), word(p + 8), word(p + 2), word(p + 10));
  }
  u->entry = 1;
  if (unit_chk(u, 19, "fuzz") == 0) {
    reset_classes();
    ini_exec(nullptr);
    ExecTable saved{};
    trc_exec(0, &saved, tracer);
    g_steps = 0;
    execute(u, 1, 0);
    sum_work_flush();
    ini_exec_table();
  }
  raz_err();
  tmg_free(z);
  return 0;
}
