// unit_record.cpp - the packed record of expression nodes and instructions.
//
// NOTES
// The words w2, w4, w5, w6 (indexes 1, 3, 4, 5) each give up to two bytes,
// high then low, announced by two flag bits starting at 0x01.
#include "core/units/unit_pool.h"

namespace tmr {

static constexpr int kOptional[4] = {1, 3, 4, 5};

namespace {

// One optional word: its high byte stored at n, then n moved past it when
// it is not zero, then its low byte the same way; flag bits 2k and 2k + 1
// tell which were kept. No branch.
inline int pack_word(unsigned v, int k, uint8_t* out, int n, unsigned* flags) {
  unsigned hi = v >> 8;
  unsigned lo = v & 0xFFu;
  unsigned has_hi = hi != 0 ? 1u : 0u;
  unsigned has_lo = lo != 0 ? 1u : 0u;
  out[n] = static_cast<uint8_t>(hi);
  n += static_cast<int>(has_hi);
  out[n] = static_cast<uint8_t>(lo);
  n += static_cast<int>(has_lo);
  *flags |= (has_hi | has_lo << 1) << (2 * k);
  return n;
}

}  // namespace

// Bytes of out past the record may be written (out holds kPackedMax).
int rec_pack(const uint16_t w[6], uint8_t out[kPackedMax]) {
  out[0] = static_cast<uint8_t>(w[0] >> 8);
  out[1] = static_cast<uint8_t>(w[0]);
  out[2] = static_cast<uint8_t>(w[2] >> 8);
  out[3] = static_cast<uint8_t>(w[2]);
  unsigned flags = 0;
  int n = pack_word(w[kOptional[0]], 0, out, 5, &flags);
  n = pack_word(w[kOptional[1]], 1, out, n, &flags);
  n = pack_word(w[kOptional[2]], 2, out, n, &flags);
  n = pack_word(w[kOptional[3]], 3, out, n, &flags);
  out[4] = static_cast<uint8_t>(flags);
  return n;
}

int rec_unpack(const uint8_t* in, int avail, uint16_t w[6]) {
  if (avail < kPackedMin) return 0;
  w[0] = static_cast<uint16_t>(in[0] << 8 | in[1]);
  w[2] = static_cast<uint16_t>(in[2] << 8 | in[3]);
  uint8_t flags = in[4];
  int n = 5;
  for (int k = 0; k < 4; ++k) {
    uint16_t v = 0;
    if (flags & (1u << (2 * k))) {
      if (n >= avail) return 0;
      v = static_cast<uint16_t>(in[n++] << 8);
    }
    if (flags & (2u << (2 * k))) {
      if (n >= avail) return 0;
      v = static_cast<uint16_t>(v | in[n++]);
    }
    w[kOptional[k]] = v;
  }
  return n;
}

}  // namespace tmr
