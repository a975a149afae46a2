// unit_pool.cpp - the pools of a unit by section number, and their stored
// sizes.
#include "core/units/unit_pool.h"

#include <cstring>

namespace tmr {

Container* unit_pool(CodeUnit* u, int id) {
  switch (id) {
    case kPoolExp: return &u->exp;
    case kPoolInt: return &u->ints;
    case kPoolDcb: return &u->dcb;
    case kPoolStu: return &u->stu;
    case kPoolIde: return &u->ide;
    case kPoolCla: return &u->cla;
    case kPoolCid: return &u->cid;
    case kPoolIns: return &u->ins;
    case kPoolLab: return &u->lab;
    case kPoolIst: return &u->ist;
    case kPoolEst: return &u->est;
    default: return nullptr;
  }
}

int pool_stored_size(int id) {
  static constexpr int kSizes[kPoolCount] = {
      kPackedMax, 4, kStoredDcb, 2, 1, 4, 4, kPackedMax, 4, 4, 4};
  return id >= 0 && id < kPoolCount ? kSizes[id] : 0;
}

int pool_stored_len(const CodeUnit* u, int id) {
  const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
  if (c == nullptr) return 0;
  if (id != kPoolExp && id != kPoolIns)
    return (c->count + 1) * pool_stored_size(id);
  if (c->buf == nullptr) return kPackedMin;  // slot 0 alone, all zero
  int len = 0;
  for (int i = 0; i <= c->count; ++i) {
    uint16_t w[6];
    uint8_t out[kPackedMax];
    std::memcpy(w, gc_item(c, i), sizeof w);
    len += rec_pack(w, out);
  }
  return len;
}

}  // namespace tmr
