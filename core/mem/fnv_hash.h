// fnv_hash.h - the 32-bit FNV-1a hash of a run of bytes, for the
// in-memory lookup tables that find entries by name or value.
//
// NOTES
// - Never written to a file or the wire: a table that keeps hashes keeps
//   them only while the process runs.
// - `seed` lets a table mix something else into the start (the offset
//   basis by default).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

// The FNV-1a hash of the n bytes at p, starting from `seed`.
inline uint32_t fnv1a(const void* p, size_t n, uint32_t seed = kFnvBasis) {
  const auto* b = static_cast<const uint8_t*>(p);
  uint32_t h = seed;
  for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * kFnvPrime;
  return h;
}

}  // namespace tmr
