// oci_text_fuzz.cpp - fuzz target for the statement-text translation (a
// client's own SQL reaches it through DRV_EXECSQL): any text gives a
// result kind 0..2 and a text, without reading or writing out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "servers/oci/oci.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  int k = tmr::oci_translate(in, &out);
  if (k < 0 || k > 2) std::abort();
  return 0;
}
