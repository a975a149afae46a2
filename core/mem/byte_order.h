// byte_order.h - big-endian numbers in byte arrays: the one get/put of
// 16-, 24- and 32-bit values of the tree.
//
//   16-bit  byte 0 = bits 15-8, byte 1 = bits 7-0
//   24-bit  bytes 0-2, most significant first
//   32-bit  bytes 0-3, most significant first
//
// NOTES
// - The wire, the compiled-unit files and archives, the sessions file and
//   the stored forms of typed values all use these; the header depends on
//   nothing, so every room includes it.
#pragma once

#include <cstdint>

namespace tmr {

inline void wire_put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xff);
  p[1] = static_cast<uint8_t>(v & 0xff);
}

inline void wire_put32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 24);
  p[1] = static_cast<uint8_t>(u >> 16);
  p[2] = static_cast<uint8_t>(u >> 8);
  p[3] = static_cast<uint8_t>(u);
}

inline void wire_put24(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 16);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u);
}

// Signed 16-bit.
inline int wire_get16s(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// Unsigned 16-bit.
inline int wire_get16u(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Unsigned 24-bit.
inline int32_t wire_get24u(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
}

// Unsigned 32-bit.
inline uint32_t wire_get32u(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Signed 32-bit.
inline int32_t wire_get32(const uint8_t* p) {
  uint32_t u = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  return static_cast<int32_t>(u);
}

}  // namespace tmr
