// registry_values.cpp - the lines of a key's values file.
//
// NOTES
// - The bytes come from a file that anybody with write access to the
//   registry can change: every index is checked against the length, and a
//   line that holds a zero byte is refused (its texts are later used as C
//   strings).
#include <cstring>
#include <strings.h>

#include "core/sys/host/registry.h"
#include "core/sys/host/registry_internal.h"

namespace tmr {

namespace {

struct TypeWord {
  const char* word;
  int type;
};

constexpr TypeWord kTypeWords[] = {
    {"none", kRegNone},   {"binary", kRegBinary}, {"dword", kRegDword},
    {"multi", kRegMulti}, {"qword", kRegQword},
};

// The type named by word[0..len), or -1.
int type_of(const char* word, size_t len) {
  for (const auto& t : kTypeWords)
    if (std::strlen(t.word) == len && std::memcmp(t.word, word, len) == 0) return t.type;
  return -1;
}

}  // namespace

int reg_next(const char* buf, size_t len, size_t* pos, RegValue* out) {
  while (*pos < len) {
    size_t start = *pos;
    const void* nl = std::memchr(buf + start, '\n', len - start);
    size_t end = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - buf) : len;
    size_t next = nl != nullptr ? end + 1 : len;
    if (end > start && buf[end - 1] == '\r') --end;
    if (end == start || buf[start] == '#') {
      *pos = next;
      continue;
    }
    const char* line = buf + start;
    size_t line_len = end - start;
    if (std::memchr(line, '\0', line_len) != nullptr) return -1;
    const void* eq = std::memchr(line, '=', line_len);
    if (eq == nullptr) return -1;
    size_t name_len = static_cast<size_t>(static_cast<const char*>(eq) - line);
    int type = kRegString;
    const void* colon = std::memchr(line, ':', name_len);
    if (colon != nullptr) {
      size_t c = static_cast<size_t>(static_cast<const char*>(colon) - line);
      type = type_of(line + c + 1, name_len - c - 1);
      if (type < 0) return -1;
      name_len = c;
    } else if (name_len > 0 && line[name_len - 1] == '%') {
      type = kRegExpand;
      --name_len;
    }
    if (name_len == 0) return -1;
    size_t data_at = static_cast<size_t>(static_cast<const char*>(eq) - line) + 1;
    *out = {line, name_len, type, line + data_at, line_len - data_at};
    *pos = next;
    return 1;
  }
  return 0;
}

bool reg_name_is(const RegValue& v, const char* name) {
  return std::strlen(name) == v.name_len && ::strncasecmp(v.name, name, v.name_len) == 0;
}

}  // namespace tmr
