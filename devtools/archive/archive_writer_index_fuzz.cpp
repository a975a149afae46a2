// archive_writer_index_fuzz.cpp - adding and replacing units through a
// damaged index: names found anywhere in the index, positions that lead
// anywhere in the data file (or past it), free slots, a last entry cut
// short, with or without the archive. Every request must end with a result
// or an error, never read or write outside the files' bytes or loop.
//
// Input: byte 0 chooses the requests, bytes 1-2 (big-endian) the length of
// the index file, then the index file's bytes and the data file's bytes
// (none: a new archive, created in this run).
//
// NOTES
// - The state word of every index entry is cleared: a positive state is the
//   mark on which a writer waits without limit, by design.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "devtools/archive/archive_writer.h"
#include "tests/support/fuzz_setup.h"

using namespace tmr;

namespace {

struct Paths {
  std::string dat;
  std::string ind;
};

const Paths& paths() {
  static Paths p = [] {
    const std::string& dir = testkit::fuzz_folder("tmratifuzz");
    if (dir.empty()) std::abort();
    testkit::fuzz_memory(65536);
    return Paths{dir + "/archive.atx", dir + "/atx.ind"};
  }();
  return p;
}

void write_file(const std::string& path, const uint8_t* data, size_t n) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// A small unit written under `name` by the add-or-replace protocol.
void put(AtxCtx* ctx, const char* name, int marker) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return;
  CodeUnit u{};
  u.zone = z;
  ini_ctx(&u);
  for (int k = 0; k < marker % 5 + 1; ++k) stfint(&u, marker + k);
  newep(&u, 302, 1, 0, 0, 302, 0);
  UnitHeader h{};
  h.version[0] = -1;
  h.type = 'T';
  h.subtype = 'L';
  h.entry = 1;
  std::strcpy(h.title, "fuzz");
  std::memset(ctx->name, 0, sizeof ctx->name);
  std::memcpy(ctx->name, name, strnlen(name, sizeof ctx->name - 1));
  ctx->free_slot = 0;
  arch_put(ctx, &u, &h);
  tmg_free(z);
  raz_err();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const Paths& p = paths();
  uint8_t choice = data[0];
  size_t ind_len = static_cast<size_t>((data[1] << 8) | data[2]);
  data += 3;
  size -= 3;
  if (ind_len > size) ind_len = size;

  // The index, its state words cleared; the name of one of its entries.
  std::string index(reinterpret_cast<const char*>(data), ind_len);
  size_t entries = ind_len / kIndEntry;
  for (size_t e = 0; e < entries; ++e) {
    index[e * kIndEntry + kIndStateOff] = 0;
    index[e * kIndEntry + kIndStateOff + 1] = 0;
  }
  char found[kIndNameLen + 1] = "FUZZ";
  if (entries > 0) {
    size_t e = (choice >> 2) % entries;
    std::memcpy(found, index.data() + e * kIndEntry + kIndNameOff, kIndNameLen);
    found[kIndNameLen] = '\0';
  }
  write_file(p.ind, reinterpret_cast<const uint8_t*>(index.data()), index.size());

  bool archive = (choice & 1) == 0;
  bool created = size == ind_len;
  if (created) {
    static const uint8_t fresh[kAtxNewSize] = {0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 9};
    write_file(p.dat, fresh, sizeof fresh);
  } else {
    write_file(p.dat, data + ind_len, size - ind_len);
  }

  AtxCtx ctx{};
  ctx.retry_ms = 1;
  ctx.fixed_time = 100 + (choice & 2);
  ctx.created = created ? 1 : 0;
  ctx.ind = loc_open(p.ind.c_str(), "r+");
  if (archive) ctx.dat = loc_open(p.dat.c_str(), "r+");
  if (ctx.ind < 0 || ctx.dat < 0) std::abort();

  // A name of the index replaced twice (its old entry freed, then the new
  // one), and a new name added (a free slot or the end of the index), then
  // replaced.
  if (found[0] != '\0') {
    put(&ctx, found, 1);
    put(&ctx, found, 2);
  }
  put(&ctx, "NOUVEAU", 3);
  put(&ctx, "NOUVEAU", 4);
  if (archive) {
    atx_chk(ctx.dat, nullptr);
    list_free(ctx.dat);
  }
  ind_free(ctx.ind);
  arch_close(&ctx);
  raz_err();
  return 0;
}
