// utf8_fuzz.cpp - fuzz target for the UTF-8 readers: any bytes, exactly
// sized, through u8ntow, u8ntob, u8tow and u8toa; a text that reads without
// error must write back to the same characters. Aborts on any mismatch.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size > 4096) return 0;
  const int len = static_cast<int>(size);
  std::vector<char> exact(data, data + size);  // no terminator, no slack
  const char* src = exact.empty() ? nullptr : exact.data();
  const int n = len + 1;

  std::vector<char16_t> w(n);
  int count = src != nullptr ? u8ntow(w.data(), src, len, n) : 0;
  if (count >= n) std::abort();

  std::vector<unsigned char> b(2 * n);
  if (src != nullptr && u8ntob(b.data(), src, n, len) != count) std::abort();

  std::vector<char> z(data, data + size);
  z.push_back('\0');
  std::vector<char16_t> wz(n);
  int countz = u8tow(wz.data(), z.data(), n);
  std::vector<char> a(n);
  int counta = u8toa(a.data(), z.data(), n);
  if (countz != counta) std::abort();

  if (countz >= 0) {
    // Re-encode and read again: the same characters come back (up to a
    // zero character, which the overlong form C0 80 reads as).
    countz = stulen(wz.data());
    std::vector<char> u8(3 * countz + 1);
    int chars = 0;
    wtou8(u8.data(), wz.data(), static_cast<int>(u8.size()), &chars);
    if (chars != countz) std::abort();
    std::vector<char16_t> again(countz + 1);
    if (u8tow(again.data(), u8.data(), countz + 1) != countz) std::abort();
    if (std::memcmp(again.data(), wz.data(), sizeof(char16_t) * countz) != 0) std::abort();
  }
  raz_err();
  return 0;
}
