// perf_data_print_fuzz.cpp - the answer reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/perfdata/perf_data_print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string out;
  tmr::pd_print(data + 1, static_cast<uint32_t>(size - 1), data[0] % 4, &out);
  return 0;
}
