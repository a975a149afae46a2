// registry_values_fuzz.cpp - the values-file parser and the conversion of
// its values on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sys/host/registry.h"
#include "core/sys/base/sys_errno.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* buf = reinterpret_cast<const char*>(data);
  size_t pos = 0;
  tmr::RegValue v;
  for (int guard = 0; guard <= static_cast<int>(size); ++guard) {
    if (tmr::reg_next(buf, size, &pos, &v) != 1) break;
    std::string raw(v.data, v.data_len);
    char out[16];
    tmr::regstr(raw.c_str(), v.type, sizeof out, out);
  }
  tmr::set_syserr(0);
  return 0;
}
