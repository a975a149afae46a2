// keyword_expand_fuzz.cpp - program texts of any content through the
// keyword expanders and word readers, with output buffers of every size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "lang/parse/keyword.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size == 0) return 0;
  int cap = data[0] % 64;  // output capacities 0..63
  int wanted = data[0] / 64;  // kinds 0..3
  ++data;
  --size;

  std::string text8(reinterpret_cast<const char*>(data), size);
  text8 = text8.c_str();  // up to the first NUL, as stored texts end
  std::vector<char> out8(cap > 0 ? cap : 1);
  int n = kw_exp8(out8.data(), cap, text8.c_str());
  if (n >= cap) __builtin_trap();
  kw_find(text8.c_str());

  std::u16string text16;
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text16 += c;
  }
  std::vector<char16_t> out16(cap > 0 ? cap : 1);
  n = exp_kwu(out16.data(), cap, text16.c_str());
  if (n >= cap) __builtin_trap();
  if (cap >= 3) kw_word(text16.c_str(), out16.data(), cap, wanted);
  raz_err();
  return 0;
}
