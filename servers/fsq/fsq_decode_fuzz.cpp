// fsq_decode_fuzz.cpp - the file server's request decoding fed with any
// message: the first byte is the code byte (0: server requests, else a
// handle), the rest the body; the rest is also what follows the message on
// the stream (the bytes of a write). Replies go to a memory channel. The
// server's installation is a private empty folder, so requests that would
// touch files find only that folder, and commands, removals and the end of
// a process are refused (the connection is not authenticated).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "servers/fsq/fsq.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 1;

bool setup() {
  using namespace tmr;
  const std::string& dir = testkit::fuzz_folder("tmrfsqfuzz");
  if (dir.empty() || sys_setenv("TMRDIR", dir.c_str()) < 0) return false;
  inivol(nullptr);
  return testkit::fuzz_comms();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static bool up = setup();
  if (!up || size == 0 || size > 32768) return 0;
  if (testkit::fuzz_channel(kChan) == 0) return 0;
  g_fsq_reply = kChan;
  if (w_qraw(kChan, data + 1, static_cast<int>(size - 1)) >= 0)
    fsq_dispatch(data[0], data + 1, static_cast<int>(size - 1));
  raz_err();
  chnfree(kChan);
  return 0;
}
