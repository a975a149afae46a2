// archive_writer_fuzz.cpp - the archive writer over data files of any
// bytes: checking, allocating, freeing, removing an entry and adding one
// must end with a result or an error, never read or write outside the
// file's blocks or loop.
//
// Input: byte 0 chooses the block request, the entry to remove and (its
// high bit) whether the data file is kept as under the archive lock; the
// rest is the data file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer.h"
#include "devtools/archive/archive_writer_internal.h"
#include "tests/support/fuzz_setup.h"

using namespace tmr;

namespace {

std::string& path() {
  static std::string p = [] {
    const std::string& dir = testkit::fuzz_folder("tmratwfuzz");
    if (dir.empty()) std::abort();
    testkit::fuzz_memory(65536);
    return dir + "/archive.atx";
  }();
  return p;
}

// Adds a small unit as a new entry (the index is not involved: the context
// is in replace state).
void add_unit(AtxCtx* ctx) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return;
  CodeUnit u{};
  u.zone = z;
  ini_ctx(&u);
  stfint(&u, 7);
  newep(&u, 302, 1, 0, 0, 302, 0);
  UnitHeader h{};
  h.version[0] = -1;
  h.type = 't';
  h.subtype = 'L';
  std::strcpy(h.title, "fuzz");
  std::strcpy(ctx->name, "FUZZ");
  ctx->state = kAtxReplace;
  arch_gct(ctx, &u, &h);
  tmg_free(z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t choice = data[0];
  std::ofstream(path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  AtxCtx ctx{};
  ctx.retry_ms = 1;
  ctx.fixed_time = 100;
  ctx.dat = loc_open(path().c_str(), "r+");
  if (ctx.dat < 0) {
    raz_err();
    return 0;
  }
  atx_chk(ctx.dat, nullptr);
  // Half of the inputs go through the pages kept under the archive lock,
  // as arch_put does, and are written out before the last check.
  if (choice & 0x80) aw_hold(ctx.dat);
  list_free(ctx.dat);
  mem_atx(ctx.dat, 1 + choice * 37, ctx.fixed_time);
  // An entry header at one of the first positions, and its links.
  ctx.hda = kAtxFirstEntry + (choice % 16) * kAtxBlockUnit;
  hda_links(ctx.dat, ctx.hda);
  efface(&ctx);
  uint32_t head = 0;
  if (aw_read32(ctx.dat, kAtxFreeHead, &head) > 0) ins_free(ctx.dat, head, head + 256, 1);
  add_unit(&ctx);
  aw_unhold(ctx.dat);
  atx_chk(ctx.dat, nullptr);
  loc_close(ctx.dat);
  raz_err();
  return 0;
}
