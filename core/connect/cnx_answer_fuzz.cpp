// cnx_answer_fuzz.cpp - the reader of a launcher's answer (r_cnx) and of a
// credential block, fed with any bytes on a memory channel whose reply and
// request streams hold the input: every read must stay within its buffers
// and fail cleanly at the end of the bytes.
#include <cstddef>
#include <cstdint>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_comms()) return 0;
  if (size > 1 << 16) return 0;
  if (testkit::fuzz_channel(kChan) == 0) return 0;
  if (testkit::fuzz_feed(kChan, data, size)) {
    for (int i = 0; i < 4; ++i)
      if (r_cnx(kChan, 5, kKindStmfsq) < 0) break;
    CredTexts t;
    while (r_credblk(kChan, &t) >= 0) {
    }
    if (size > 0) {
      CredTexts t2;
      cred_split(data + 1, static_cast<int>(size - 1) < data[0] ? static_cast<int>(size - 1) : data[0], &t2);
    }
  }
  raz_err();
  chnfree(kChan);
  return 0;
}
