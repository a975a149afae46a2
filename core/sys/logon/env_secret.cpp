// env_secret.cpp - a secret taken out of the environment (see env_secret.h).
#include "core/sys/logon/env_secret.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/sys/proc/self_process.h"

namespace tmr {

int sys_take_env(const char* name, char* out, int size) {
  if (name == nullptr || name[0] == '\0') return 0;
  char* v = std::getenv(name);
  if (v == nullptr) return 0;
  if (out != nullptr && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", v);
  std::memset(v, 0, std::strlen(v));
  sys_setenv(name, nullptr);
  return 1;
}

}  // namespace tmr
