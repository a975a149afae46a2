// odbc_cnx_fuzz.cpp - libFuzzer target: any bytes as a connection file
// "tmrodbc" (odbc_cnxparse): every field stays within its room and every
// text ends.
#include <cstdint>
#include <cstring>

#include "core/err/error.h"
#include "servers/odbc/odbc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::OdbcCnx out;
  int n = size > 4096 ? 4096 : static_cast<int>(size);
  if (tmr::odbc_cnxparse(data, n, &out) == 0) {
    for (const char* f : {out.base, out.user, out.source, out.datafg, out.indexfg})
      if (std::strlen(f) > 255) __builtin_trap();
    if (std::strlen(out.password) > 8) __builtin_trap();
  }
  tmr::raz_err();
  return 0;
}
