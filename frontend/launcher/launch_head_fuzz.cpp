// launch_head_fuzz.cpp - the launcher's reading of a connection's start
// (first byte, credential block, its split and unscrambling) over
// arbitrary bytes on a memory channel whose request stream holds them.
#include <cstddef>
#include <cstdint>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "frontend/launcher/launcher.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_comms()) return 0;
  if (size > 4096) return 0;
  if (testkit::fuzz_channel(kChan) == 0) return 0;
  if (w_qraw(kChan, data, static_cast<int>(size)) >= 0) {
    int kind = 0, mode = 0;
    if (lnc_read_head(kChan, &kind, &mode) == 0 && mode <= 1) {
      CredTexts cred;
      if (r_credblk(kChan, &cred) > 0) cred_unscramble(&cred);
    }
  }
  raz_err();
  chnfree(kChan);
  return 0;
}
