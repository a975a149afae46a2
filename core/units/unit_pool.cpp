// unit_pool.cpp - the pools of a unit by section number, and their stored
// sizes.
#include "core/units/unit_pool.h"

#include <cstring>
#include <iterator>

namespace tmr {

namespace {

#define TMR_POOL_MEMBER(id, member, ...) &CodeUnit::member,
constexpr Container CodeUnit::*kMembers[] = {TMR_UNIT_POOLS(TMR_POOL_MEMBER)};
#undef TMR_POOL_MEMBER
static_assert(std::size(kMembers) == kPoolCount, "one member per pool");

#define TMR_POOL_STORED(id, member, codec, stored, ...) stored,
constexpr int kStoredSizes[] = {TMR_UNIT_POOLS(TMR_POOL_STORED)};
#undef TMR_POOL_STORED
static_assert(std::size(kStoredSizes) == kPoolCount, "one stored size per pool");

}  // namespace

Container* unit_pool(CodeUnit* u, int id) {
  return id >= 0 && id < kPoolCount ? &(u->*kMembers[id]) : nullptr;
}

int pool_stored_size(int id) { return id >= 0 && id < kPoolCount ? kStoredSizes[id] : 0; }

int pool_stored_len(const CodeUnit* u, int id) {
  const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
  if (c == nullptr) return 0;
  if (id != kPoolExp && id != kPoolIns)
    return (c->count + 1) * pool_stored_size(id);
  if (c->buf == nullptr) return kPackedMin;  // slot 0 alone, all zero
  // rec_pack's length: 5, and one byte for each non-zero byte of the
  // optional words (w2, w4, w5, w6).
  int len = 0;
  for (int i = 0; i <= c->count; ++i) {
    uint16_t w[6];
    std::memcpy(w, gc_item(c, i), sizeof w);
    len += kPackedMin + ((w[1] >> 8) != 0) + ((w[1] & 0xFF) != 0) + ((w[3] >> 8) != 0) +
           ((w[3] & 0xFF) != 0) + ((w[4] >> 8) != 0) + ((w[4] & 0xFF) != 0) +
           ((w[5] >> 8) != 0) + ((w[5] & 0xFF) != 0);
  }
  return len;
}

}  // namespace tmr
