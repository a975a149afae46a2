// sql_request_fuzz.cpp - libFuzzer target: any message (code byte, body)
// through the table-request dispatch of an SQL server with the shared
// layer registered over the recording dialect, on a table ITEMS with rows;
// the rest of the input is the request's stream blocks (record images,
// descriptors, compiled sections, SQL lines).
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"
#include "servers/sql/sql_testkit.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;
int g_items = 0;

// ITEMS: CODE integer, QTY integer, NAME text of 8; K1 unique (CODE),
// K2 (QTY, NAME).
int open_items() {
  DrvOpenBlock b{};
  b.zone = tmg_new(nullptr, purge_ok);
  if (b.zone == 0) return -1;
  b.fields = static_cast<FldDesc*>(tmg_malloc(b.zone, sizeof(FldDesc) * 4));
  b.keys = static_cast<SrvKeyDesc*>(tmg_malloc(b.zone, sizeof(SrvKeyDesc) * kKeyParts));
  if (b.fields == nullptr || b.keys == nullptr) return -1;
  std::memset(b.fields, 0, sizeof(FldDesc) * 4);
  std::memset(b.keys, 0, sizeof(SrvKeyDesc) * kKeyParts);
  std::strcpy(b.name, "ITEMS");
  std::strcpy(b.abbr, "ITM");
  b.nfields = 3;
  b.reclen = 16;
  b.fields[0] = FldDesc{};
  b.fields[0].type = VT_INT;
  b.fields[0].dim = 1;
  std::strcpy(b.fields[0].name, "CODE");
  b.fields[1].offset = 4;
  b.fields[1].type = VT_INT;
  b.fields[1].dim = 1;
  std::strcpy(b.fields[1].name, "QTY");
  b.fields[2].offset = 8;
  b.fields[2].type = VT_TEXT8;
  b.fields[2].size = 8;
  b.fields[2].dim = 1;
  std::strcpy(b.fields[2].name, "NAME");
  b.nkeys = 2;
  std::strcpy(b.keys[0].name, "K1");
  b.keys[0].flags = 1;
  b.keys[0].nparts = 1;
  std::strcpy(b.keys[1].name, "K2");
  b.keys[1].nparts = 2;
  b.keys[1].off[0] = 4;
  b.keys[1].off[1] = 8;
  int h = sqlOpenTabCm(0, &b);
  if (h < 0) {
    if (tmg_index(b.zone) != 0) tmg_free(b.zone);
    return h;
  }
  for (int i = 1; i <= 4; ++i) {
    sqlrec::Bytes row(16, 0);
    row[3] = static_cast<uint8_t>(i);
    row[7] = static_cast<uint8_t>(10 * (i % 3));
    row[8] = static_cast<uint8_t>('A' + i);
    sqlrec::put_row(h, row);
  }
  return h;
}

bool start_up() {
  g_chan = testkit::fuzz_chan0(256 * 1024);
  tab_setchn(g_chan);
  ini_fsr();
  if (sqlrec::install(TK_ORACLE) < 0) return false;
  g_items = open_items();
  return g_chan >= 0 && g_items > 0;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 3) return 0;
  testkit::fuzz_table_request(g_chan, g_items, data, size);
  // Back to one table ITEMS with its rows, the session open.
  for (int h = 1; h < kSqlTables; ++h)
    if (sql_table(h) != nullptr) sql_close(h, TT_CLOSE);
  sqlrec::reset();
  sql_session_open(64, 0);
  g_items = open_items();
  raz_err();
  return 0;
}
