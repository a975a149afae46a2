// compile_reload_fuzz.cpp - a source of any text compiled as prcomp does
// (the grammar, the post-parse pass, the positions counted for the
// runtime), written as a compiled file and loaded back by the runtime's
// loader under the session's memory limit.
//
// A source that compiles must be written, and must load back with every
// pool the same (slot 0 of the positions aside: it holds the header lines
// after a load); a load may fail only for lack of memory. Everything is
// freed and closed at the end of each input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

using namespace tmr;

// A private folder for the whole run, removed at exit.
const std::string& folder() { return tmr::testkit::fuzz_folder("tmr_reload_fuzz_"); }

// Zones within a session's limit and the sequential files, once.
bool start_up() { return tmr::testkit::fuzz_memory() && tmr::testkit::fuzz_files(); }

bool same(CodeUnit* a, CodeUnit* b) {
  for (int id = 0; id < kPoolCount; ++id) {
    if (id == kPoolEst) continue;  // not stored in compiled files
    Container* x = unit_pool(a, id);
    Container* y = unit_pool(b, id);
    if (gc_len(x) != gc_len(y)) return false;
    for (int i = 1; i <= gc_len(x); ++i) {
      if (id == kPoolDcb) continue;  // decimals compare by value, not bytes
      if (std::memcmp(gc_item(x, i), gc_item(y, i), static_cast<size_t>(x->esize)) != 0)
        return false;
    }
  }
  return a->entry == b->entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_up();
  if (!ready || size > 1 << 14) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  CodeUnit* c = cmp_ctx();
  if (cmp_text(text.c_str()) == 0 && ins_pass(c, 1) == 0) {
    cmp_unit_lines(c, 0);
    FileRef ref;
    if (fn_build(ref, "", (folder() + "/unit$tmr").c_str(), "", "", "", nullptr) < 0) std::abort();
    if (wr_unit(ref, c, 't', 'L', "Fuzz", "") == 0) {
      CodeUnit* u = testkit::zone_unit();
      if (u != nullptr) {
        ZoneHandle z = u->zone;
        int r = ld_ctx(u, ref, 11, 't');
        if (r == 0) {
          if (!same(c, u)) std::abort();
          tmg_free(z);
        } else if (r != -E_NOMEM || tmg_index(z) != 0) {
          std::abort();  // only memory may fail it, and the zone goes with it
        }
      }
    } else if (err_last() != E_NOMEM) {
      std::abort();  // a compiled unit is always writable but for memory
    }
  }
  raz_ctx(c);
  for (int s = 1; s <= 4; ++s)
    if (tmf_valid(s)) std::abort();
  raz_err();
  return 0;
}
