// archive_fuzz.cpp - fuzz target of the archive readers: the entry header,
// the walk over an entry's sections into a unit, and the index.
//
// The first byte chooses what the rest is: 0 an archive read from its
// start; 1 the sections of an entry: a valid entry header of a compiled
// process is made in front of them, its eleven section positions taken
// from the first 22 bytes as offsets into the rest, so that the walk over
// the sections is reached at once; 2 an index file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/units/archive.h"
#include "core/units/archive_internal.h"
#include "core/units/atx_format.h"
#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "tests/support/fuzz_setup.h"

namespace {

using namespace tmr;

void load(const uint8_t* data, size_t size) {
  AtxMemSource src(data, size, "ARC");
  AtxHead h;
  hda_read(src, &h, 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return;
  auto* u = static_cast<CodeUnit*>(tmg_malloc(z, sizeof(CodeUnit)));
  if (u != nullptr) {
    std::memset(u, 0, sizeof *u);
    u->zone = z;
    AtxHead head;
    int status = 0;
    entry_load(src, 0, u, &head, &status);
  }
  if (tmg_index(z) != 0) tmg_free(z);
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  tmr::wire_put32(b.data() + b.size() - 4, static_cast<int32_t>(v));
}

void load_sections(const uint8_t* data, size_t size) {
  constexpr size_t kOffsets = 2 * (kAtxPositions - 1);
  if (size < kOffsets) return;
  static const char kHead[] = "#<TmrtL>@(#)%I% FUZZ\nTitre\nabcd\x00\x0b\x00\x01";
  std::vector<uint8_t> b(kHead, kHead + sizeof kHead - 1);
  put32(b, 0);
  put32(b, 0);
  size_t base = b.size() + kAtxPositionBytes + kAtxValues * kAtxValueLine;
  put32(b, 0);
  for (int i = 0; i < kAtxPositions - 1; ++i) {
    put32(b, static_cast<uint32_t>(base + (data[2 * i] << 8 | data[2 * i + 1])));
  }
  for (int i = 0; i < kAtxValues; ++i) {
    put32(b, 0x0A0A0A0A);
    b.push_back('\n');
  }
  b.insert(b.end(), data + kOffsets, data + size);
  load(b.data(), b.size());
}

void index(const uint8_t* data, size_t size) {
  AtxMemSource src(data, size, "IND");
  ind_find(src, "MENU");
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return;
  AtxName* names = nullptr;
  int n = ind_list(src, z, &names, "*");
  if (n > 0) {
    std::vector<AtxNode> nodes(static_cast<size_t>(n) + 1);
    int root = 0;
    for (int i = 1; i <= n; ++i) {
      std::memcpy(nodes[static_cast<size_t>(i)].name, names[i - 1], sizeof(AtxName));
      avl_ins(nodes.data(), &root, i);
    }
    avl_fnd(nodes.data(), root, names[0]);
  }
  if (tmg_index(z) != 0) tmg_free(z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The runtime's own memory limit: a count that asks too much fails the
  // allocation (which frees the unit's zone) as it would in a session.
  if (!testkit::fuzz_memory() || size < 1) return 0;
  uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    load(data, size);
  } else if (mode == 1) {
    load_sections(data, size);
  } else {
    index(data, size);
  }
  raz_err();
  return 0;
}
