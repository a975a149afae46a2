// unit_transfer.cpp - compiled units sent over a channel: the expression
// pools of a request (sec_siz, snd_sec, rcv_sec) and a whole unit from the
// file server (rcv_unit).
//
// NOTES
// - The sizes of both forms come from the peer: each is checked against
//   the pool limit before anything is allocated, so a hostile size cannot
//   make a receiver allocate more than 65535 elements a pool.
// - A receiver decodes only within the bytes it read; the filler after a
//   stored pool is never looked at.
// - rcv_unit breaks its channel (clschn) whenever the stream is left out of
//   step; a decoding error reads the remaining sections and keeps it.
#include "core/units/unit_transfer.h"

#include <cstring>
#include <iterator>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

constexpr int kWireSize[kExprPools] = {12, 4, 20, 2, 1, 4, 16};
// Stored element sizes of a whole unit, in section order (packed pools
// count 12 bytes a record).
#define TMR_POOL_WIRE(id, member, codec, stored, wire, ...) wire,
constexpr int kTransferUnitSize[] = {TMR_UNIT_POOLS(TMR_POOL_WIRE)};
#undef TMR_POOL_WIRE
static_assert(std::size(kTransferUnitSize) == kPoolCount, "one transfer size per pool");
constexpr int kSizeMax = 65535;

// A unit to receive into: the caller's, or a new one in `zone`; cleared,
// given the zone and set up. Null with the memory error recorded.
CodeUnit* start_unit(CodeUnit* given, ZoneHandle zone) {
  CodeUnit* u = given;
  if (u == nullptr) {
    u = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
    if (u == nullptr) return nullptr;
  }
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  u->zone = zone;
  ini_ctx(u);
  return u;
}

// After a failed receive: frees the pools (and the unit when it is new).
// A shortage of memory frees the requesting zone whole, the pools and a new
// unit with it: a caller's unit is then only emptied.
void drop_unit(CodeUnit* u, bool is_new, ZoneHandle zone) {
  if (tmg_index(zone) == 0) {
    if (!is_new) std::memset(static_cast<void*>(u), 0, sizeof *u);
    return;
  }
  fre_ctx(u);
  if (is_new) tmg_memfree(zone, u);
}

// The work buffer of `largest` bytes in the default zone (null for 0).
// Returns 0 or the memory error.
int work_buffer(int64_t largest, uint8_t** work) {
  *work = nullptr;
  if (largest == 0) return 0;
  *work = static_cast<uint8_t*>(tmg_dmalloc(static_cast<size_t>(largest)));
  return *work == nullptr ? -err_last() : 0;
}

}  // namespace

int sec_wire_size(int i) { return i >= 0 && i < kExprPools ? kWireSize[i] : 0; }

int sec_siz(const CodeUnit* u, uint8_t table[kSizeTable], int* largest) {
  *largest = 0;
  for (int i = 0; i < kExprPools; ++i) {
    const Container* c = unit_pool(const_cast<CodeUnit*>(u), i);
    int64_t size = (int64_t{c->count} + 1) * kWireSize[i];
    if (size > kSizeMax) return seterr(E_NOMEM, "sec_siz");
    if (i == kPoolExp && c->count != 0 && pool_stored_len(u, i) > size)
      return seterr(E_NOMEM, "sec_siz");
    int entry = c->count != 0 ? static_cast<int>(size) : 0;
    table[2 * i] = static_cast<uint8_t>(entry >> 8);
    table[2 * i + 1] = static_cast<uint8_t>(entry);
    if (size > *largest) *largest = static_cast<int>(size);
  }
  return 0;
}

int snd_sec(int chan, const uint8_t table[kSizeTable], const CodeUnit* u,
            uint8_t* work, int room) {
  for (int i = 0; i < kExprPools; ++i) {
    int size = wire_get16u(table + 2 * i);
    if (size == 0) continue;
    if (size > room) return seterr(E_INVALID, "snd_sec");
    int n = pool_writer(i)(work, size, u);
    if (n < 0) return n;
    std::memset(work + n, 0, static_cast<size_t>(size - n));
    int r = w_qraw(chan, work, size);
    if (r < 0) return r;
  }
  return 0;
}

