// exports.cpp - the three entries of the counters library tmrmnt130.
//
// NOTES
// - One lock serialises the entries: the reader may call them from several
//   threads, and the library's state (open count, block, snapshot) is one.
#include <cstdint>
#include <mutex>

#include "frontend/perfdata/perfdata.h"
#include "frontend/tmrmnt130/tmrmnt130.h"

namespace {

std::mutex g_lock;

// The value name in 8-bit form: units above 0x7F become "?" (no name or
// number of the library uses them). Cut at 255 characters.
void narrow(const char16_t* in, char out[256]) {
  int n = 0;
  for (; in[n] != 0 && n < 255; ++n) out[n] = in[n] < 0x80 ? static_cast<char>(in[n]) : '?';
  out[n] = 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t openTmrPerfData(const char16_t* devices) {
  (void)devices;
  std::lock_guard<std::mutex> guard(g_lock);
  return tmr::pd_open();
}

__attribute__((visibility("default"))) uint32_t collectTmrPerfData(const char16_t* value, void** data,
                                                                   uint32_t* bytes, uint32_t* objects) {
  std::lock_guard<std::mutex> guard(g_lock);
  char name[256];
  if (value != nullptr) narrow(value, name);
  auto* p = static_cast<uint8_t*>(*data);
  uint32_t r = tmr::pd_collect(value != nullptr ? name : nullptr, &p, bytes, objects);
  *data = p;
  return r;
}

__attribute__((visibility("default"))) uint32_t closeTmrPerfData() {
  std::lock_guard<std::mutex> guard(g_lock);
  tmr::pd_close();
  return 0;
}
}
