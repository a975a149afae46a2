// Fuzz target for the readers of outside bytes among typed values: `up_val`
// (fixed and counted forms) and `ld_val` (any type and size code, with the
// bytes present as its limit). The input is copied to a buffer of exactly
// its size, so that any read past it is caught. A value that loads is
// encoded again, which must fit the room its own encoder asks for.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/values/values.h"
#include "core/wire/wire_value.h"
#include "core/mem/mem.h"

namespace {

// The storage types, so that most inputs name a real one (the library is
// not built for coverage feedback).
const int kTypes[] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 370, 378, 380, 381};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

}  // namespace

// Input: a mode byte (bit 0 the UTF-8 flag, bit 1 maps the type byte onto a
// real type, bit 7 ld_val instead of up_val), then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> in(data + 1, data + size);
  if ((mode & 2) && !in.empty()) in[0] = static_cast<uint8_t>(kTypes[in[0] % kTypeCount] - 256);
  TypedValue v{};
  int r;
  if (mode < 0x80) {
    r = up_val(&v, in.data(), in.size(), mode & 1);
  } else {
    if (in.size() < 2) return 0;
    int type = in[0] + 256;
    int k = in[1];
    std::vector<uint8_t> field(in.begin() + 2, in.end());
    r = ld_val(&v, field.data(), type, k, mode & 1, field.size());
    if (r == 0 && v.type == VT_BINARY) v.type = VT_EMPTY;  // points into `field`
  }
  if (r >= 0 && v.type != VT_EMPTY && v.type != VT_BINARY) {
    std::vector<uint8_t> out(1 << 18);
    int n = pk_val(out.data(), static_cast<int>(out.size()), &v, mode & 1);
    if (n == 0 && v.type != VT_LONGTEXT) std::abort();
    if (n > 0) {
      TypedValue back{};
      if (up_val(&back, out.data(), static_cast<size_t>(n), mode & 1) != n - 2) std::abort();
      if (back.text != nullptr) tmg_free(back.text->zone);
    }
  }
  if (v.text != nullptr) tmg_free(v.text->zone);
  return 0;
}
