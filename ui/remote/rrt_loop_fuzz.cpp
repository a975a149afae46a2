// rrt_loop_fuzz.cpp - the remote loop over any bytes a remote runtime
// could send: every message is decoded and answered with the remote
// callbacks, every block after a message read by its length, and the loop
// ends (at the end node, or with the lost connection at the end of the
// bytes) without reading past them.
#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/seq/seq.h"
#include "ui/decode/decode.h"
#include "ui/remote/remote.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static bool ready = [] {
    sig_set(nullptr, nullptr, 0, nullptr);
    return testkit::fuzz_memory() && testkit::fuzz_comms() && ini_chan() == 0;
  }();
  if (!ready || size > 65536) return 0;
  constexpr int kConn = 30;
  if (testkit::fuzz_channel(kConn) == 0) return 0;
  // The bytes are on the request stream this session reads.
  if (!testkit::fuzz_feed(kConn, data, size)) {
    chnfree(kConn);
    raz_err();
    return 0;
  }
  if (opn_rrt("FZ", kConn) > 0) {
    rrt_cbtab();
    rrt_cbbox(size % 2);
    rrt_errs_new();
    // The first byte chooses the end node among those the session uses.
    static const int kEnds[] = {115, 176, 21};
    rrt_loop("FZ", kEnds[(size > 0 ? data[0] : 0) % 3]);
    rrt_down("FZ");
    rrt_errs_free();
  }
  if (chnptr(kConn) != nullptr) chnfree(kConn);
  raz_err();
  return 0;
}
