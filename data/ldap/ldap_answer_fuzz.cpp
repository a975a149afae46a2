// ldap_answer_fuzz.cpp - libFuzzer target: LDAP answers as the runtime
// reads them: a status byte (with the error text fetched after a failed
// one) and the record of R bytes that follows, R from the input.
#include <cstdint>
#include <vector>

#include "core/err/err.h"
#include "core/wire/wire.h"
#include "data/ldap/ldap.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;

bool start_up() {
  g_chan = testkit::fuzz_chan0(64 * 1024);
  return g_chan >= 0;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 2) return 0;
  int reclen = data[0] * 4;
  f_cbuf(g_chan);
  testkit::fuzz_feed(g_chan, data + 1, size - 1);
  int st = ldap_status(g_chan);
  if (st == 0 || st == 5) {
    std::vector<uint8_t> rec(static_cast<size_t>(reclen) + 1, 0);
    r_raw(g_chan, rec.data(), reclen);
  }
  f_cbuf(g_chan);
  raz_err();
  return 0;
}
