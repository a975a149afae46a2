// unit_read.cpp - pool readers: stored form to memory.
//
// Each reader decodes into a new buffer and replaces the pool's buffer only
// when every element decoded, so a failed read leaves the pool as it was.
//
// NOTES
// The element count and the byte length are both checked before anything
// is read: fixed-size elements must lie within the length, packed records
// are unpacked one by one within what is left of it.
#include <cstring>
#include <iterator>

#include "core/mem/mem.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

// Decodes `count` stored elements from `in` (`length` bytes) into `slots`.
// Returns 0 or a negative error (recorded by the decoder, or -1 when the
// caller is to record the reader's own error 26).
using Decoder = int (*)(uint8_t* slots, const uint8_t* in, int length,
                        int count, char sub);

constexpr int kBad = -1;

int64_t need(int count, int size) { return int64_t{count} * size; }

int dec_int(uint8_t* slots, const uint8_t* in, int length, int count, char) {
  if (need(count, 4) > length) return kBad;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = in + 4 * i;
    int32_t s = wire_get32(p);
    std::memcpy(slots + 4 * i, &s, 4);
  }
  return 0;
}

int dec_dcb(uint8_t* slots, const uint8_t* in, int length, int count, char) {
  if (need(count, kStoredDcb) > length) return kBad;
  for (int i = 0; i < count; ++i) {
    Decimal d;
    int r = dcbdky(in + kStoredDcb * i, kStoredDcb, &d);
    if (r < 0) return r;
    if (d.sign == 0 && d.count == 0) d = dcb_zero;
    std::memcpy(slots + sizeof(Decimal) * i, &d, sizeof(Decimal));
  }
  return 0;
}

int dec_stu(uint8_t* slots, const uint8_t* in, int length, int count, char sub) {
  int wide = sub > 'K' ? 2 : 1;
  if (need(count, wide) > length) return kBad;
  for (int i = 0; i < count; ++i) {
    char16_t c = wide == 2 ? static_cast<char16_t>(wire_get16u(in + 2 * i))
                           : static_cast<char16_t>(in[i]);
    std::memcpy(slots + 2 * i, &c, 2);
  }
  if (count > 1 && (in[wide * (count - 1)] != 0 ||
                    (wide == 2 && in[2 * count - 1] != 0)))
    return kBad;
  return 0;
}

int dec_ide(uint8_t* slots, const uint8_t* in, int length, int count, char) {
  if (count > length) return kBad;
  std::memcpy(slots, in, static_cast<size_t>(count));
  if (count > 1 && in[count - 1] != 0) return kBad;
  return 0;
}

// Two 16-bit words per element into the first 4 bytes of each slot of
// `esize` bytes (the rest of the slot cleared).
template <int esize>
int dec_words(uint8_t* slots, const uint8_t* in, int length, int count, char) {
  if (need(count, 4) > length) return kBad;
  std::memset(slots, 0, static_cast<size_t>(count) * esize);
  for (int i = 0; i < count; ++i) {
    uint16_t w[2] = {static_cast<uint16_t>(wire_get16u(in + 4 * i)),
                     static_cast<uint16_t>(wire_get16u(in + 4 * i + 2))};
    std::memcpy(slots + static_cast<size_t>(esize) * i, w, 4);
  }
  return 0;
}

int dec_packed(uint8_t* slots, const uint8_t* in, int length, int count, char) {
  int pos = 0;
  for (int i = 0; i < count; ++i) {
    uint16_t w[6];
    int n = rec_unpack(in + pos, length - pos, w);
    if (n == 0) return kBad;
    pos += n;
    std::memcpy(slots + 12 * i, w, 12);
  }
  return 0;
}

int read_pool(CodeUnit* u, int id, const uint8_t* in, int length, int count,
              char sub, Decoder dec, const char* name) {
  if (count < 0) return count;
  if (u == nullptr) return seterr(E_INVALID, name);
  Container* c = unit_pool(u, id);
  if (count == 0) {
    if (c->buf != nullptr) {
      tmg_memfree(c->zone, c->buf);
      if (c->flags & kPoolOfUnit) unit_moved();
    }
    c->buf = nullptr;
    c->cap = 0;
    c->count = 0;
    return 0;
  }
  if (in == nullptr || length < 0 || count >= kPoolMaxSlots)
    return seterr(E_INVALID, name);
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(c->esize);
  uint8_t* p = static_cast<uint8_t*>(tmg_malloc(c->zone, bytes));
  if (p == nullptr) return -err_last();
  int r = dec(p, in, length, count, sub);
  if (r < 0) {
    tmg_memfree(c->zone, p);
    return r == kBad ? seterr(E_INVALID, name) : r;
  }
  if (c->buf != nullptr) {
    tmg_memfree(c->zone, c->buf);
    if (c->flags & kPoolOfUnit) unit_moved();
  }
  c->buf = p;
  c->cap = count;
  c->count = count - 1;
  return 0;
}

}  // namespace

int rd_exp(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolExp, in, length, count, sub, dec_packed, "rd_exp");
}
int rd_int(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolInt, in, length, count, sub, dec_int, "rd_int");
}
int rd_dcb(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolDcb, in, length, count, sub, dec_dcb, "rd_dcb");
}
int rd_stu(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolStu, in, length, count, sub, dec_stu, "rd_stu");
}
int rd_ide(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolIde, in, length, count, sub, dec_ide, "rd_ide");
}
int rd_cla(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolCla, in, length, count, sub,
                   dec_words<sizeof(ClassRef)>, "rd_cla");
}
int rd_cid(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolCid, in, length, count, sub,
                   dec_words<sizeof(VarRef)>, "rd_cid");
}
int rd_lab(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolLab, in, length, count, sub,
                   dec_words<sizeof(LabelRec)>, "rd_lab");
}
int rd_est(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolEst, in, length, count, sub,
                   dec_words<sizeof(SrcPos)>, "rd_est");
}
int rd_ins(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolIns, in, length, count, sub, dec_packed, "rd_ins");
}
int rd_ist(CodeUnit* u, const uint8_t* in, int length, int count, char sub) {
  return read_pool(u, kPoolIst, in, length, count, sub,
                   dec_words<sizeof(SrcPos)>, "rd_ist");
}

PoolReader pool_reader(int id) {
#define TMR_POOL_READER(id, member, codec, ...) rd_##codec,
  static constexpr PoolReader kReaders[] = {TMR_UNIT_POOLS(TMR_POOL_READER)};
#undef TMR_POOL_READER
  static_assert(std::size(kReaders) == kPoolCount, "one reader per pool");
  return id >= 0 && id < kPoolCount ? kReaders[id] : nullptr;
}

}  // namespace tmr
