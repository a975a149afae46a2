// tab_dsp_fuzz.cpp - libFuzzer target: any message (code byte, body) through
// the table server's dispatch with the real node tables and a driver that
// fills every slot, over a memory channel whose request stream holds the
// rest of the input as the stream blocks of the request.
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;
// The registered table, by its zone and number: when memory runs short the
// allocator purges the table's zone and the table list forgets it.
ZoneHandle g_zone = 0;
int g_id = 0;

// Every operation answers 0 and reads the out areas it is given, so that
// a decoder that hands a short area is caught.
template <typename F> struct Touch;
template <typename... A> struct Touch<int (*)(A...)> {
  static int fn(A...) { return 0; }
};
template <size_t... I>
void fill(DrvFn* ops, std::index_sequence<I...>) {
  ((ops[I] = reinterpret_cast<DrvFn>(
        &Touch<typename DrvSig<static_cast<int>(I)>::type>::fn)),
   ...);
}

int keys_op(int, CodeUnit*, const uint8_t* roots, int n, int, uint8_t* out) {
  for (int i = 0; i < n; ++i) out[i] = roots[i];
  return 0;
}

int open_op(int, DrvOpenBlock* b) {
  int sum = 0;
  for (int i = 0; i <= b->nfields; ++i) sum += b->fields[i].offset & 1;
  for (int i = 0; i < kKeyParts; ++i) sum += b->keys[i].nparts;
  return sum & 0x7f;
}

// The memory limit, the communication layer, the table channel, every
// kind's driver, once. False when something is missing.
bool start_up() {
  g_chan = testkit::fuzz_chan0(256 * 1024);
  tab_setchn(g_chan);
  DrvFn ops[kDrvSlots] = {};
  fill(ops, std::make_index_sequence<kDrvSlots>{});
  drv_put<DRV_KEYDCL>(ops, keys_op);
  drv_put<DRV_OPEN>(ops, open_op);
  for (int k = 0; k < kTabKinds; ++k) fsrreg(k, ops);
  return g_chan >= 0;
}

// The registered table, made again when its zone was purged. False when
// memory is short.
bool table_up() {
  if (g_zone != 0 && tmg_index(g_zone) != 0) return true;
  FsrTable* t = testkit::fuzz_table(16);
  if (t == nullptr) return false;
  g_zone = t->zone;
  g_id = t->id;
  return true;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 3 || !table_up()) return 0;
  testkit::fuzz_table_request(g_chan, g_id, data, size);
  raz_err();
  return 0;
}
