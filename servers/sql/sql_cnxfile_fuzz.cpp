// sql_cnxfile_fuzz.cpp - libFuzzer target: any bytes as a connection file
// (sql_cnxparse) of either server: every field stays within its room and
// every text ends; a refused file leaves nothing behind.
#include <cstdint>
#include <cstring>

#include "core/err/error.h"
#include "servers/sql/sql.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tmr::SqlCnx out;
  int n = size > 4096 ? 4096 : static_cast<int>(size);
  for (int fields : {tmr::kCnxOraFields, tmr::kCnxOdbcFields}) {
    int r = tmr::sql_cnxparse(data, n, fields, fields == tmr::kCnxOraFields ? 5 : 4, "tmrora", &out);
    for (const auto& f : out.field) {
      if (strnlen(f, sizeof f) > static_cast<size_t>(tmr::kCnxTextMax)) __builtin_trap();
      if (r < 0 && f[0] != '\0') __builtin_trap();
    }
    if (strnlen(out.password, sizeof out.password) > static_cast<size_t>(tmr::kCnxBlock)) __builtin_trap();
    if (r < 0 && out.password[0] != '\0') __builtin_trap();
    tmr::raz_err();
  }
  return 0;
}
