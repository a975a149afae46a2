// section_fuzz.cpp - fuzz target for the whole-file loader: any bytes as a
// compiled process, read by ld_ctx (header, sections, pool readers, check).
// A unit that loads is walked through its lists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/units/section.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

// A private folder for the whole run, removed at exit.
const std::string& folder() { return tmr::testkit::fuzz_folder("tmr_unit_fuzz_"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_memory() || !testkit::fuzz_files() || size > 1 << 20) return 0;
  std::string path = folder() + "/unit.tmr";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FileRef ref;
  if (fn_build(ref, "", (folder() + "/unit$tmr").c_str(), "", "", "", nullptr) < 0)
    return 0;
  CodeUnit* u = testkit::zone_unit();
  if (u == nullptr) return 0;
  ZoneHandle z = u->zone;
  int min_format = size > 0 && (data[size - 1] & 1) ? 8 : 11;
  if (ld_ctx(u, ref, min_format, 't') == 0) {
    for (int i = 1; i <= u->exp.count; ++i) nbepnx(u, i, 0);
    for (int i = 1; i <= u->ins.count; ++i)
      if (gtins(u, i)->next > u->ins.count) std::abort();
    tmg_free(z);
  } else if (tmg_index(z) != 0) {
    std::abort();  // a failed load frees the unit's zone
  }
  for (int s = 1; s <= 4; ++s)
    if (tmf_valid(s)) std::abort();  // and never keeps the file open
  raz_err();
  return 0;
}
