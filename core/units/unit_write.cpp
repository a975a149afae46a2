// unit_write.cpp - pool writers: memory to stored form.
//
// Each writer writes slots 0 to count of its pool; a pool without buffer
// has no slot 0 in memory and writes it as zeros.
//
// NOTES
// Each element is made in place while the room left holds the longest
// element, else in a small local area and copied out only when it fits the
// room left, so a writer never passes its output, even for a unit it did
// not size itself, and a packed pool fits to the byte. The element writers
// are given as types (PoolPut), so that each pool's loop has its writer inlined.
#include <cstring>
#include <iterator>

#include "core/mem/mem.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

// The element `i` of the pool as `size` bytes, or zeros for a slot 0 that
// is not allocated.
const uint8_t* slot(const Container* c, int i) {
  static const uint8_t kZeros[sizeof(Decimal)] = {};
  if (c->buf == nullptr) return kZeros;
  return static_cast<const uint8_t*>(gc_item(c, i));
}

// Writes the pool with `put`, which writes element i (at most 17 bytes)
// and returns the bytes written or a negative error.
template <typename Put>
int write_pool(uint8_t* out, int room, const CodeUnit* u, int id,
               const char* name, Put put) {
  if (out == nullptr || u == nullptr) return seterr(E_INVALID, name);
  const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
  int pos = 0;
  uint8_t tmp[kStoredDcb];
  for (int i = 0; i <= c->count; ++i) {
    if (room - pos >= kStoredDcb) {
      // Room for the longest element: made in place.
      int n = put(out + pos, slot(c, i), i);
      if (n < 0) return n;
      pos += n;
      continue;
    }
    int n = put(tmp, slot(c, i), i);
    if (n < 0) return n;
    if (room - pos < n) return seterr(E_INVALID, name);
    std::memcpy(out + pos, tmp, static_cast<size_t>(n));
    pos += n;
  }
  return pos;
}

int put_packed(uint8_t* out, const uint8_t* el, int) {
  uint16_t w[6];
  std::memcpy(w, el, sizeof w);
  return rec_pack(w, out);
}

int put_words(uint8_t* out, const uint8_t* el, int) {
  uint16_t w[2];
  std::memcpy(w, el, sizeof w);
  wire_put16(out, w[0]);
  wire_put16(out + 2, w[1]);
  return 4;
}

int put_int(uint8_t* out, const uint8_t* el, int) {
  int32_t s;
  std::memcpy(&s, el, 4);
  wire_put32(out, s);
  return 4;
}

int put_dcb(uint8_t* out, const uint8_t* el, int i) {
  if (i == 0) {
    std::memset(out, 0, kStoredDcb);
    return kStoredDcb;
  }
  Decimal d;
  std::memcpy(&d, el, sizeof d);
  int r = dcbeky(&d, out, kStoredDcb);
  return r < 0 ? r : kStoredDcb;
}

int put_stu(uint8_t* out, const uint8_t* el, int) {
  char16_t ch;
  std::memcpy(&ch, el, 2);
  wire_put16(out, ch);
  return 2;
}

int put_byte(uint8_t* out, const uint8_t* el, int) {
  out[0] = el[0];
  return 1;
}

// An element writer as a type of its own, so that write_pool's loop for
// each pool has it inlined.
template <int (*Put)(uint8_t*, const uint8_t*, int)>
struct PoolPut {
  int operator()(uint8_t* out, const uint8_t* el, int i) const { return Put(out, el, i); }
};

}  // namespace

int wr_exp(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolExp, "wr_exp", PoolPut<put_packed>{});
}
int wr_int(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolInt, "wr_int", PoolPut<put_int>{});
}
int wr_dcb(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolDcb, "wr_dcb", PoolPut<put_dcb>{});
}
int wr_stu(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolStu, "wr_stu", PoolPut<put_stu>{});
}
int wr_ide(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolIde, "wr_ide", PoolPut<put_byte>{});
}
int wr_cla(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolCla, "wr_cla", PoolPut<put_words>{});
}
int wr_cid(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolCid, "wr_cid", PoolPut<put_words>{});
}
int wr_ins(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolIns, "wr_ins", PoolPut<put_packed>{});
}
int wr_lab(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolLab, "wr_lab", PoolPut<put_words>{});
}
int wr_ist(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolIst, "wr_ist", PoolPut<put_words>{});
}
int wr_est(uint8_t* out, int room, const CodeUnit* u) {
  return write_pool(out, room, u, kPoolEst, "wr_est", PoolPut<put_words>{});
}

PoolWriter pool_writer(int id) {
#define TMR_POOL_WRITER(id, member, codec, ...) wr_##codec,
  static constexpr PoolWriter kWriters[] = {TMR_UNIT_POOLS(TMR_POOL_WRITER)};
#undef TMR_POOL_WRITER
  static_assert(std::size(kWriters) == kPoolCount, "one writer per pool");
  return id >= 0 && id < kPoolCount ? kWriters[id] : nullptr;
}

}  // namespace tmr
