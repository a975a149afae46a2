// seq_channel_remote_test.cpp - a channel on the connection to a remote
// runtime: what its name refuses, how it writes, and how it is let go.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "core/wire/channel_testkit.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_testkit.h"

namespace tmr {
namespace {

using ChannelRemote = ChanTest;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ChannelRemote, OpensOnAConnectionAndWritesLinesToIt) {
  testing::Link link(testing::Via::kUnixStream);
  int slot = opn_rrt("RT", link.req);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(rrt_conn("RT"), link.req);
  char name[5];
  EXPECT_EQ(rrt_chan(link.req, name), slot);
  EXPECT_STREQ(name, "RT");
  EXPECT_EQ(gt_chaprop(slot, kChanPropRemote), link.req + 1);
  // Its own line feed ends a record, whatever the session's separator.
  g_csv.irs[0] = '\r';
  const char16_t text[] = u"APP";
  ASSERT_EQ(wr_text("RT", text, 3), 0);
  ASSERT_EQ(wr_recend("RT"), 0);
  ASSERT_EQ(flu_chan("RT"), 0);
  char got[4] = {};
  ASSERT_EQ(r_qraw(link.srv, got, 4), 0);
  EXPECT_EQ(std::string(got, 4), "APP\n");
  // Seek cannot move it, and no statement closes it.
  EXPECT_EQ(sk_chan("RT", 0, 3), -E_SEEK);
  EXPECT_EQ(clo_chan("RT"), -E_BOUNDS);
  EXPECT_EQ(fnd_chan("RT"), slot);
  // Let go: the name is free, the connection stays the caller's.
  ASSERT_EQ(rrt_drop("RT"), 0);
  EXPECT_EQ(fnd_chan("RT"), 0);
  EXPECT_EQ(rrt_conn("RT"), -1);
  EXPECT_EQ(rrt_chan(link.req, name), 0);
  EXPECT_NE(chnptr(link.req), nullptr);
  EXPECT_EQ(rrt_drop("RT"), 0);  // twice: nothing to do
}

TEST_F(ChannelRemote, ANameHoldingAnyChannelIsRefusedAndKept) {
  testing::Link link(testing::Via::kUnixStream);
  std::string path = tmp_.path() + "/kept.txt";
  ASSERT_EQ(opn_chan(path.c_str(), -1, "F", kChanWrite), 0);
  ASSERT_EQ(wr_bytes("F", "abc", 3), 0);
  EXPECT_EQ(opn_rrt("F", link.req), -E_RRTOPEN);
  EXPECT_STREQ(err_name(), "F");
  // The file channel is untouched and still writes its file.
  EXPECT_EQ(rrt_conn("F"), -1);
  ASSERT_EQ(wr_bytes("F", "def", 3), 0);
  ASSERT_EQ(clo_chan("F"), 1);
  EXPECT_EQ(file_text(path), "abcdef");
  // A second remote runtime on a name that holds one is refused as well.
  ASSERT_GT(opn_rrt("R", link.req), 0);
  EXPECT_EQ(opn_rrt("R", link.req), -E_RRTOPEN);
  EXPECT_EQ(rrt_conn("R"), link.req);
  ASSERT_EQ(rrt_drop("R"), 0);
}

}  // namespace
}  // namespace tmr
