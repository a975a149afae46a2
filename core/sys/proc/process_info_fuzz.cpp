// process_info_fuzz.cpp - /proc texts of arbitrary bytes (cut at the first
// NUL): the stat line's rest must be a tail of the line, its fields are
// read without passing its end, and the status text's id is -1 or a
// plain number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/sys/proc/process_info.h"

using namespace tmr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));
  std::string rest;
  if (tmr::proc_stat_rest(text.c_str(), &rest)) {
    if (rest.empty() || rest.size() > text.size() ||
        text.compare(text.size() - rest.size(), rest.size(), rest) != 0)
      std::abort();
    for (int field = 3; field <= 20; ++field) {
      unsigned long long v = 0;
      tmr::proc_stat_field(rest.c_str(), field, &v);
    }
  }
  long euid = tmr::proc_status_euid(text.c_str());
  if (euid < -1) std::abort();
  return 0;
}
