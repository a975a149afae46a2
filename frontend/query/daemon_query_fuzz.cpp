// daemon_query_fuzz.cpp - both readers of the daemon query over arbitrary
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "frontend/query/query.h"

namespace {

struct Mem {
  const uint8_t* p;
  size_t n;
};

int rd(void* ctx, void* out, int n) {
  auto* m = static_cast<Mem*>(ctx);
  // A request past the remaining bytes fails as a channel error, so a short input ends either
  // reader with the read error instead of reading past the data.
  if (n < 0 || static_cast<size_t>(n) > m->n) return tmr::seterr(tmr::E_CHANNEL, "rd");
  std::memcpy(out, m->p, static_cast<size_t>(n));
  m->p += n;
  m->n -= static_cast<size_t>(n);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mem a = {data, size};
  char name[256];
  tmr::wht_read_name(rd, &a, name);
  // A fresh cursor over the same bytes gives the value reader the whole input too.
  Mem b = {data, size};
  std::string value;
  int set = 0;
  tmr::wht_read_value(rd, &b, &value, &set);
  return 0;
}
