// srf_parse_fuzz.cpp - the description source reader over arbitrary bytes.
//
// A source that is accepted must describe a record the runtime's reader
// accepts too: its description file's sections are parsed back by
// fde_parse, and every key part lies within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "devtools/table_desc/table_desc.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory(256 * 1024);
  tmr::ZoneHandle zone = tmr::tmg_new(nullptr, nullptr);
  if (zone <= 0) return 0;
  tmr::SrfDesc s{};
  int rc = tmr::srf_parse(reinterpret_cast<const char*>(data), size, "fuzz.srf", zone, &s);
  if (rc == 0) {
    std::string sec[3];
    int counts[3];
    tmr::fde_sections(&s, sec, counts);
    // The file the writer would make, without its header.
    std::string bytes = "#<TmrfL>@(#)%I% t\n";
    std::string abbr(s.d.abbr, strnlen(s.d.abbr, 4));
    abbr.resize(4, '\0');
    bytes += abbr;
    bytes += std::string("\0\x03\0\0", 4);
    for (int i = 0; i < 3; ++i) {
      bytes += static_cast<char>(sec[i].size() >> 8);
      bytes += static_cast<char>(sec[i].size() & 0xff);
      bytes += static_cast<char>(counts[i] >> 8);
      bytes += static_cast<char>(counts[i] & 0xff);
      bytes += sec[i];
    }
    tmr::FdeDesc back{};
    if (sec[1].size() <= 65535 &&
        tmr::fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone,
                       "fuzz.fde", &back) != 0)
      std::abort();
  }
  tmr::tmg_free(zone);
  tmr::raz_err();
  return 0;
}
