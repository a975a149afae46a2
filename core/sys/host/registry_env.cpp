// registry_env.cpp - registry values as text, and their copy into the
// environment.
//
// NOTES
// - Expansion of %VAR%: a reference to a variable that is not set (or an
//   empty "%%") is kept as it is and the scan goes on after it; a "%"
//   without a closing one is copied.
// - The environment is that of the C library (getenv, setenv); regenv runs
//   at start-up, before anything else reads or changes it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/host/registry.h"
#include "core/sys/host/registry_internal.h"
#include "core/sys/base/sys_errno.h"
#include "core/sys/base/test_day.h"

namespace tmr {

namespace {

// Variables that the registry replaces even when they are already set.
constexpr const char* kOverride[] = {"PATH"};

char g_value[kRegValueMax];

// Expands `raw` into out[0..size) when it fits; returns the bytes needed
// with the terminator (written only when it is at most `size`).
size_t expand(const char* raw, char* out, size_t size) {
  size_t need = 0;
  auto emit = [&](const char* s, size_t n) {
    if (need + n < size) std::memcpy(out + need, s, n);
    need += n;
  };
  const char* p = raw;
  while (*p != '\0') {
    const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
    if (close == nullptr) {
      const char* next = p + 1;
      while (*next != '\0' && *next != '%') ++next;
      emit(p, static_cast<size_t>(next - p));
      p = next;
      continue;
    }
    std::string name(p + 1, close);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      emit(value, std::strlen(value));
    } else {
      emit(p, static_cast<size_t>(close + 1 - p));
    }
    p = close + 1;
  }
  if (need < size) out[need] = '\0';
  return need + 1;
}

bool overridden(const std::string& name) {
  for (const char* o : kOverride)
    if (name == o) return true;
  return false;
}

}  // namespace

int regstr(const char* raw, int type, size_t size, char* out) {
  size_t need;
  if (type == kRegString) {
    need = std::strlen(raw) + 1;
    if (need <= size) std::memcpy(out, raw, need);
  } else if (type == kRegExpand) {
    need = expand(raw, out, size);
  } else {
    set_syserr(EINVAL);
    return -1;
  }
  return need <= size ? 0 : static_cast<int>(need);
}

const char* regval(const char* path) {
  RegKey key;
  const char* name = regkey(path, &key);
  std::string bytes;
  if (name == nullptr || reg_load(key, &bytes) <= 0) return nullptr;
  size_t pos = 0;
  RegValue v;
  while (reg_next(bytes.data(), bytes.size(), &pos, &v) == 1) {
    if (!reg_name_is(v, name)) continue;
    if (v.data_len >= kRegValueMax) return nullptr;
    char raw[kRegValueMax];
    std::memcpy(raw, v.data, v.data_len);
    raw[v.data_len] = '\0';
    if (v.type != kRegString && v.type != kRegExpand) return nullptr;
    return regstr(raw, v.type, sizeof g_value, g_value) == 0 ? g_value : nullptr;
  }
  return nullptr;
}

int regenv(const char* subpath) {
  std::string path = "HKEY_LOCAL_MACHINE/Software/";
  path += (subpath != nullptr && subpath[0] != '\0') ? subpath : "Tamrol/Tamrol";
  path += "/";
  RegKey key;
  if (regkey(path.c_str(), &key) == nullptr) return 0;
  std::string bytes;
  if (reg_load(key, &bytes) < 0) return -1;

  size_t pos = 0;
  RegValue v;
  int r;
  while ((r = reg_next(bytes.data(), bytes.size(), &pos, &v)) == 1) {
    std::string name(v.name, v.name_len);
    if (std::getenv(name.c_str()) != nullptr && !overridden(name)) continue;
    std::string raw(v.data, v.data_len);
    std::vector<char> text(raw.size() + 1);
    int need;
    while ((need = regstr(raw.c_str(), v.type, text.size(), text.data())) > 0)
      text.resize(static_cast<size_t>(need));
    if (need < 0) return -1;
    sys_settle_test_clock();  // a fixed day keeps the time zone it was fixed in
    if (::setenv(name.c_str(), text.data(), 1) != 0) return -1;
  }
  return r < 0 ? -1 : 0;
}

}  // namespace tmr
