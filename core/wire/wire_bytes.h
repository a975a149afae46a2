// wire_bytes.h - big-endian numbers in byte arrays, for the wire
// primitives.
#pragma once

#include <cstdint>

namespace tmr {

// Writes v's low 16 bits high byte first; higher bits are dropped, so 0x12345 gives 23 45.
inline void wire_put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xff);
  p[1] = static_cast<uint8_t>(v & 0xff);
}

// Converting to unsigned first gives negatives their two's-complement bytes: -5 becomes ff ff ff
// fb.
inline void wire_put32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 24);
  p[1] = static_cast<uint8_t>(u >> 16);
  p[2] = static_cast<uint8_t>(u >> 8);
  p[3] = static_cast<uint8_t>(u);
}

// Signed 16-bit.
inline int wire_get16s(const uint8_t* p) {
  // The int16_t cast sign-extends, so bytes ff fe read back as -2.
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// Unsigned 16-bit.
inline int wire_get16u(const uint8_t* p) { return (p[0] << 8) | p[1]; }

inline int32_t wire_get32(const uint8_t* p) {
  // Each byte is widened to uint32_t before shifting, so a first byte of 128 or more never shifts
  // into an int's sign bit.
  uint32_t u = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  return static_cast<int32_t>(u);
}

}  // namespace tmr
