// channel_ring_test.cpp - ring channels between two real processes:
// streams larger than the rings, the peer killed while the other waits,
// and counts or heads of garbage in the shared object.
#include "core/wire/channel_ring.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/channel.h"
#include "core/wire/channel_testkit.h"

namespace tmr {
namespace {

constexpr int kA = 42;  // this process's channel
constexpr int kB = 43;  // the forked peer's

// The two sides of a ring of `cap` bytes with their watch pipes: side A in
// this process (the one that made the rings, or the one that attached),
// side B set up by the forked peer from the same descriptors.
struct Pair {
  int fd = -1;        // the rings' object
  int a_to_b[2] = {-1, -1};
  int b_to_a[2] = {-1, -1};
  bool a_makes = true;
  RingEnd* made = nullptr;
  ZoneHandle zone = 0;
};

// Side A: the rings made (or, when B makes them, attached to after the
// fork) and channel kA over them, watching b_to_a.
void open_pair(Pair* p, int cap) {
  testing::channel_layer_up();
  p->zone = tmg_new(nullptr, nullptr);
  ASSERT_NE(p->zone, 0);
  p->fd = ring_make(p->zone, cap, &p->made);
  ASSERT_GE(p->fd, 0);
  ASSERT_EQ(sys_pipe(p->a_to_b), 0);
  ASSERT_EQ(sys_pipe(p->b_to_a), 0);
}

// Channel c on the end `e`, watching `watch` and keeping `keep`.
int side_channel(int c, ZoneHandle z, RingEnd* e, int watch, int keep) {
  if (crechn(c, c, z, kChanDescriptor, keep, watch, keep, watch, 0, nullptr) != c) return -1;
  return chn_ring(c, e, watch, keep, 0);
}

// A process's own end: the side that made the rings keeps `made`, the
// other attaches to the object (its copy of the descriptor, closed either
// way).
RingEnd* peer_end(Pair* p, bool makes) {
  if (makes) {
    sys_close(p->fd);
    return p->made;
  }
  ZoneHandle z = tmg_new(nullptr, nullptr);
  RingEnd* e = nullptr;
  return ring_attach(z, p->fd, &e) == 0 ? e : nullptr;
}

struct Peer {
  Pair* p;
  int mode;  // 0 echo blocks; 1 take one byte then be killed
};

int peer_main(void* arg) {
  auto* w = static_cast<Peer*>(arg);
  Pair* p = w->p;
  sys_close(p->a_to_b[1]);
  sys_close(p->b_to_a[0]);
  RingEnd* e = peer_end(p, !p->a_makes);
  if (e == nullptr || side_channel(kB, tmg_new(nullptr, nullptr), e, p->a_to_b[0], p->b_to_a[1]) < 0) return 3;
  ComChannel* ch = chnptr(kB);
  if (w->mode == 1) {
    uint8_t b = 0;
    if (ch->read(ch->req_r, &b, 1) < 0) return 4;
    sys_sleep_ms(100);
    sys_kill(sys_pid(), 9);
    return 5;
  }
  for (;;) {
    uint8_t len[4];
    if (ch->read(ch->req_r, len, 4) < 0) return 6;
    uint32_t n = (uint32_t{len[0]} << 24) | (uint32_t{len[1]} << 16) | (uint32_t{len[2]} << 8) | len[3];
    if (n == 0xffffffffu) return 0;
    std::vector<uint8_t> body(n);
    if (ch->read(ch->req_r, body.data(), static_cast<int>(n)) < 0) return 7;
    if (ch->write(ch->req_w, len, 4) < 0 || ch->write(ch->req_w, body.data(), static_cast<int>(n)) < 0) return 8;
  }
}

// Side A after the fork: the peer's pipe ends closed, channel kA made.
void a_side(Pair* p) {
  sys_close(p->a_to_b[0]);
  sys_close(p->b_to_a[1]);
  RingEnd* e = peer_end(p, p->a_makes);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(side_channel(kA, tmg_new(nullptr, nullptr), e, p->b_to_a[0], p->a_to_b[1]), 0);
}

// Rings of 64 bytes, the peer forked in `mode` and this side's channel:
// its record, with *pid the peer's.
ComChannel* start(Pair* p, bool a_makes, Peer* w, int* pid) {
  p->a_makes = a_makes;
  open_pair(p, 64);
  *pid = sys_fork_call(peer_main, w);
  if (*pid <= 0) return nullptr;
  a_side(p);
  return chnptr(kA);
}

void a_done(Pair* p, int pid, int want_status) {
  int status = 0;
  EXPECT_EQ(sys_wait(pid, 10000, &status), 1);
  EXPECT_EQ(status, want_status);
  chnfree(kA);
  if (!p->a_makes) ring_close(p->made);  // the peer's end, copied by the fork
  tmg_free(p->zone);
}

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + (i >> 8));
  return s;
}

