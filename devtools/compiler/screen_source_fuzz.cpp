// screen_source_fuzz.cpp - the screen parser over arbitrary source text.
//
// Each input (cut at its first zero byte) is compiled as a screen. A
// screen that compiles must flatten and then read back through the
// compiled-screen reader (what the compiler writes, the runtime always
// takes); a failed compilation leaves an empty context.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/mem/mem.h"
#include "core/screens/screens.h"
#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory(256 * 1024);
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  tmr::CodeUnit* u = tmr::cmp_ctx();
  if (tmr::cmp_text(text.c_str(), tmr::kSrcScreen) == 0) {
    if (tmr::msk_flat(u) != 0) std::abort();
    u->type = tmr::kScreenType;
    tmr::ScreenImage img;
    if (tmr::scr_read(u, u->zone, &img) != 0) std::abort();
    tmr::scr_free(u->zone, &img);
  } else if (u->zone != 0 || u->ins.count != 0) {
    std::abort();
  }
  tmr::raz_ctx(u);
  tmr::raz_err();
  return 0;
}
