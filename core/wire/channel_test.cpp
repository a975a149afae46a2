// channel_test.cpp - the channel table, slot settings, memory buffers and
// moving a descriptor channel.
#include "core/wire/channel.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/wire/channel_testkit.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {
namespace {

using testing::channel_layer_up;
using testing::Link;
using testing::Via;

TEST(ChannelTable, ReserveFindAndFree) {
  channel_layer_up();
  const int32_t ident = (7 * 256 + 3) * 65536;
  EXPECT_EQ(chnfind(ident), -1);
  int c = chnrsv(ident);
  ASSERT_GE(c, 0);
  ASSERT_LT(c, kChanCount);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_EQ(crechn(c, ident, z, kChanCopy, 0, 0, 0, 0, 12, nullptr), c);
  EXPECT_EQ(chnfind(ident), c);
  EXPECT_EQ(chnver(c), 12);
  chnsver(c, 66);
  EXPECT_EQ(chnver(c), 66);
  EXPECT_EQ(chnfree(c), 0);
  EXPECT_EQ(chnfind(ident), -1);
  EXPECT_EQ(chnptr(c), nullptr);
  EXPECT_EQ(tmg_index(z), 0) << "the zone went with the channel";
  EXPECT_EQ(chnfree(c), -E_INVALID);
}

TEST(ChannelTable, AChannelWhoseZoneIsFreedElsewhereIsGone) {
  channel_layer_up();
  const int32_t ident = (6 * 256 + 4) * 65536;
  int c = chnrsv(ident);
  ASSERT_GE(c, 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_EQ(crechn(c, ident, z, kChanCopy, 0, 0, 0, 0, 0, nullptr), c);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(chnptr(c), nullptr);
  EXPECT_EQ(chnfind(ident), -1);
  EXPECT_EQ(chnhdl(c), -1);
  EXPECT_EQ(w_byte(c, 1), -E_INVALID);
}

TEST(ChannelTable, NumbersOutsideTheTable) {
  channel_layer_up();
  ZoneHandle z = tmg_new(nullptr, nullptr);
  EXPECT_EQ(crechn(kChanCount, 1, z, kChanCopy, 0, 0, 0, 0, 0, nullptr), -E_INVALID);
  EXPECT_EQ(crechn(-1, 1, z, kChanCopy, 0, 0, 0, 0, 0, nullptr), -E_INVALID);
  EXPECT_EQ(chnptr(kChanCount), nullptr);
  tmg_free(z);
}

TEST(OutputBufferSetting, CapacitiesAndSlots) {
  struct Case {
    int c;
    int cap;
    int after;
  } cases[] = {{5, 4096, 4096}, {5, 4097, 4096}, {5, -1, 4096}, {5, 0, 0},
               {49, 16, 16}, {50, 16, 0}, {-1, 16, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(setbufsz(k.c, k.cap), 0);
    EXPECT_EQ(chnbufsz(k.c), k.after) << k.c << " " << k.cap;
  }
  setbufsz(5, 0);
  setbufsz(49, 0);
}

TEST(OutputBufferSetting, AReusedSlotStartsEmptyAndUnbuffered) {
  channel_layer_up();
  std::string sent;
  {
    Link k(Via::kMemory);
    setbufsz(k.req, 64);
    ASSERT_EQ(w_msg(k.req, 1, 5, "stale"), 0);  // left pending
    // The owner frees the zone without a flush.
    ASSERT_EQ(tmg_free(chnptr(k.req)->zone), 0);
  }
  Link k(Via::kMemory);
  EXPECT_EQ(chnbufsz(k.req), 0);
  setbufsz(k.req, 64);
  ASSERT_EQ(w_msg(k.req, 2, 3, "new"), 0);
  ASSERT_EQ(w_flush(k.req), 0);
  int code = 0, len = 0;
  char body[16];
  ASSERT_EQ(r_msg(k.srv, &code, &len, body, sizeof body), 0);
  EXPECT_EQ(code, 2);
  EXPECT_STREQ(body, "new");
  EXPECT_EQ(r_msg(k.srv, &code, &len, body, sizeof body), -E_CHANNEL) << "nothing else";
}

TEST(MemoryChannel, ReadingMoreThanIsHeldFailsAndTakesNothing) {
  Link k(Via::kMemory);
  ASSERT_EQ(w_raw(k.srv, "abc", 3), 0);
  char buf[8] = {};
  EXPECT_EQ(r_raw(k.req, buf, 4), -E_CHANNEL);
  ASSERT_EQ(r_raw(k.req, buf, 3), 0);
  EXPECT_STREQ(buf, "abc");
}

TEST(MemoryChannel, EmptyingTheRequestBuffer) {
  Link k(Via::kMemory);
  ASSERT_EQ(w_qraw(k.req, "abc", 3), 0);
  ASSERT_EQ(w_raw(k.srv, "r", 1), 0);
  EXPECT_EQ(f_cbuf(k.req), 0);
  char b[4];
  EXPECT_EQ(r_qraw(k.srv, b, 1), -E_CHANNEL);
  EXPECT_EQ(r_raw(k.req, b, 1), 0) << "the reply stream is left alone";
}

TEST(MemoryChannel, BufferTableFillsAndEmptiesWithItsZones) {
  channel_layer_up();
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int idx[kCBufTableCount + 1];
  // Other tests leave no buffers behind: the whole table is free.
  ASSERT_EQ(alccbuf(z, idx, kCBufTableCount), 0);
  ZoneHandle z2 = tmg_new(nullptr, nullptr);
  EXPECT_EQ(alccbuf(z2, idx, 1), -E_TABLEFULL);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(alccbuf(z2, idx, 2), 0);
  EXPECT_EQ(w_cbuf(idx[0], "x", 1), 0);
  ASSERT_EQ(tmg_free(z2), 0);
  EXPECT_EQ(w_cbuf(idx[0], "x", 1), -E_INVALID) << "gone with its zone";
  EXPECT_EQ(r_cbuf(kCBufTableCount, idx, 1), -E_INVALID);
}

// The buffers take their storage at their first write: a memory failure
// there (a locked zone, which the failure leaves as it is) fails that write
// and leaves the buffer usable once memory is back; the entries go with
// their zone, and a stale zone takes none.
TEST(MemoryChannel, StorageIsTakenAtTheFirstWrite) {
  channel_layer_up();
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int idx[2];
  ASSERT_EQ(tmg_lock(z), 0);
  ASSERT_EQ(alccbuf(z, idx, 2), 0) << "no storage taken yet";
  EXPECT_EQ(w_cbuf(idx[0], "ab", 2), -E_NOMEM);
  ASSERT_EQ(tmg_unlock(z), 0);
  raz_err();
  ASSERT_EQ(w_cbuf(idx[0], "ab", 2), 0);
  char got[2] = {};
  ASSERT_EQ(r_cbuf(idx[0], got, 2), 0);
  EXPECT_EQ(std::string(got, 2), "ab");
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(alccbuf(z, idx, 1), -E_INVALID) << "a stale zone";
  raz_err();
  ZoneHandle all_zone = tmg_new(nullptr, nullptr);
  int all[kCBufTableCount];
  EXPECT_EQ(alccbuf(all_zone, all, kCBufTableCount), 0) << "no entry was kept";
  tmg_free(all_zone);
}

// A freed memory channel gives its buffers back at once, even when a later
// zone takes its zone's handle again (as in a test's zone sandbox, which
// starts the handles over): more channels are made one after the other
// than the table holds pairs.
TEST(MemoryChannel, AFreedChannelsBuffersAreFreeWhenItsHandleComesBack) {
  channel_layer_up();
  const int32_t ident = (9 * 256 + 1) * 65536;
  for (int k = 0; k <= kCBufTableCount; ++k) {
    SCOPED_TRACE(k);
    tmg_test_begin();
    const int c = chnrsv(ident);
    ZoneHandle z = tmg_new(nullptr, nullptr);
    int idx[2] = {-1, -1};
    const int got = alccbuf(z, idx, 2);
    const int made = got < 0 ? got : crechn(c, ident, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr);
    const int freed = made < 0 ? made : chnfree(c);
    tmg_test_end();
    ASSERT_GE(c, 0);
    ASSERT_EQ(got, 0);
    ASSERT_EQ(made, c);
    ASSERT_EQ(freed, 0);
  }
}

TEST(DescriptorChannel, MovesOntoOtherDescriptors) {
  Link k(Via::kPipes);
  ComChannel* ch = chnptr(k.req);
  const int old_r = static_cast<int>(ch->reply_r), old_w = static_cast<int>(ch->req_w);
  ASSERT_EQ(chnstd(k.req, 200, 201), 0);
  EXPECT_EQ(chnhdl(k.req), 200);
  EXPECT_EQ(ch->req_w, 201);
  EXPECT_EQ(sys_close(old_r), -E_SYSTEM) << "closed by the move";
  EXPECT_EQ(sys_close(old_w), -E_SYSTEM);
  ASSERT_EQ(w_qraw(k.req, "ab", 2), 0);
  ASSERT_EQ(w_raw(k.srv, "c", 1), 0);
  char got[3] = {};
  ASSERT_EQ(r_qraw(k.srv, got, 2), 0);
  EXPECT_STREQ(got, "ab");
  ASSERT_EQ(r_raw(k.req, got, 1), 0);
  EXPECT_EQ(got[0], 'c');
  clscfd(k.req);  // closes 201 (and nothing of the old numbers)
  EXPECT_EQ(sys_close(200), 0);
}

TEST(DescriptorChannel, SwappedNumbersMoveWithoutLoss) {
  Link k(Via::kPipes);
  ComChannel* ch = chnptr(k.req);
  const int r = static_cast<int>(ch->reply_r), w = static_cast<int>(ch->req_w);
  ASSERT_EQ(chnstd(k.req, w, r), 0);  // each onto the other's number
  ASSERT_EQ(w_qraw(k.req, "z", 1), 0);
  ASSERT_EQ(w_raw(k.srv, "y", 1), 0);
  char got[2] = {};
  ASSERT_EQ(r_qraw(k.srv, got, 1), 0);
  EXPECT_EQ(got[0], 'z');
  ASSERT_EQ(r_raw(k.req, got, 1), 0);
  EXPECT_EQ(got[0], 'y');
}

}  // namespace
}  // namespace tmr
