// perf_data_print.cpp - reading a collection's answer back, checked.
#include "frontend/perfdata/perf_data_print.h"

#include <cstdio>

#include "core/mem/mem.h"
#include "frontend/perf/perf.h"
#include "frontend/perfdata/perf_data_format.h"

namespace tmr {

namespace {

// Sets the answer error and returns what `seterr` returns.
int bad() { return seterr(E_BADANSWER, "pd_print"); }

void append(std::string* out, const char* fmt, long long a, long long b, long long c, long long d) {
  char line[160];
  std::snprintf(line, sizeof line, fmt, a, b, c, d);
  *out += line;
}

}  // namespace

// `at` and `p` are 64-bit, so offset plus length cannot wrap while lengths are checked against
// `len` and `total`.
int pd_print(const uint8_t* buf, uint32_t len, uint32_t objects, std::string* out) {
  uint64_t at = 0;
  for (uint32_t o = 0; o < objects; ++o) {
    if (at + kPdObjectHeader > len) return bad();
    const uint8_t* obj = buf + at;
    uint32_t total = le_get32(obj + kPoTotal);
    uint32_t def_len = le_get32(obj + kPoDefLength);
    uint32_t counters = le_get32(obj + kPoCounters);
    uint32_t instances = le_get32(obj + kPoInstances);
    // The object must fit in what is left of the buffer, its definitions within def_len, and
    // def_len within total. Counter counts above 64 are refused.
    if (total > len - at || def_len < kPdObjectHeader || def_len > total || counters > 64 ||
        kPdObjectHeader + uint64_t{counters} * kPdCounterDef > def_len)
      return bad();
    append(out, "object %lld counters %lld instances %lld length %lld\n", le_get32(obj + kPoNameIndex),
           counters, instances, total);
    uint64_t p = def_len;
    for (uint32_t i = 0; i < instances; ++i) {
      if (p + kPdInstanceDef > total) return bad();
      const uint8_t* inst = obj + p;
      uint32_t ilen = le_get32(inst + kPiLength);
      uint32_t noff = le_get32(inst + kPiNameOffset);
      uint32_t nlen = le_get32(inst + kPiNameLength);
      if (ilen < kPdInstanceDef || ilen > total - p || noff > ilen || nlen > ilen - noff) return bad();
      std::string name;
      // The name is read as UTF-16LE up to a zero or nlen bytes; any unit from 0x80 up prints as
      // '?'.
      for (uint32_t k = 0; k + 1 < nlen; k += 2) {
        uint16_t u = static_cast<uint16_t>(inst[noff + k] | (inst[noff + k + 1] << 8));
        if (u == 0) break;
        name += u < 0x80 ? static_cast<char>(u) : '?';
      }
      p += ilen;
      if (p + 4 > total) return bad();
      uint32_t blen = le_get32(obj + p);
      // The counter block must hold at least `counters` values after its length word.
      if (blen < 4 || blen > total - p || (blen - 4) / 4 < counters) return bad();
      *out += "  instance " + name;
      append(out, " id %lld:", static_cast<int32_t>(le_get32(inst + kPiUniqueId)), 0, 0, 0);
      for (uint32_t k = 0; k < counters; ++k) append(out, " %lld", le_get32(obj + p + 4 + 4 * k), 0, 0, 0);
      *out += "\n";
      p += blen;
    }
    // Objects are read back to back, each at the previous one's total length.
    at += total;
  }
  return 0;
}

}  // namespace tmr
