// screen_fieldref_fuzz.cpp - field references written as text: any bytes
// (cut at the first zero byte) read by scr_fldref; what it accepts holds
// terminated names within their bounds and one form only.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/screens/screens.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory();
  std::string text(reinterpret_cast<const char*>(data), size);
  tmr::ScrFieldRef r;
  if (tmr::scr_fldref(text.c_str(), &r) == 0) {
    if (std::memchr(r.name, 0, sizeof r.name) == nullptr) std::abort();
    if (std::memchr(r.abbr, 0, sizeof r.abbr) == nullptr) std::abort();
    if (r.name[0] == '\0' && (r.abbr[0] != '\0' || r.index != -1)) std::abort();
    if (r.name[0] != '\0' && r.line != 0) std::abort();
    if (r.index < -1 || r.line < 0) std::abort();
  }
  tmr::raz_err();
  return 0;
}
