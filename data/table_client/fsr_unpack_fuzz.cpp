// fsr_unpack_fuzz.cpp - libFuzzer target: a packed selection image from a
// server, unpacked by sb2cb into a 64-byte record along a selection list
// also made from the input (fields of any type, size code and offset, of
// this table or another).
//
// Input: a count byte n (at most 8), then n nodes of 4 bytes (type
// choice, offset, size code, table choice), then the image.
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

constexpr int kRec = 64;
constexpr int kHandle = 3;
int g_slot = 0;

const int kTypes[] = {VT_BYTE,  VT_SHORT, VT_INT,    VT_DECIMAL, VT_FLOAT,  VT_DOUBLE,
                      VT_TEXT8, VT_DATE,  VT_PACKED, VT_TEXTZ,   VT_TEXT16, VT_LONGTEXT};

// The memory limit and a table slot with a 64-byte record under handle
// kHandle, once. False when something is missing.
bool start_up() {
  testkit::fuzz_memory(256 * 1024);
  int c1 = 1, c2 = 1;
  g_slot = slot_new(&c1, &c2);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  auto* d = z != 0 ? static_cast<FilDesc*>(tmg_malloc(z, sizeof(FilDesc))) : nullptr;
  if (g_slot <= 0 || d == nullptr) return false;
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->zone = z;
  d->base = static_cast<int16_t>(g_slot);
  d->reclen = kRec;
  d->recbuf = static_cast<uint8_t*>(tmg_malloc(z, kRec));
  if (d->recbuf == nullptr || set_cdf(g_slot, d) != 0) return false;
  st_filnum(g_slot, kHandle);
  return true;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 1) return 0;
  int n = data[0] % 9;
  size_t pos = 1;
  CodeUnit u{};
  u.zone = tmg_new(nullptr, nullptr);
  if (u.zone == 0) return 0;
  ini_ctx(&u);
  uint16_t head = 0;
  for (int i = 0; i < n && pos + 4 <= size; ++i, pos += 4) {
    int type = kTypes[data[pos] % (sizeof kTypes / sizeof kTypes[0])];
    int table = (data[pos + 3] & 1) ? kHandle : kHandle + 1;
    addepnx(&u, &head, ND_FIELD, table, data[pos + 1], data[pos + 2], type);
  }
  const uint8_t* img = data + pos;
  int32_t len = static_cast<int32_t>(size - pos);
  int want = sel_imglen(g_slot, &u, head);
  if (want >= 0 && want <= len) sb2cb(g_slot, &u, head, img, want);
  sb2cb(g_slot, &u, head, img, len);
  raz_err();
  tmg_free(u.zone);
  return 0;
}
