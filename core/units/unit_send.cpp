// unit_send.cpp - a whole unit sent by the file server (snd_unit), the
// counterpart of rcv_unit.
//
// NOTES
// - Every size is checked before the first byte is written, so a refused
//   unit leaves the stream in step (nothing of it was sent).
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/unit_pool.h"
#include "core/units/unit_transfer.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

// Transfer sizes of one element, from the pool list (unit_pool.h).
#define TMR_POOL_WIRE(id, member, codec, stored, wire, ...) wire,
constexpr int kUnitSize[] = {TMR_UNIT_POOLS(TMR_POOL_WIRE)};
#undef TMR_POOL_WIRE
static_assert(sizeof(kUnitSize) / sizeof(kUnitSize[0]) == kPoolCount);
constexpr int64_t kSlotMax = 65535;

}  // namespace

namespace {

// The sizes of the unit's pools into head and sizes. 0 or error 26.
int unit_sizes(const CodeUnit* u, uint8_t head[kUnitSizes], int32_t sizes[kPoolCount],
               int* largest) {
  *largest = 0;
  for (int i = 0; i < kPoolCount; ++i) {
    const Container* c = unit_pool(const_cast<CodeUnit*>(u), i);
    int64_t count = c->count;
    if (count + 1 > kSlotMax) return seterr(E_INVALID, "snd_unit");
    int64_t size = count != 0 ? (count + 1) * kUnitSize[i] : 0;
    if (size != 0 && pool_stored_len(u, i) > size) return seterr(E_INVALID, "snd_unit");
    sizes[i] = static_cast<int32_t>(size);
    wire_put32(head + 4 * i, sizes[i]);
    if (size > *largest) *largest = static_cast<int>(size);
  }
  return 0;
}

}  // namespace

int snd_unit(int chan, const CodeUnit* u, int status) {
  uint8_t head[kUnitSizes];
  int32_t sizes[kPoolCount];
  int largest = 0;
  if (int r = unit_sizes(u, head, sizes, &largest); r < 0) {
    // Nothing of the unit leaves: the status says why.
    if (status >= 0) w_byte(chan, r & 0xff);
    return r;
  }
  uint8_t* work = nullptr;
  if (largest > 0) {
    work = static_cast<uint8_t*>(tmg_dmalloc(static_cast<size_t>(largest)));
    if (work == nullptr) return err_last() > 0 ? -err_last() : seterr(E_NOMEM, "snd_unit");
  }
  uint8_t id[4] = {0, static_cast<uint8_t>(u->type), static_cast<uint8_t>(u->entry >> 8),
                   static_cast<uint8_t>(u->entry)};
  char name[256];
  size_t n = strnlen(u->name, sizeof u->name);
  if (n > 255) n = 255;
  memcpy(name, u->name, n);
  name[n] = '\0';
  int r = 0;
  if (status >= 0) {
    uint8_t b = static_cast<uint8_t>(status);
    r = w_raw(chan, &b, 1);
  }
  if (r >= 0) r = w_raw(chan, head, kUnitSizes);
  if (r >= 0) r = w_raw(chan, id, 4);
  if (r >= 0) r = w_str(chan, name);
  for (int i = 0; r >= 0 && i < kPoolCount; ++i) {
    if (sizes[i] == 0) continue;
    memset(work, 0, static_cast<size_t>(sizes[i]));
    r = pool_writer(i)(work, sizes[i], u);
    if (r >= 0) r = w_raw(chan, work, sizes[i]);
  }
  if (work != nullptr) tmg_dmemfree(work);
  return r < 0 ? r : 0;
}

}  // namespace tmr