int rcv_sec(int chan, CodeUnit** slot, ZoneHandle zone, const int counts[7]) {
  int64_t largest = 0;
  for (int i = 0; i < kExprPools; ++i) {
    int64_t size = int64_t{counts[i]} * kWireSize[i];
    if (counts[i] < 0 || size > kSizeMax) return seterr(E_INVALID, "rcv_sec");
    if (size > largest) largest = size;
  }
  uint8_t* work;
  int first = work_buffer(largest, &work);
  if (first < 0) return first;
  CodeUnit* u = start_unit(*slot, zone);
  if (u == nullptr) {
    first = -err_last();
    if (work != nullptr) tmg_dmemfree(work);
    return first;
  }
  for (int i = 0; i < kExprPools; ++i) {
    if (counts[i] == 0) continue;
    int size = counts[i] * kWireSize[i];
    int r = r_qraw(chan, work, size);
    if (r < 0) {  // the stream cannot be followed further
      if (first == 0) first = r;
      break;
    }
    if (first == 0) first = pool_reader(i)(u, work, size, counts[i], 'L');
  }
  if (first == 0) first = unit_chk(u, E_INVALID, "rcv_sec");
  if (work != nullptr) tmg_dmemfree(work);
  if (first < 0) {
    drop_unit(u, *slot == nullptr, zone);
    return first;
  }
  *slot = u;
  return 0;
}

namespace {

// Reads the 44-byte size header into sizes[]; refuses a size that is not a
// whole number of stored elements or passes the pool limit.
int read_sizes(int chan, int32_t sizes[kPoolCount], int64_t* largest) {
  uint8_t head[kUnitSizes];
  int r = r_raw(chan, head, kUnitSizes);
  if (r < 0) return r;
  *largest = 0;
  for (int i = 0; i < kPoolCount; ++i) {
    uint32_t size = wire_get32u(head + 4 * i);
    if (size % kTransferUnitSize[i] != 0 || size / kTransferUnitSize[i] >= kPoolMaxSlots)
      return seterr(E_INVALID, "rcv_unit");
    sizes[i] = static_cast<int32_t>(size);
    if (size > *largest) *largest = size;
  }
  return 0;
}

// Reads the unit's type, entry word, name and sections. Returns 0 or the
// first error; *in_step is false when the stream was left out of step.
int read_unit(int chan, CodeUnit* u, const int32_t sizes[kPoolCount],
              uint8_t* work, bool* in_step) {
  *in_step = false;
  uint8_t id[4];
  int r = r_raw(chan, id, 4);
  if (r < 0) return r;
  u->type = static_cast<char>(id[1]);
  u->entry = static_cast<uint16_t>(wire_get16u(id + 2));
  char name[kText1Size];
  r = r_str(chan, name);
  if (r < 0) return r;
  std::memcpy(u->name, name, sizeof name);
  int first = 0;
  for (int i = 0; i < kPoolCount; ++i) {
    if (sizes[i] == 0) continue;
    r = r_raw(chan, work, sizes[i]);
    if (r < 0) return first < 0 ? first : r;
    if (first == 0)
      first = pool_reader(i)(u, work, sizes[i], sizes[i] / kTransferUnitSize[i], 'L');
  }
  *in_step = true;
  return first;
}

}  // namespace

int rcv_unit(int chan, CodeUnit** unit, ZoneHandle zone) {
  int32_t sizes[kPoolCount];
  int64_t largest = 0;
  int r = read_sizes(chan, sizes, &largest);
  uint8_t* work = nullptr;
  if (r == 0) r = work_buffer(largest, &work);
  CodeUnit* u = nullptr;
  if (r == 0) {
    u = start_unit(*unit, zone);
    if (u == nullptr) r = -err_last();
  }
  bool in_step = false;
  if (r == 0) {
    r = read_unit(chan, u, sizes, work, &in_step);
    if (r == 0) r = unit_chk(u, E_INVALID, "rcv_unit");
  }
  if (work != nullptr) tmg_dmemfree(work);
  if (r < 0) {
    if (!in_step) clschn(chan);
    if (u != nullptr) drop_unit(u, *unit == nullptr, zone);
    return r;
  }
  *unit = u;
  return 0;
}

}  // namespace tmr
