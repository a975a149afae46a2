// volume_alias.cpp - the two directory aliases "ECR" and "MEN".
//
// A directory part equal to a key (exactly, case-sensitive) is replaced by
// the key's value, or kept as the key when the value is empty. The values
// are the elements of the system variable `tmrrob`.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/volume.h"

namespace tmr {

namespace {

const char* const kKeys[2] = {"ECR", "MEN"};
char g_alias[2][kAliasMax + 1];

bool bad_index(int index) { return index < 0 || index > 1; }

}  // namespace

char* dir_get(int index, char* out) {
  out[0] = '\0';
  if (bad_index(index)) return out;
  std::strcpy(out, g_alias[index][0] ? g_alias[index] : kKeys[index]);
  return out;
}

int dir_set(int index, const char* text) {
  if (bad_index(index)) return 0;
  if (text == nullptr) text = "";
  if (std::strlen(text) > kAliasMax) return seterr(E_BOUNDS, "dir_set");
  std::strcpy(g_alias[index], text);
  return 0;
}

char* dir_map(const char* directory, char* out) {
  const char* mapped = directory;
  for (int i = 0; i < 2; ++i) {
    if (std::strcmp(directory, kKeys[i]) == 0 && g_alias[i][0] != '\0') mapped = g_alias[i];
  }
  size_t len = std::strlen(mapped);
  std::memcpy(out, mapped, len + 1);
  return out + len;
}

}  // namespace tmr
