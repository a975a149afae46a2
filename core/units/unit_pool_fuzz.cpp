// unit_pool_fuzz.cpp - fuzz target for the pool readers and the load
// check: the input is cut into eleven sections (a 2-byte count and a 2-byte
// length each, then the bytes), each decoded by its pool's reader into one
// unit, which is then checked; a unit that passes is walked through its
// node lists and written back, and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/units/unit_pool.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

using namespace tmr;

CodeUnit* new_unit() {
  CodeUnit* u = testkit::zone_unit();
  if (u == nullptr) std::abort();
  return u;
}

// Writes every pool of a checked unit and reads it back into a new one.
void round_trip(const CodeUnit* u) {
  CodeUnit* back = new_unit();
  ZoneHandle back_zone = back->zone;
  std::vector<uint8_t> out(65536 * kPackedMax);
  for (int id = 0; id < kPoolCount; ++id) {
    const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
    int n = pool_writer(id)(out.data(), static_cast<int>(out.size()), u);
    if (n < 0) std::abort();
    if (pool_reader(id)(back, out.data(), n, c->count + 1, 'L') < 0) {
      // Out of room under the session limit: the zone went with the copy.
      if (tmg_index(back_zone) == 0) return;
      std::abort();
    }
    const Container* b = unit_pool(back, id);
    if (b->count != c->count) std::abort();
    if (id != kPoolDcb && c->count > 0 &&
        std::memcmp(gc_item(c, 1), gc_item(b, 1),
                    static_cast<size_t>(c->count) * c->esize) != 0)
      std::abort();
  }
  tmg_free(back_zone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!testkit::fuzz_memory()) return 0;
  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  size_t pos = 0;
  char sub = size > 0 && (data[0] & 1) ? 'K' : 'L';
  bool ok = true;
  for (int id = 0; id < kPoolCount && pos + 4 <= size; ++id) {
    int count = data[pos] << 8 | data[pos + 1];
    size_t length = static_cast<size_t>(data[pos + 2] << 8 | data[pos + 3]);
    pos += 4;
    if (length > size - pos) length = size - pos;
    // A copy of exactly `length` bytes, so that any read past it is seen.
    std::vector<uint8_t> bytes(data + pos, data + pos + length);
    pos += length;
    if (pool_reader(id)(u, bytes.data(), static_cast<int>(length), count, sub) < 0)
      ok = false;
    // A count too large for the session limit frees the unit's zone with it.
    if (tmg_index(z) == 0) {
      raz_err();
      return 0;
    }
  }
  u->type = 't';
  if (ok && unit_chk(u, E_INVALID, "fuzz") == 0) {
    for (int i = 1; i <= u->exp.count; ++i) nbepnx(u, i, i & 1);
    if (sub == 'L') round_trip(u);
  }
  tmg_free(z);
  raz_err();
  return 0;
}
