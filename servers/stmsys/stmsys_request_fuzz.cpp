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
  testkit::fuzz_memory(256 * 1024);
  testkit::fuzz_comms();
  testkit::fuzz_files();
  g_chan = testkit::fuzz_channel(0) != 0 ? 0 : -1;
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
  int code = data[0] & 1 ? g_table : 0;
  int len = data[1];
  const uint8_t* body = data + 2;
  size_t rest = size - 2;
  if (static_cast<size_t>(len) > rest) len = static_cast<int>(rest);
  f_cbuf(g_chan);
  if (rest > static_cast<size_t>(len))
    w_cbuf(chnptr(g_chan)->req_w, body + len, static_cast<int>(rest - len));
  uint8_t* copy = new uint8_t[len > 0 ? len : 1];
  if (len > 0) std::memcpy(copy, body, static_cast<size_t>(len));
  tab_dsp(code, copy, len);
  delete[] copy;
  f_cbuf(g_chan);
  testkit::fuzz_drain(chnptr(g_chan)->reply_r);
  // Back to the one open table when the input closed it.
  if (g_table <= 0 || tbl_ptr(g_table) == nullptr) g_table = open_lines();
  raz_err();
  return 0;
}
