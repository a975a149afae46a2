// date_text_fuzz.cpp - feeds arbitrary texts to the compact-date reader and
// checks that every date it accepts writes back and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/values/date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  tmr::DateNum n = -1;
  if (tmr::ymd_parse(text.c_str(), &n) != 0) return 0;
  if (n < 0 || n > tmr::kDateMax) std::abort();
  char16_t w[tmr::kDateCompactLen + 1];
  int len = tmr::date_ymd8(n, w, sizeof w / sizeof w[0]);
  if (len < 0) std::abort();
  char back[tmr::kDateCompactLen + 1];
  for (int i = 0; i <= len; ++i) back[i] = static_cast<char>(w[i]);
  tmr::DateNum again = -1;
  if (tmr::ymd_parse(back, &again) != 0 || again != n) std::abort();
  return 0;
}
