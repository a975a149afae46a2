// scrambler_fuzz.cpp - unscrambling of arbitrary texts.
//
// A text that unscrambles must scramble back to itself (each group is the
// only one for its character and position); any clear text that fits must
// come back from a round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/scrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  char out[kPwSize], again[kPwSize];
  int r = pwdecode(text.c_str(), "q7 pense au matin", out);
  if (r == 0) {
    if (pwcode(out, "q7 pense au matin", again) != 0 || text != again) std::abort();
  } else if (r == -1) {
    if (text != out) std::abort();
  }
  if (pwcode(text.c_str(), "cle", out) == 0) {
    if (pwdecode(out, "cle", again) != 0 || text != again) std::abort();
  }
  return 0;
}
