// decimal_forms_fuzz.cpp - fuzz target for the decoders of the decimal byte
// forms read from records and compiled units: DecKey, packed and raw.
//
// The first byte chooses the form (and, for packed decimals, the places;
// for the raw form, the working form's bounds); the rest are the outside
// bytes. A decoder either fails cleanly or gives a normal-form Decimal that
// its encoder writes back to the same value. The raw form's bytes go to
// the working form both ways too - straight (rawwork) and through the
// Decimal (rawdcb, dcbwork) - which must agree, and the working form back
// to bytes both ways (workraw; workdcb, dcbraw), which must be the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/values/decimal.h"
#include "core/values/decimal_work.h"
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
    // The working form's bounds: a Decimal's exponents, or the range
    // check's of computed values.
    const int lo = places < 8 ? kDecExpMin : -40, hi = places < 8 ? kDecExpMax : 40;
    DecWork w{}, via{};
    const int straight = rawwork(bytes.data(), &w, lo, hi);
    const int rc = rawdcb(bytes.data(), &d);
    if (rc < 0) {
      if (straight != rc) std::abort();
      return 0;
    }
    if (!dec_normal(d)) std::abort();
    uint8_t raw[kDecRawSize];
    dcbraw(&d, raw);
    if (rawdcb(raw, &back) != 0 || !same(back, d)) std::abort();
    if (straight != (dcbwork(&d, &via, lo, hi) ? 1 : 0)) std::abort();
    if (straight == 1) {
      if (w.mag != via.mag || w.scale != via.scale || w.sign != via.sign) std::abort();
      uint8_t direct[kDecRawSize];
      workraw(&w, direct);
      workdcb(&w, &back);
      dcbraw(&back, raw);
      if (std::memcmp(direct, raw, kDecRawSize) != 0) std::abort();
    }
  }
  return 0;
}
