// fde_parse_fuzz.cpp - libFuzzer target over the description-file reader.
#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "data/table_open/fde_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::ZoneHandle zone = tmr::tmg_new(nullptr, nullptr);
  if (zone <= 0) return 0;
  tmr::FdeDesc d;
  if (tmr::fde_parse(data, size, zone, "FIL/fuzz.fde", &d) == 0) {
    // Every part of an accepted description lies inside its record.
    for (int i = 0; i < d.nfields; i++)
      if (d.fields[i].offset + d.fields[i].elem * d.fields[i].dim > d.reclen) __builtin_trap();
  }
  tmr::tmg_free(zone);
  tmr::raz_err();
  return 0;
}
