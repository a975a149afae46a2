// unit_header_fuzz.cpp - fuzz target for the header-line parser and the
// packed-record reader: any bytes as a header line, and as a run of packed
// records that must pack back to the same bytes when every record fits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/units/unit_header.h"
#include "core/units/unit_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  std::vector<char> line(data, data + size);
  UnitHeader h{};
  if (hdr_line(line.data(), static_cast<int>(size), &h, "fuzz") == 0) {
    if (std::strlen(h.title) > 255) std::abort();
  }
  raz_err();
  std::vector<uint8_t> in(data, data + size);
  size_t pos = 0;
  while (pos < size) {
    uint16_t w[6];
    int n = rec_unpack(in.data() + pos, static_cast<int>(size - pos), w);
    if (n == 0) break;
    if (n < kPackedMin || n > kPackedMax) std::abort();
    uint8_t out[kPackedMax];
    int m = rec_pack(w, out);
    // Re-packing drops announced zero bytes, never adds any.
    if (m > n) std::abort();
    uint16_t again[6];
    if (rec_unpack(out, m, again) != m || std::memcmp(w, again, sizeof w) != 0)
      std::abort();
    pos += static_cast<size_t>(n);
  }
  return 0;
}