TEST(RingChannel, StreamsLargerThanTheRingsPassInPiecesBothWays) {
  for (bool a_makes : {true, false}) {
    Pair p;
    Peer w{&p, 0};
    int pid = -1;
    ComChannel* ch = start(&p, a_makes, &w, &pid);
    ASSERT_NE(ch, nullptr);
    for (size_t n : {size_t{0}, size_t{1}, size_t{59}, size_t{60}, size_t{64}, size_t{65}, size_t{4096},
                     size_t{100000}}) {
      std::string out = pattern(n);
      uint8_t len[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      ASSERT_EQ(ch->write(ch->req_w, len, 4), 0) << n;
      ASSERT_EQ(ch->write(ch->req_w, out.data(), static_cast<int>(n)), 0) << n;
      uint8_t back[4];
      ASSERT_EQ(ch->read(ch->req_r, back, 4), 0) << n;
      EXPECT_EQ(std::memcmp(back, len, 4), 0) << n;
      std::string in(n, '\0');
      ASSERT_EQ(ch->read(ch->req_r, in.data(), static_cast<int>(n)), 0) << n;
      EXPECT_TRUE(in == out) << n << (a_makes ? " requester" : " server");
    }
    uint8_t end[4] = {0xff, 0xff, 0xff, 0xff};
    ASSERT_EQ(ch->write(ch->req_w, end, 4), 0);
    a_done(&p, pid, 0);
  }
}

// The peer takes one byte and is killed (-9) 100 ms later, while this
// side waits for an answer or for room: this side gets the error of the
// peer's end of a server's pipes within a second of the kill.
TEST(RingChannel, APeerKilledWhileTheOtherWaitsIsSeenWithinASecond) {
  struct Case {
    bool a_makes;      // this side is the requester
    bool for_room;     // waits for room (a full ring) rather than for bytes
    const char* routine;  // the error's name
  } cases[] = {{true, false, "r_fd"}, {true, true, "w_fd"}, {false, false, "r_fd"}, {false, true, "w_fd"}};
  for (const Case& k : cases) {
    Pair p;
    Peer w{&p, 1};
    int pid = -1;
    ComChannel* ch = start(&p, k.a_makes, &w, &pid);
    ASSERT_NE(ch, nullptr);
    int64_t t0 = sys_mono_ms();
    std::string big = pattern(1 + (k.for_room ? 200 : 0));
    ASSERT_EQ(ch->write(ch->req_w, big.data(), 1), 0);
    raz_err();
    uint8_t b;
    int r = k.for_room ? ch->write(ch->req_w, big.data() + 1, 200) : ch->read(ch->req_r, &b, 1);
    int64_t took = sys_mono_ms() - t0;
    EXPECT_EQ(r, -E_CHANNEL) << k.routine;
    char name[256] = "";
    errnam(name);
    EXPECT_STREQ(name, k.routine);
    EXPECT_LT(took, 100 + 1000) << k.routine;
    // Everything after it fails at once, as on a pipe whose reader is gone.
    EXPECT_EQ(ch->write(ch->req_w, "x", 1), -E_CHANNEL);
    a_done(&p, pid, -9);
  }
}

// The shared object is written by the peer too: a head or a count of
// garbage breaks the channel with an error, never a copy out of bounds or
// a wait for bytes that cannot come.
TEST(RingChannel, GarbageInTheSharedObjectIsRefused) {
  testing::channel_layer_up();
  struct Case {
    const char* what;
    void (*spoil)(RingHead* h, uint32_t mask);
    bool at_attach;  // refused by ring_attach, else by the first read or write
    bool reads;
  } cases[] = {
      {"magic", [](RingHead* h, uint32_t) { h->magic ^= 1; }, true, false},
      {"capacity not a power of two", [](RingHead* h, uint32_t) { h->cap = 96; }, true, false},
      {"capacity past the object", [](RingHead* h, uint32_t) { h->cap = 128; }, true, false},
      {"capacity below the least", [](RingHead* h, uint32_t) { h->cap = 32; }, true, false},
      {"more bytes written than the ring holds",
       [](RingHead* h, uint32_t m) { h->dir[0].prod.count.store(m + 2); }, false, true},
      {"bytes written going backwards",
       [](RingHead* h, uint32_t) { h->dir[0].prod.count.store(0xfffffff0u); }, false, true},
      {"more bytes taken than written", [](RingHead* h, uint32_t) { h->dir[1].cons.count.store(5); }, false,
       false},
  };
  for (const Case& k : cases) {
    ZoneHandle z = tmg_new(nullptr, nullptr);
    RingEnd* mine = nullptr;
    int fd = ring_make(z, 64, &mine);
    ASSERT_GE(fd, 0);
    k.spoil(static_cast<RingHead*>(mine->base), mine->mask);
    RingEnd* theirs = nullptr;
    raz_err();
    int r = ring_attach(z, fd, &theirs);
    char name[256] = "";
    if (k.at_attach) {
      EXPECT_EQ(r, -E_CHANNEL) << k.what;
    } else {
      ASSERT_EQ(r, 0) << k.what;
      uint8_t buf[8];
      r = k.reads ? r_ring(reinterpret_cast<ChanHandle>(theirs), buf, 1)
                  : w_ring(reinterpret_cast<ChanHandle>(theirs), "abcd", 4);
      EXPECT_EQ(r, -E_CHANNEL) << k.what;
      ring_close(theirs);
    }
    errnam(name);
    EXPECT_STREQ(name, "ring") << k.what;
    ring_close(mine);
    tmg_free(z);
  }
}

}  // namespace
}  // namespace tmr
