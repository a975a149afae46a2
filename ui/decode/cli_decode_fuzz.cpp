// cli_decode_fuzz.cpp - decoding any body with the default callbacks
// on the in-process client channel never reads past the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static int chan = [] {
    sig_set(nullptr, nullptr, 0, nullptr);
    testkit::fuzz_comms();
    int32_t mode = 4;
    char t[12][256] = {};
    uint8_t date[3] = {};
    ini_cli(t[0], &mode, t[1], nullptr, t[2], t[3], t[4], date, t[5], t[6], t[7], t[8], t[9]);
    return cli_chan();
  }();
  if (size > 32767) size = 32767;
  std::vector<uint8_t> body(data, data + size);  // the bytes given, then a
  body.push_back(0);                             // terminator for size 0
  set_defcb();
  cli_decode(chan, 1, body.data(), static_cast<int>(size));
  uint8_t b;
  while (r_raw(chan, &b, 1) == 0) {
  }
  raz_err();
  return 0;
}
