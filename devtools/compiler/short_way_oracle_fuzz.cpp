// short_way_oracle_fuzz.cpp - random programs of Integer and Decimal
// assignments, sums, loops and calls run with and without the short ways
// (short_way_oracle_testkit.h): a difference in the result, the error
// number or any variable's bytes stops the run with the program shown.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devtools/compiler/short_way_oracle_testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr::testkit;
  if (!oracle_ready() || size > 256) return 0;
  std::string text = oracle_program(data, size);
  if (!oracle_compile(text)) {
    // Every program of the table compiles; only memory may refuse it.
    if (tmr::err_last() != tmr::E_NOMEM) {
      std::fprintf(stderr, "does not compile:\n%s", text.c_str());
      std::abort();
    }
    return 0;
  }
  std::string why = oracle_diff();
  if (!why.empty()) {
    std::fprintf(stderr, "short and general ways differ: %s\n%s", why.c_str(), text.c_str());
    std::abort();
  }
  return 0;
}
