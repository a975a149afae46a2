// cli_wait_fuzz.cpp - the answer reader of the event wait over any bytes
// on the reply stream, at the level the first byte chooses: it never reads
// or writes past its buffers and always ends.
#include <cstddef>
#include <cstdint>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "ui/decode/answer_channel_testkit.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static bool ready = [] {
    sig_set(nullptr, nullptr, 0, nullptr);
    testkit::fuzz_comms();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  // A fresh channel each time: an unreadable value breaks the channel.
  int chan = answer_channel(66);
  if (chan < 0) return 0;
  if (size > 65536) size = 65536;
  chnsver(chan, data[0] % 67);
  w_raw(chan, data + 1, static_cast<int>(size - 1));
  for (int i = 0; i < 64; ++i) {
    EvalTemp value;
    uint8_t desig[18], buf[40];
    int code = 0;
    if (cli_rdans(chan, &value.v, desig, buf, (data[0] & 1) != 0 ? 1 : sizeof buf, &code) < 0) break;
  }
  chnfree(chan);
  raz_err();
  return 0;
}
