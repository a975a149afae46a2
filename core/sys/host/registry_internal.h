// registry_internal.h - what the registry's files share (system layer only).
#pragma once

#include <string>

#include "core/sys/host/registry.h"

namespace tmr {

// The registry's root folder when TMRREG is not set.
constexpr const char* kRegDefaultRoot = "/etc/tamrol/registry";

// Reads the values file of `key` into *bytes. Returns 1 when read, 0 when
// the key has no values file (*bytes empty), -1 when it cannot be read or
// is larger than kRegFileMax bytes.
int reg_load(const RegKey& key, std::string* bytes);

// True when the value name of `v` equals `name`, without regard to ASCII
// case.
bool reg_name_is(const RegValue& v, const char* name);

}  // namespace tmr
