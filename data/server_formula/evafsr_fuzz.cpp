// evafsr_fuzz.cpp - libFuzzer target: uploaded units of any node words
// through the server's unit check and, when accepted, evafsr on every node
// (field references read a registered table's record; key comparisons use
// its key 1).
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/server_formula/server_formula.h"
#include "lang/eval/eval.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

tmr::FsrTable* g_table = nullptr;
tmr::ZoneHandle g_zone = 0;
int g_id = 0;  // read by number: an input's allocations may purge the table

// A registered table whose key 1 is its first field, made again when
// memory ran short and the allocator purged its zone (the table list
// forgets it then). False when memory is short.
bool table_up() {
  using namespace tmr;
  if (g_zone != 0 && tmg_index(g_zone) != 0) return true;
  g_table = testkit::fuzz_table(32);
  if (g_table == nullptr) return false;
  ZoneHandle z = g_table->zone;
  CodeUnit* k = static_cast<CodeUnit*>(tmg_malloc(z, sizeof(CodeUnit)));
  if (k == nullptr) {
    if (tmg_index(z) != 0) tmg_free(z);
    return false;
  }
  g_zone = z;
  g_id = g_table->id;
  for (int i = 0; i < 33; ++i) g_table->rec[i] = static_cast<uint8_t>(i * 7);
  std::memset(static_cast<void*>(k), 0, sizeof *k);
  k->zone = z;
  ini_ctx(k);
  g_table->units[0] = k;
  g_table->kfirst[1] = static_cast<uint16_t>(
      newep(k, ND_FIELD, g_table->id, 0, 0, VT_INT, 0));
  g_table->kparts[1] = 1;
  return true;
}

// The memory limit and the server's tables, once.
bool start_up() {
  tmr::testkit::fuzz_memory(256 * 1024);
  tmr::ini_fsr();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || !table_up()) return 0;
  CodeUnit* u = testkit::zone_unit();
  if (u == nullptr) return 0;
  ZoneHandle z = u->zone;
  stfint(u, 5);
  stfint(u, -3);
  stfstu(u, u"AB");
  size_t n = size / 12;
  if (n > 64) n = 64;
  for (size_t i = 0; i < n; ++i) {
    uint16_t w[6];
    for (int j = 0; j < 6; ++j)
      w[j] = static_cast<uint16_t>((data[12 * i + 2 * j] << 8) | data[12 * i + 2 * j + 1]);
    // Codes folded into the table's range, tables onto the registered one
    // half of the time, so that the server evaluators are reached.
    int code = w[0] % 385;
    int oper = w[2];
    if (code == ND_FIELD || code == ND_KEYCMP) {
      if ((w[1] & 1) != 0) oper = g_id;
    }
    newep(u, code, code == ND_KEYCMP ? w[2] & 0x1f : oper, w[3] % 80, w[4] % 80,
          code == ND_KEYCMP ? g_id : w[1], w[5] % 80);
  }
  if (fsr_unit_chk(u) == 0) {
    for (int i = 1; i <= u->exp.count; ++i) {
      EvalTemp v;
      evafsr(&v.v, u, i);
    }
  }
  tmg_free(z);
  raz_err();
  return 0;
}
