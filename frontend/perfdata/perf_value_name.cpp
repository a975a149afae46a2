// perf_value_name.cpp - what a collection's value name asks for.
#include <cstdint>

#include "frontend/perfdata/perf_data.h"

namespace tmr {

namespace {

// True when a and b agree up to the end of either.
bool agrees(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

}  // namespace

int valuekind(const char* name) {
  if (name == nullptr) return kVkGlobal;
  if (agrees(name, "Global")) return kVkGlobal;
  if (agrees(name, "Foreign")) return kVkForeign;
  if (agrees(name, "Costly")) return kVkCostly;
  return kVkList;
}

int inlist(uint32_t index, const char* text) {
  const char* p = text;
  while (*p != 0) {
    while (*p == ' ') ++p;
    if (*p == 0) break;
    uint64_t n = 0;
    bool digits = true;
    for (; *p != 0 && *p != ' '; ++p) {
      if (*p < '0' || *p > '9') {
        digits = false;
      } else if (n <= 0xFFFFFFFFull) {
        n = n * 10 + static_cast<uint64_t>(*p - '0');
      }
    }
    if (digits && n == index) return 1;
  }
  return 0;
}

}  // namespace tmr
