// display_format_fuzz.cpp - laying any value out by any format (formats
// come from programs and from the message file) never writes past the
// output text nor reads past the format.
//
// Input: a type byte (0 text, 1 double, 2 integer, 3 date, 4 empty), the
// format up to a zero byte, then the value's bytes (a text's UTF-16 units
// or the number's bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "ui/formats/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static int ready = Ini_malloc(64 * 1024, kZoneBackSystem);
  (void)ready;
  if (size < 1) return 0;
  int kind = data[0] % 5;
  const char* p = reinterpret_cast<const char*>(data + 1);
  size_t n = size - 1;
  size_t cut = 0;
  while (cut < n && p[cut] != 0) ++cut;
  std::string format(p, cut);
  const uint8_t* rest = data + 1 + (cut < n ? cut + 1 : cut);
  size_t left = size - static_cast<size_t>(rest - data);
  // Message-file menus and formats need no file here: "LA" would reach
  // the tables, which this target does not set up.
  if (format.find("LA") != std::string::npos) return 0;
  TypedValue v{};
  switch (kind) {
    case 0: {
      std::u16string t;
      for (size_t i = 0; i + 1 < left && t.size() < 300; i += 2)
        t += static_cast<char16_t>(rest[i] | rest[i + 1] << 8);
      if (val_settext(&v, t.c_str(), static_cast<int>(t.size())) < 0) {
        raz_err();
        return 0;
      }
      break;
    }
    case 1: {
      double x = 0;
      std::memcpy(&x, rest, left < sizeof x ? left : sizeof x);
      v.type = VT_DOUBLE;
      v.real = x;
      break;
    }
    case 2: {
      int32_t x = 0;
      std::memcpy(&x, rest, left < sizeof x ? left : sizeof x);
      v.type = VT_INT;
      v.integer = x;
      break;
    }
    case 3: {
      int32_t x = 0;
      std::memcpy(&x, rest, left < sizeof x ? left : sizeof x);
      v.type = VT_DATE;
      v.date = x;
      break;
    }
    default: break;
  }
  char16_t out[2 * kDspMax + 1];
  dsp_apply(out, &v, format.c_str(), nullptr);
  dsp_width(format.c_str(), v.type);
  tmp_free(&v);
  raz_err();
  return 0;
}
