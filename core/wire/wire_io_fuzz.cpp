// wire_io_fuzz.cpp - the readers of messages, values and status blocks fed
// with any bytes, on a memory channel whose request and reply streams both
// hold the input. The first input byte chooses the order of the readers;
// every read must fail cleanly at the end of the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/wire/channel.h"
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "core/wire/wire_io.h"
#include "core/text/text.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 0;

int open_channel(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_comms()) return -1;
  ZoneHandle z = testkit::fuzz_channel(kChan);
  if (z == 0) return -1;
  if (!testkit::fuzz_feed(kChan, data, size)) {
    tmg_free(z);
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size == 0 || size > 1 << 20) return 0;
  const int order = data[0];
  if (open_channel(data + 1, size - 1) < 0) return 0;
  std::vector<uint8_t> area(1024);
  TypedValue v{};   // read by r_val, with a binary buffer of its own
  TypedValue b{};   // read by r_valb
  char body[64];
  char block[32];
  // Every read takes at least one byte or fails; a stream is done at its
  // end (or when the channel broke): error 24.
  bool request_done = false, reply_done = false;
  for (int round = 0; round < 1 << 21 && !(request_done && reply_done); ++round) {
    int which = (order + round) % 4;
    if (which == 0) {
      if (request_done) continue;
      int code = 0, len = 0;
      request_done = r_msg(kChan, &code, &len, body, sizeof body) == -E_CHANNEL;
      continue;
    }
    if (reply_done) continue;
    int r;
    if (which == 1) {
      r = r_stblk(kChan, block, sizeof block);
    } else if (which == 2) {
      v.binary = area.data();
      v.integer = static_cast<int32_t>(area.size());
      r = r_val(kChan, &v);
    } else {
      r = r_valb(kChan, &b);
    }
    reply_done = r == -E_CHANNEL;
  }
  if (v.text != nullptr) tmg_free(v.text->zone);
  if (b.text != nullptr) tmg_free(b.text->zone);
  chnfree(kChan);
  return 0;
}
