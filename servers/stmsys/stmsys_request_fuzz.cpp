// stmsys_request_fuzz.cpp - libFuzzer target: any message (code byte,
// body) through the table-request dispatch of the system-command server,
// with the driver registered as stmsys registers it, on one open table of
// three lines; the rest of the input is the request's stream blocks
// (descriptors, compiled sections). Opens that the input asks for meet a
// gate that refuses them: no command of the input ever runs.
#include <cstdint>
#include <cstring>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "data/command_tables/command_tables.h"
#include "data/server_formula/server_formula.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;
int g_table = 0;
bool g_opening = false;

int gate() { return g_opening ? 0 : seterr(E_ACCESS, "fuzz"); }

// LINES: the output of a fixed command, two fields of 255 bytes.
int open_lines() {
  DrvOpenBlock b{};
  b.zone = tmg_new(nullptr, purge_ok);
  if (b.zone == 0) return -1;
  std::strcpy(b.name, "printf 'a b\\nc  d e\\n\\nf'");
  std::strcpy(b.abbr, "LIN");
  b.nfields = 2;
  b.reclen = 2 * 255;
  g_opening = true;
  int h = drv_get<DRV_OPEN>(TK_SYSCMD)(0, &b);
  g_opening = false;
  if (h < 0 && tmg_index(b.zone) != 0) tmg_free(b.zone);
  return h;
}

bool start_up() {
  g_chan = testkit::fuzz_chan0(256 * 1024);
  testkit::fuzz_files();
  tab_setchn(g_chan);
  ini_fsr();
  if (sys_reg_server(gate) < 0) return false;
  g_table = open_lines();
  return g_chan >= 0 && g_table > 0;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 3) return 0;
  testkit::fuzz_table_request(g_chan, g_table, data, size);
  // Back to the one open table when the input closed it.
  if (g_table <= 0 || tbl_ptr(g_table) == nullptr) g_table = open_lines();
  raz_err();
  return 0;
}
