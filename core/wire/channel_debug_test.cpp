// channel_debug_test.cpp - the debug log of the channels to servers of
// kind 5: what is written and read there, and nothing of other channels.
#include <fstream>
#include <iterator>
#include <string>

#include "core/sys/sys.h"
#include "core/wire/channel_debug.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire_io.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// A memory channel to a server of kind `srvkind`; writes a message of
// body "abc" and reads back `reply` bytes put on its reply stream.
void talk(int srvkind, const std::string& reply) {
  int32_t ident = (srvkind * 256 + 1) * 65536;
  int c = chnrsv(ident);
  ASSERT_GE(c, 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int idx[2];
  ASSERT_EQ(alccbuf(z, idx, 2), 0);
  ASSERT_EQ(crechn(c, ident, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr), c);
  ASSERT_EQ(w_msg(c, 7, 3, "abc"), 0);
  ASSERT_EQ(w_flush(c), 0);
  ASSERT_EQ(w_raw(c, reply.data(), static_cast<int>(reply.size())), 0);
  std::string got(reply.size(), '\0');
  ASSERT_EQ(r_raw(c, got.data(), static_cast<int>(got.size())), 0);
  EXPECT_EQ(got, reply);
  chnfree(c);
}

TEST(ChannelDebugLog, BlocksOfKind5ChannelsGoToTheStream) {
  testing::channel_layer_up();
  testkit::TempDir dir;
  std::string path = dir.file("debug.log");
  std::FILE* f = trace_fopen(path.c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(chn_setdbg(f), nullptr);
  talk(4, "zz");
  talk(kDbgLogSrvKind, "xy");
  talk(kDbgLogSrvKind, std::string(70, 'q'));
  EXPECT_EQ(chn_setdbg(nullptr), f);
  talk(kDbgLogSrvKind, "no");  // no stream: nothing written
  std::fclose(f);
  std::ifstream in(path);
  std::string log(std::istreambuf_iterator<char>(in), {});
  // The message (its head and body in one or more blocks), then each read.
  EXPECT_NE(log.find(" 61 62 63\n"), std::string::npos) << log;
  EXPECT_NE(log.find(":2 78 79\n"), std::string::npos) << log;
  std::string q64;
  for (int i = 0; i < 64; ++i) q64 += " 71";
  EXPECT_NE(log.find(":70" + q64 + " ...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("7a 7a"), std::string::npos) << log;  // kind 4
  EXPECT_EQ(log.find("6e 6f"), std::string::npos) << log;  // after the stream went
  EXPECT_EQ(log[0], '>');
}

}  // namespace
}  // namespace tmr
