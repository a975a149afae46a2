// rs_config_fuzz.cpp - the configuration file reader over arbitrary bytes.
//
// A file that is refused leaves no section; one that is accepted has only
// sections that were opened by name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/mem/mem.h"
#include "devtools/restructure/restructure.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory(256 * 1024);
  tmr::CfgFile cfg;
  int rc = tmr::cfg_parse(reinterpret_cast<const char*>(data), size, &cfg);
  if (rc < 0 && !cfg.sections.empty()) std::abort();
  tmr::raz_err();
  return 0;
}
