// credsplit_fuzz.cpp - the credential block's split (and the unscrambling
// of a "CRYPT:" password) over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/connect/connect.h"
#include "frontend/launcher/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return 0;
  tmr::CredTexts cred;
  tmr::credsplit(data, static_cast<int>(size), &cred);
  return 0;
}
