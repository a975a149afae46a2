// fsr_sql_fuzz.cpp - libFuzzer target: any bytes as a server's answer to
// the describe-SQL request (status, error text, count and words), read by
// dsc_sql over a memory channel whose reply stream holds the input.
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;

// The memory limit, the communication layer and the table channel, once.
// False when the channel could not be made.
bool start_up() {
  testkit::fuzz_memory(256 * 1024);
  testkit::fuzz_comms();
  // Requests go to the request stream (dropped), answers come from the
  // reply stream.
  g_chan = testkit::fuzz_channel(0, (3 * 256 + 9) * 65536) != 0 ? 0 : -1;
  return g_chan >= 0;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready) return 0;
  const ComChannel* ch = chnptr(g_chan);
  if (ch == nullptr) return 0;
  if (size > 0) w_cbuf(ch->reply_w, data, static_cast<int>(size));
  static uint16_t words[8];
  SqlSrc src{u"select a, b from t", nullptr, 0, 0};
  int n = dsc_sql(g_chan, TK_ORACLE, src, words, 8);
  if (n > kDscMax) __builtin_trap();  // a count never passes the protocol's bound
  f_cbuf(g_chan);
  testkit::fuzz_drain(ch->reply_r);
  raz_err();
  return 0;
}
