// krb_status_fuzz.cpp - the reader of the Kerberos exchange's frames as a
// client meets them (a status word, then a token block after 0x400 or
// 0x800, a short text after 0x1000), fed with any bytes on a memory
// channel: lengths from the peer are checked (a token above 64 KiB is
// refused before anything is allocated) and nothing is read past a buffer.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/auth/auth.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_comms()) return 0;
  if (size > 1 << 18) return 0;
  if (testkit::fuzz_channel(kChan) == 0) return 0;
  ZoneHandle tokens = tmg_new(nullptr, nullptr);
  if (tokens != 0 && testkit::fuzz_feed(kChan, data, size)) {
    for (TokSide side : {kTokClient, kTokServer}) {
      for (int round = 0; round < 64; ++round) {
        int32_t status = 0;
        if (tok_recv_status(kChan, side, &status) < 0) break;
        int kind = tok_kind(status);
        int r = 0;
        if (kind == kTokContinue || kind == kTokLast) {
          void* tok = nullptr;
          int32_t len = 0;
          r = tok_recv_token(kChan, side, tokens, &tok, &len);
          if (r >= 0 && len > 0 && static_cast<const uint8_t*>(tok)[len - 1] == 0xEE) r = 0;
        } else if (kind == kTokError) {
          char text[1024];
          r = tok_recv_text(kChan, side, text);
        } else {
          break;  // any other status: nothing more is read
        }
        if (r < 0) break;
      }
    }
  }
  if (tokens != 0) tmg_free(tokens);
  raz_err();
  chnfree(kChan);
  return 0;
}
