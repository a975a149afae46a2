// decimal_forms_fuzz.cpp - fuzz target for the decoders of the decimal byte
// forms read from records and compiled units: DecKey, packed and raw.
//
// The first byte chooses the form (and, for packed decimals, the places);
// the rest are the outside bytes. A decoder either fails cleanly or gives a
// normal-form Decimal that its encoder writes back to the same value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/values/decimal.h"
#include "tests/support/decimal_form.h"

namespace {

using tmr::testkit::dec_normal;

bool same(const tmr::Decimal& a, const tmr::Decimal& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size < 2 || size > 4096) return 0;
  int mode = data[0] % 3;
  int places = data[0] >> 4;
  // A copy of exactly the outside bytes, so that any read past them is seen.
  std::vector<uint8_t> bytes(data + 1, data + size);
  int n = static_cast<int>(bytes.size());
  Decimal d, back;
  if (mode == 0) {
    if (dcbdky(bytes.data(), n, &d) < 0) return 0;
    if (!dec_normal(d)) std::abort();
    std::vector<uint8_t> key(n);
    if (dcbeky(&d, key.data(), n) != 0) std::abort();
    if (dcbdky(key.data(), n, &back) != 0 || !same(back, d)) std::abort();
  } else if (mode == 1) {
    if (pckdcb(bytes.data(), n, &d, places) < 0) return 0;
    if (!dec_normal(d)) std::abort();
    // Up to 31 digits no rounding happens: the field holds the value.
    if (n <= 16) {
      std::vector<uint8_t> packed(n);
      if (dcbpck(&d, packed.data(), n, places) != 0) std::abort();
      if (pckdcb(packed.data(), n, &back, places) != 0 || !same(back, d)) std::abort();
    }
  } else {
    if (n < kDecRawSize) return 0;
    if (rawdcb(bytes.data(), &d) < 0) return 0;
    if (!dec_normal(d)) std::abort();
    uint8_t raw[kDecRawSize];
    dcbraw(&d, raw);
    if (rawdcb(raw, &back) != 0 || !same(back, d)) std::abort();
  }
  return 0;
}
