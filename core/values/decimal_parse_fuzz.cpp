// decimal_parse_fuzz.cpp - fuzz target for the decimal text parser.
//
// Any text either fails with error 13 or gives a normal-form Decimal whose
// text reads back to the same Decimal and whose texts keep to their widths.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/values/decimal.h"
#include "tests/support/decimal_form.h"

namespace {

using tmr::testkit::dec_normal;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  std::string text(reinterpret_cast<const char*>(data), size);
  Decimal d;
  int rc = dcbasc(&d, text.c_str());
  if (rc < 0) {
    if (rc != -13) std::abort();
    return 0;
  }
  if (!dec_normal(d)) std::abort();
  char buf[kDecMaxOutDigits + 1];
  if (dcbstr(&d, buf, 40) != 0) std::abort();
  Decimal back;
  if (dcbasc(&back, buf) != 0 || std::memcmp(&back, &d, sizeof d) != 0) std::abort();
  for (int width = 0; width <= 42; width++) {
    rc = dcbstr(&d, buf, width);
    if (rc == 0 ? static_cast<int>(std::strlen(buf)) > width : (rc != -13 || width >= 8))
      std::abort();
  }
  return 0;
}
