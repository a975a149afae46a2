// registry_dword.cpp - dword values of the registry.
#include "core/sys/host/registry_dword.h"

#include <cstdlib>
#include <string>

#include "core/sys/host/registry.h"
#include "core/sys/host/registry_internal.h"

namespace tmr {

int regdword(const char* path, uint32_t* out) {
  RegKey key;
  const char* name = regkey(path, &key);
  if (name == nullptr) return -1;
  std::string bytes;
  if (reg_load(key, &bytes) != 1) return -1;
  size_t pos = 0;
  RegValue v;
  while (reg_next(bytes.data(), bytes.size(), &pos, &v) == 1) {
    if (!reg_name_is(v, name)) continue;
    // The first value whose name matches decides: a wrong type or data longer than 16 bytes fails
    // without looking further.
    if (v.type != kRegDword || v.data_len == 0 || v.data_len > 16) return -1;
    std::string text(v.data, v.data_len);
    char* end = nullptr;
    // Base 0 reads decimal, hexadecimal after 0x, and octal after a leading 0: "0x10" gives 16,
    // "010" gives 8.
    unsigned long long n = std::strtoull(text.c_str(), &end, 0);
    // *end must be the terminator, so trailing text fails; a leading minus, which strtoull would
    // accept, is refused.
    if (end == nullptr || *end != 0 || text[0] == '-' || n > 0xFFFFFFFFull) return -1;
    *out = static_cast<uint32_t>(n);
    return 0;
  }
  return -1;
}

}  // namespace tmr
