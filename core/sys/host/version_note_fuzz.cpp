// version_note_fuzz.cpp - the version-note reader over arbitrary images.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/host/version_note.h"

// Aborts when out holds text although the result is not 1, or when its text fills the 16-byte
// buffer; raz_err clears the recorded error between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char out[16];
  int r = tmr::elf_version(data, size, out, sizeof out);
  if (r != 1 && out[0] != '\0') std::abort();
  if (std::strlen(out) >= sizeof out) std::abort();
  tmr::raz_err();
  return 0;
}
