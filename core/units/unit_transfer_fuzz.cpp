// unit_transfer_fuzz.cpp - fuzz target for the unit receivers: the input is
// put on both streams of a memory channel; rcv_unit reads it as a whole
// unit from the reply stream and rcv_sec as expression pools (the counts
// taken from the first 14 bytes, as a size table) from the request stream.
// A unit received whole must allow its own walks; a failed receive must
// leave no unit behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/wire/wire.h"
#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/units/unit_transfer.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 0;

// A memory channel in a zone of its own, both streams holding the input.
tmr::ZoneHandle open_channel(const uint8_t* data, size_t size) {
  using namespace tmr;
  ZoneHandle z = testkit::fuzz_channel(kChan);
  if (z != 0 && !testkit::fuzz_feed(kChan, data, size)) {
    tmg_free(z);
    return 0;
  }
  return z;
}

void walk(const tmr::CodeUnit* u) {
  using namespace tmr;
  // A list may loop (the check bounds links, not their shape): the count
  // must end all the same, with an error then.
  for (int i = 1; i <= u->exp.count; ++i) nbepnx(u, i, 0);
  for (int i = 1; i <= u->ins.count; ++i)
    if (gtins(u, i)->next > u->ins.count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_memory() || !testkit::fuzz_comms() || size > 1 << 20) return 0;
  ZoneHandle chan_zone = open_channel(data, size);
  if (chan_zone == 0) return 0;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  CodeUnit* u = nullptr;
  if (rcv_unit(kChan, &u, z) == 0) {
    walk(u);
  } else if (u != nullptr) {
    std::abort();
  }
  if (size >= kSizeTable) {
    int counts[7];
    for (int i = 0; i < 7; ++i)
      counts[i] = (data[2 * i] << 8 | data[2 * i + 1]) / sec_wire_size(i);
    CodeUnit* s = nullptr;
    if (rcv_sec(kChan, &s, z, counts) == 0)
      walk(s);
    else if (s != nullptr)
      std::abort();
  }
  tmg_free(z);
  tmg_free(chan_zone);
  raz_err();
  return 0;
}
