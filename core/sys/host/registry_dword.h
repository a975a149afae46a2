// registry_dword.h - reading a number (dword) value of the registry.
#pragma once

#include <cstdint>

namespace tmr {

// Reads the value `path` names (registry.h paths) as a dword: a value of
// type dword whose data is a number (decimal, or hexadecimal after "0x")
// that fits 32 bits. Returns 0 with *out set; -1 when the key or value is
// missing, of another type or not such a number (*out unchanged). Records
// nothing.
int regdword(const char* path, uint32_t* out);

}  // namespace tmr
