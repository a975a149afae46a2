// wire_io_test.cpp - the wire primitives over memory channels, pipes, Unix
// socket pairs and loopback TCP: a whole conversation in both directions,
// the output buffer's segmentation, status blocks, messages, values and
// the end of stream.
#include "core/wire/wire_io.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/wire/channel_ring.h"
#include "core/wire/channel_testkit.h"
#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testing::Link;
using testing::Via;
using testkit::value_text;
using testkit::hex;
using testkit::Val;

std::string pattern(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i * 7 % 26);
  return s;
}

// ---- a whole conversation on every transport ----

struct ConvCase {
  Via via;
  int io_cap;    // largest bytes moved by one system call (0: no limit)
  int out_cap;   // the requester's output buffer
};

class Conversation : public ::testing::TestWithParam<ConvCase> {
 protected:
  void SetUp() override { sys_io_cap(GetParam().io_cap); }
  void TearDown() override { sys_io_cap(0); }
};

TEST_P(Conversation, EveryPrimitiveArrivesInOrder) {
  Link k(GetParam().via);
  ASSERT_GE(k.req, 0);
  setbufsz(k.req, GetParam().out_cap);
  // Many short system calls with a cap of 7. Sockets account every small
  // send apart, so they get less, or a single-threaded test could fill them.
  const bool pipe_like =
      GetParam().via == Via::kMemory || GetParam().via == Via::kPipes || GetParam().via == Via::kRing;
  const std::string big = pattern(pipe_like ? 20000 : 600);

  // Requester -> server.
  ASSERT_EQ(w_msg(k.req, 7, 5, "hello"), 0);
  ASSERT_EQ(w_qstr(k.req, "abc"), 0);
  ASSERT_EQ(w_qlong(k.req, -5), 0);
  ASSERT_EQ(w_qsstr(k.req, "xyz"), 0);
  ASSERT_EQ(w_qlen(k.req, "blk", 3), 0);
  ASSERT_EQ(w_qlblk(k.req, "none", -1), 0);  // nothing at all
  ASSERT_EQ(w_qstblk(k.req, "st", 2), 0);
  ASSERT_EQ(w_msg(k.req, 8, static_cast<int>(big.size()), big.data()), 0);
  ASSERT_EQ(w_flush(k.req), 0);

  int code = 0, len = 0;
  char body[32768];
  ASSERT_EQ(r_msg(k.srv, &code, &len, body, sizeof body), 0);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(len, 5);
  EXPECT_STREQ(body, "hello");
  uint8_t n1 = 0;
  ASSERT_EQ(r_qraw(k.srv, &n1, 1), 0);
  ASSERT_EQ(n1, 3);
  ASSERT_EQ(r_qraw(k.srv, nullptr, 3), 0);  // dropped
  int32_t l = 0;
  ASSERT_EQ(r_qlong(k.srv, &l), 0);
  EXPECT_EQ(l, -5);
  char s2[kText2Size];
  EXPECT_EQ(r_qsstr(k.srv, s2), 3);
  EXPECT_STREQ(s2, "xyz");
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* blk = nullptr;
  int32_t blen = 0;
  ASSERT_EQ(r_qlalloc(k.srv, z, &blk, &blen), 0);
  ASSERT_EQ(blen, 3);
  EXPECT_EQ(std::memcmp(blk, "blk", 3), 0);
  tmg_free(z);
  uint8_t st[7];
  ASSERT_EQ(r_qraw(k.srv, st, 7), 0);
  EXPECT_EQ(hex(st, 7), "00000000027374");
  ASSERT_EQ(r_msg(k.srv, &code, &len, body, sizeof body), 0);
  EXPECT_EQ(code, 8);
  EXPECT_EQ(std::string(body, static_cast<size_t>(len)), big);

  // Server -> requester.
  Val i("i:42"), t("t:"), d("d:-12.5"), r("r:0.25"), dt("D:20240131");
  t.set_text(std::u16string(300, u'\u00e9'));
  ASSERT_EQ(w_byte(k.srv, 9), 0);
  ASSERT_EQ(w_str(k.srv, "h\xe9llo"), 0);
  ASSERT_EQ(w_stblk(k.srv, "12345", 5), 0);
  ASSERT_EQ(w_stblk(k.srv, nullptr, -27), 0);
  for (Val* v : {&i, &t, &d, &r, &dt}) ASSERT_EQ(w_val(k.srv, v->get()), 0);
  Val empty;
  ASSERT_EQ(w_val(k.srv, empty.get()), 0);
  ASSERT_EQ(w_raw(k.srv, big.data(), static_cast<int>(big.size())), 0);

  uint8_t b = 0;
  ASSERT_EQ(r_byte(k.req, &b), 0);
  EXPECT_EQ(b, 9);
  char s1[kText1Size];
  EXPECT_EQ(r_str(k.req, s1), 5);
  EXPECT_STREQ(s1, "h\xe9llo");
  char sb[16] = {};
  EXPECT_EQ(r_stblk(k.req, sb, sizeof sb), 5);
  EXPECT_EQ(std::string(sb, 5), "12345");
  EXPECT_EQ(r_stblk(k.req, sb, sizeof sb), -27);
  for (Val* v : {&i, &t, &d, &r, &dt}) {
    Val got;
    EXPECT_EQ(r_val(k.req, got.get()), v->get()->type);
    EXPECT_EQ(value_text(got.get()), value_text(v->get()));
  }
  Val untouched("i:5");
  EXPECT_EQ(r_val(k.req, untouched.get()), 0);
  EXPECT_EQ(value_text(untouched.get()), "i:5");
  std::string back(big.size(), '\0');
  ASSERT_EQ(r_raw(k.req, back.data(), static_cast<int>(back.size())), 0);
  EXPECT_EQ(back, big);
}

INSTANTIATE_TEST_SUITE_P(
    Transports, Conversation,
    ::testing::Values(ConvCase{Via::kMemory, 0, 0}, ConvCase{Via::kMemory, 0, 16},
                      ConvCase{Via::kPipes, 0, 0}, ConvCase{Via::kPipes, 7, 16},
                      ConvCase{Via::kUnixStream, 7, 0}, ConvCase{Via::kUnixStream, 0, 1408},
                      ConvCase{Via::kTcp, 0, 16}, ConvCase{Via::kTcp, 7, 0},
                      ConvCase{Via::kRing, 0, 0}, ConvCase{Via::kRing, 0, 16}),
    [](const ::testing::TestParamInfo<ConvCase>& p) {
      return std::string(testing::via_name(p.param.via)) + "Cap" + std::to_string(p.param.io_cap) +
             "Buf" + std::to_string(p.param.out_cap);
    });

// ---- output buffer segmentation, seen packet by packet ----

// Sizes of the packets waiting on a SOCK_SEQPACKET socket (one per write).
std::vector<int> packets(int fd, std::string* bytes) {
  std::vector<int> sizes;
  for (int i = 0; i < 64; ++i) {
    char buf[8192];
    // Nothing waiting: a zero-length probe would block, so a marker packet
    // ends each batch (see send_marker).
    int n = sys_sock_recv_some(fd, buf, sizeof buf);
    if (n <= 0 || (n == 1 && buf[0] == '#')) break;
    sizes.push_back(n);
    if (bytes != nullptr) bytes->append(buf, static_cast<size_t>(n));
  }
  return sizes;
}

void send_marker(int fd) { ASSERT_EQ(sys_sock_send(fd, "#", 1), 0); }

TEST(OutputBuffer, MessagesLeaveInPiecesOfTheCapacity) {
  struct Case {
    int cap;
    std::vector<int> bodies;
    std::vector<int> before_flush;
    std::vector<int> at_flush;
  } cases[] = {
      {16, {37}, {3, 16, 16}, {5}},      // the head goes alone: the body does not fit beside it
      {16, {2, 2}, {}, {10}},            // small messages accumulate
      {16, {13}, {}, {16}},              // head and body fill the buffer exactly
      {16, {14}, {3}, {14}},
      {0, {37}, {40}, {}},               // unbuffered: head and body at once, in one write
      {4096, {37, 100}, {}, {143}},
  };
  for (const Case& c : cases) {
    Link k(Via::kPackets);
    ASSERT_GE(k.req, 0);
    setbufsz(k.req, c.cap);
    std::string sent;
    for (int n : c.bodies) {
      std::string body = pattern(n);
      ASSERT_EQ(w_msg(k.req, 0x41, n, body.data()), 0);
      sent += "A";
      sent += static_cast<char>(n >> 8);
      sent += static_cast<char>(n & 0xff);
      sent += body;
    }
    std::string got;
    send_marker(k.peer[0]);
    EXPECT_EQ(packets(k.peer[1], &got), c.before_flush) << "capacity " << c.cap;
    ASSERT_EQ(w_flush(k.req), 0);
    send_marker(k.peer[0]);
    EXPECT_EQ(packets(k.peer[1], &got), c.at_flush) << "capacity " << c.cap;
    EXPECT_EQ(got, sent);
  }
}

TEST(OutputBuffer, ReadsAndUnbufferedWritesSendThePendingBytesFirst) {
  Link k(Via::kPackets);
  setbufsz(k.req, 64);
  ASSERT_EQ(w_msg(k.req, 1, 2, "ab"), 0);
  ASSERT_EQ(w_qlong(k.req, 0x01020304), 0);  // pending message, then the long
  ASSERT_EQ(w_qstr(k.req, "xy"), 0);         // buffered again
  ASSERT_EQ(sys_sock_send(k.peer[1], "\x07", 1), 0);
  uint8_t b = 0;
  ASSERT_EQ(r_byte(k.req, &b), 0);           // sends "xy" before waiting
  EXPECT_EQ(b, 7);
  std::string got;
  send_marker(k.peer[0]);
  EXPECT_EQ(packets(k.peer[1], &got), (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(got.data()), got.size()),
            "0100026162" "01020304" "027879");
}

TEST(OutputBuffer, AnUnbufferedRequestLeavesWithItsBlocksInOneWrite) {
  struct Case {
    int cap;
    std::vector<int> blocks;
    std::vector<int> packets;
  } cases[] = {
      {0, {29}, {34}},             // a record image after a 2-byte body
      {0, {10, 0, 7}, {22}},
      {0, {5000}, {5, 5000}},      // too large to gather: as before
      {64, {29}, {5, 29}},         // a buffered slot keeps its own pieces
  };
  for (const Case& c : cases) {
    Link k(Via::kPackets);
    setbufsz(k.req, c.cap);
    std::vector<std::string> data;
    std::vector<const void*> blocks;
    std::vector<int> lens;
    std::string sent = std::string("A\0\2", 3) + "xy";
    for (int n : c.blocks) data.push_back(pattern(n));
    for (const std::string& d : data) {
      blocks.push_back(d.data());
      lens.push_back(static_cast<int>(d.size()));
      sent += d;
    }
    ASSERT_EQ(w_reqv(k.req, 'A', "xy", 2, static_cast<int>(blocks.size()), blocks.data(), lens.data()), 0);
    std::string got;
    send_marker(k.peer[0]);
    EXPECT_EQ(packets(k.peer[1], &got), c.packets) << "capacity " << c.cap;
    EXPECT_EQ(got, sent);
  }
}

// A server's replies gathered in its slot's buffer: nothing leaves until
// the buffer is full, the server flushes, or it reads its request stream.
TEST(ReplyBuffer, RepliesLeaveWhenFullFlushedOrBeforeTheNextRead) {
  struct Case {
    int cap;
    std::vector<int> replies;      // w_raw sizes, one after the other
    std::vector<int> before_read;  // packets the client has got before the server reads
    std::vector<int> at_read;      // packets sent when the server reads the next request
  } cases[] = {
      {4096, {1, 29, 4}, {}, {34}},  // one read's answer: one write
      {16, {10, 10}, {10}, {10}},    // the second does not fit beside the first
      {16, {40}, {40}, {}},          // larger than the buffer: at once
      {16, {6, 40, 3}, {6, 40}, {3}},
      {0, {1, 29, 4}, {1, 29, 4}, {}},  // unbuffered: each at once
  };
  for (const Case& c : cases) {
    Link k(Via::kPackets);
    ASSERT_GE(k.srv, 0);
    setrplbuf(k.srv, c.cap);
    std::string sent;
    for (int n : c.replies) {
      std::string bytes = pattern(n);
      ASSERT_EQ(w_raw(k.srv, bytes.data(), n), 0);
      sent += bytes;
    }
    std::string got;
    send_marker(k.peer[1]);
    EXPECT_EQ(packets(k.peer[0], &got), c.before_read) << "capacity " << c.cap;
    ASSERT_EQ(sys_sock_send(k.peer[0], "ab", 2), 0);
    char body[2];
    ASSERT_EQ(r_qraw(k.srv, body, 2), 0);  // the server reads its request stream
    EXPECT_EQ(std::string(body, 2), "ab");
    send_marker(k.peer[1]);
    EXPECT_EQ(packets(k.peer[0], &got), c.at_read) << "capacity " << c.cap;
    EXPECT_EQ(got, sent) << "capacity " << c.cap;
  }
}

TEST(ReplyBuffer, EveryReplyFormKeepsItsOrder) {
  Link k(Via::kUnixStream);
  setrplbuf(k.srv, 4096);
  ASSERT_EQ(w_byte(k.srv, 7), 0);
  ASSERT_EQ(w_str(k.srv, "xy"), 0);
  ASSERT_EQ(w_stblk(k.srv, "pq", 2), 0);
  TypedValue v{};
  val_setint(&v, 5);
  ASSERT_EQ(w_val(k.srv, &v), 0);
  ASSERT_EQ(w_qlong(k.req, 0x01020304), 0);
  int32_t n = 0;
  ASSERT_EQ(r_qlong(k.srv, &n), 0);  // the replies leave before the wait
  EXPECT_EQ(n, 0x01020304);
  uint8_t b = 0;
  ASSERT_EQ(r_byte(k.req, &b), 0);
  EXPECT_EQ(b, 7);
  char t[kText1Size];
  ASSERT_EQ(r_str(k.req, t), 2);
  EXPECT_STREQ(t, "xy");
  char blk[4];
  EXPECT_EQ(r_stblk(k.req, blk, sizeof blk), 2);
  TypedValue got{};
  ASSERT_GE(r_val(k.req, &got), 0);
  EXPECT_EQ(value_text(&got), "i:5");
  ASSERT_EQ(w_byte(k.srv, 9), 0);  // the next answer, sent by the flush
  ASSERT_EQ(w_flush(k.srv), 0);
  ASSERT_EQ(r_byte(k.req, &b), 0);
  EXPECT_EQ(b, 9);
}

TEST(OutputBuffer, MessageLengthOutsideItsRangeIsRefused) {
  Link k(Via::kMemory);
  std::vector<char> body(kMsgBodyMax + 1, 'x');
  EXPECT_EQ(w_msg(k.req, 1, kMsgBodyMax + 1, body.data()), -E_BOUNDS);
  EXPECT_EQ(w_msg(k.req, 1, -1, body.data()), -E_BOUNDS);
  int code = 0, len = 0;
  char out[4];
  EXPECT_EQ(r_msg(k.srv, &code, &len, out, sizeof out), -E_CHANNEL);  // nothing was written
  ASSERT_EQ(w_msg(k.req, 1, kMsgBodyMax, body.data()), 0);
}

// ---- status blocks ----

// Puts `bytes` on the reply stream of a memory channel, then reads a status
// block into a buffer of `size`; `rest` must still follow.
struct StblkCase {
  std::string bytes;
  int size;
  int result;
  std::string buffer;  // the buffer's first bytes afterwards
};

TEST(StatusBlock, ReadCases) {
  using std::string;
  const string blk25("\0\0\0\0\x19" "abcdefghijklmnopqrstuvwxy", 30);
  StblkCase cases[] = {
      {"\xe5", 10, -27, ""},
      {"\x01", 10, -255, ""},        // never a length of 1
      {"\x7f", 10, -129, ""},
      {"\x80", 10, -128, ""},
      {string("\0\0\0\0\0", 5), 10, 0, ""},
      {string("\0\xff\xff\xff\xfe", 5), 10, 0, ""},  // a negative length reads no data
      {string("\0\0\0\0\x05", 5) + "12345", 10, 5, "12345"},
      {string("\0\0\0\0\x0a", 5) + "0123456789", 10, 10, "0123456789"},
      {blk25, 10, -E_BOUNDS, "uvwxy"},  // read whole in pieces 10, 10, 5
      {string("\0\0\0\0\x03", 5) + "abc", 0, -E_BOUNDS, ""},
  };
  for (const StblkCase& c : cases) {
    Link k(Via::kMemory);
    ASSERT_EQ(w_raw(k.srv, c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    ASSERT_EQ(w_byte(k.srv, '!'), 0);
    char buf[16] = {};
    EXPECT_EQ(r_stblk(k.req, buf, c.size), c.result) << hex(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(string(buf, c.buffer.size()), c.buffer);
    uint8_t next = 0;
    ASSERT_EQ(r_byte(k.req, &next), 0);
    EXPECT_EQ(next, '!');  // the stream is in step
  }
}

TEST(StatusBlock, WriteForms) {
  Link k(Via::kMemory);
  ASSERT_EQ(w_stblk(k.srv, nullptr, -27), 0);
  ASSERT_EQ(w_stblk(k.srv, "ab", 2), 0);
  ASSERT_EQ(w_stblk(k.srv, nullptr, 0), 0);
  uint8_t got[13];
  ASSERT_EQ(r_raw(k.req, got, sizeof got), 0);
  EXPECT_EQ(hex(got, sizeof got), "e5" "00000000026162" "0000000000");
}

TEST(StatusBlock, WriteFailureIsReported) {
  Link k(Via::kUnixStream);
  k.close_requester_side();
  EXPECT_EQ(w_stblk(k.srv, "abc", 3), -E_CHANNEL);
  EXPECT_EQ(w_stblk(k.srv, nullptr, -27), -E_CHANNEL);
}

// ---- messages ----

TEST(Message, BodiesAgainstTheirBuffer) {
  struct Case {
    int len;        // body length sent (negative: the head alone)
    int size;       // buffer size
    int result;
    std::string body;  // buffer contents afterwards ("-" untouched)
  } cases[] = {
      {0, 8, 0, std::string("\0", 1)},
      {4, 5, 0, std::string("abcd\0", 5)},
      {5, 5, -E_BOUNDS, std::string("abcd\0", 5)},  // no room for the terminator
      {40, 5, -E_BOUNDS, std::string("abcd\0", 5)},
      {3, 0, -E_BOUNDS, "-"},
      {-3, 5, 0, "-"},
  };
  for (const auto& c : cases) {
    Link k(Via::kMemory);
    uint8_t head[3] = {0x2a, static_cast<uint8_t>((c.len >> 8) & 0xff), static_cast<uint8_t>(c.len & 0xff)};
    ASSERT_EQ(w_qraw(k.req, head, 3), 0);
    if (c.len > 0) {
      ASSERT_EQ(w_qraw(k.req, pattern(c.len).c_str(), c.len), 0);
    }
    ASSERT_EQ(w_msg(k.req, 0x2b, 2, "ok"), 0);
    char body[8];
    std::memset(body, '-', sizeof body);
    int code = 0, len = 0;
    EXPECT_EQ(r_msg(k.srv, &code, &len, body, c.size), c.result) << c.len;
    EXPECT_EQ(code, 0x2a);
    EXPECT_EQ(len, c.len);
    if (c.body == "-") {
      EXPECT_EQ(body[0], '-');
    } else {
      std::string expect = c.body;
      for (size_t i = 0; i + 1 < expect.size(); ++i) expect[i] = pattern(c.len)[i];
      EXPECT_EQ(std::string(body, expect.size()), expect) << c.len;
    }
    ASSERT_EQ(r_msg(k.srv, &code, &len, body, sizeof body), 0);  // in step
    EXPECT_EQ(code, 0x2b);
    EXPECT_STREQ(body, "ok");
  }
}

TEST(Message, RequestRunsTheInProcessServer) {
  static int calls = 0;
  calls = 0;
  ChanCallback server = [] {
    ++calls;
    int code = 0, len = 0;
    char body[64];
    int r = r_msg(Link::kReq, &code, &len, body, sizeof body);
    if (r < 0) return r;
    char extra[4] = {};
    if (code == 2 && (r = r_qraw(Link::kReq, extra, 3)) < 0) return r;
    std::string answer = std::string(body) + extra;
    return w_stblk(Link::kReq, answer.data(), static_cast<int>(answer.size()));
  };
  Link k(Via::kMemory, server);
  setbufsz(k.req, 100);
  ASSERT_EQ(w_req(k.req, 1, "ping", 4), 0);
  char out[16] = {};
  EXPECT_EQ(r_stblk(k.req, out, sizeof out), 4);
  EXPECT_EQ(std::string(out, 4), "ping");
  const void* blocks[] = {"x", "yz"};
  int lens[] = {1, 2};
  ASSERT_EQ(w_reqv(k.req, 2, "ab", 2, 2, blocks, lens), 0);
  EXPECT_EQ(r_stblk(k.req, out, sizeof out), 5);
  EXPECT_EQ(std::string(out, 5), "abxyz");
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(w_msg(k.req, 1, 1, "q"), 0);
  EXPECT_EQ(calls, 2);  // w_msg alone does not run the server
}

// ---- texts ----

TEST(Texts, LengthsBeyondTheirFormAreRefused) {
  Link k(Via::kMemory);
  std::string t256(256, 'a'), t1023(1023, 'b');
  EXPECT_EQ(w_str(k.srv, t256.c_str()), -E_BOUNDS);
  EXPECT_EQ(w_qstr(k.req, t256.c_str()), -E_BOUNDS);
  EXPECT_EQ(w_qsstr(k.req, t1023.c_str()), -E_BOUNDS);
  ASSERT_EQ(w_qsstr(k.req, t1023.c_str() + 1), 0);  // 1022 bytes
  char buf[kText2Size];
  EXPECT_EQ(r_qsstr(k.srv, buf), 1022);
  // A received Text2 of 1024 bytes is dropped whole.
  uint8_t head[2] = {0x04, 0x00};
  ASSERT_EQ(w_qraw(k.req, head, 2), 0);
  std::string t1024(1024, 'c');
  ASSERT_EQ(w_qraw(k.req, t1024.data(), 1024), 0);
  ASSERT_EQ(w_qlong(k.req, 77), 0);
  EXPECT_EQ(r_qsstr(k.srv, buf), -E_BOUNDS);
  int32_t l = 0;
  ASSERT_EQ(r_qlong(k.srv, &l), 0);
  EXPECT_EQ(l, 77);
}

TEST(WireString, Forms) {
  struct Case {
    const char* text;
    int room;
    int result;
    std::string hex;
  } cases[] = {
      {"abc", 64, 7, "00050003616263"},
      {"", 64, 4, "00020000"},
      {"\xe9t\xe9", 64, 9, "00070003c3a974c3a9"},
      {"abc", 6, 5, "0003000161"},  // room - 4 bounds the UTF-8 as atou8 does
      {"abc", 4, 0, ""},
  };
  for (const Case& c : cases) {
    uint8_t buf[64];
    std::memset(buf, 0xee, sizeof buf);
    int n = put_str(buf, c.room, c.text);
    EXPECT_EQ(n, c.result) << c.text;
    EXPECT_EQ(hex(buf, n > 0 ? static_cast<size_t>(n) : 0), c.hex) << c.text;
    EXPECT_EQ(buf[c.room < 64 ? c.room : 63], 0xee) << "past the room";
  }
  uint8_t buf[16];
  EXPECT_EQ(put_wstr(buf, 16, u"\u20acx"), 8);
  EXPECT_EQ(hex(buf, 8), "00060002e282ac78");
}

// ---- values ----

// A "|" item of n bytes (counted form), as a peer sends it.
std::string binary_item(int n, int k) {
  std::string item = {'\x7c', static_cast<char>(k), static_cast<char>(n >> 24),
                      static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
  for (int i = 0; i < n; ++i) item += static_cast<char>(i * 13 + 1);
  return item;
}

TEST(Value, BinaryIntoAValueKeepsWhatItsBufferHolds) {
  struct Case {
    int sent;
    int k;
    int capacity;
    int kept;
  } cases[] = {{3000, 2, 1024, 1020}, {10, 0, 1024, 10}, {1020, 0, 1024, 1020},
               {0, 0, 8, 0}, {5, 0, 4, 0}};
  for (const Case& c : cases) {
    Link k(Via::kMemory);
    const std::string item = binary_item(c.sent, c.k);
    ASSERT_EQ(w_raw(k.srv, item.data(), static_cast<int>(item.size())), 0);
    ASSERT_EQ(w_byte(k.srv, '!'), 0);
    std::vector<uint8_t> area(static_cast<size_t>(c.capacity), 0);
    TypedValue dst{};
    dst.binary = area.data();
    dst.integer = c.capacity;
    EXPECT_EQ(r_val(k.req, &dst), VT_BINARY) << c.sent;
    const int stored = (area[0] << 24) | (area[1] << 16) | (area[2] << 8) | area[3];
    EXPECT_EQ(stored, c.kept) << c.sent;
    EXPECT_EQ(std::memcmp(area.data() + 4, item.data() + 6, static_cast<size_t>(c.kept)), 0);
    uint8_t next = 0;
    ASSERT_EQ(r_byte(k.req, &next), 0);
    EXPECT_EQ(next, '!');
  }
}

TEST(Value, BinaryWithoutABufferIsReadAndRefused) {
  Link k(Via::kMemory);
  uint8_t bin[8] = {0, 0, 0, 4, 1, 2, 3, 4};
  TypedValue src{};
  src.type = VT_BINARY;
  src.binary = bin;
  src.integer = 8;
  ASSERT_EQ(w_val(k.srv, &src), 0);
  ASSERT_EQ(w_byte(k.srv, '!'), 0);
  TypedValue dst{};
  EXPECT_EQ(r_val(k.req, &dst), -E_INVALID);
  uint8_t next = 0;
  ASSERT_EQ(r_byte(k.req, &next), 0);
  EXPECT_EQ(next, '!');
}

TEST(Value, BinaryKeptInTheScratchBufferTakesARoundedUpSizeCode) {
  // The sender's size code is the smallest that holds the binary; the
  // scratch buffer keeps the whole of it whatever that code was.
  struct Case {
    int sent;
    int k;
  } cases[] = {{0, 0}, {1020, 0}, {1021, 1}, {3000, 2}, {5000, 3}, {100, 5}};
  for (const Case& c : cases) {
    Link k(Via::kMemory);
    const std::string item = binary_item(c.sent, c.k);
    ASSERT_EQ(w_raw(k.srv, item.data(), static_cast<int>(item.size())), 0);
    TypedValue dst{};
    ASSERT_EQ(r_valb(k.req, &dst), VT_BINARY) << c.sent;
    ASSERT_NE(dst.binary, nullptr);
    EXPECT_EQ(dst.integer, c.sent + 4);
    EXPECT_EQ(std::memcmp(dst.binary, item.data() + 2, item.size() - 2), 0) << "the whole binary";
  }
  // A binary written by w_val comes back the same way.
  Link k(Via::kMemory);
  uint8_t bin[7] = {0, 0, 0, 3, 'a', 'b', 'c'};
  TypedValue src{};
  src.type = VT_BINARY;
  src.binary = bin;
  src.integer = 7;
  ASSERT_EQ(w_val(k.srv, &src), 0);
  TypedValue dst{};
  ASSERT_EQ(r_valb(k.req, &dst), VT_BINARY);
  EXPECT_EQ(std::memcmp(dst.binary, bin, 7), 0);
}

TEST(Value, ItemsThatCannotBeFollowedBreakTheChannel) {
  using std::string;
  const string cases[] = {
      string("\x7f\x00", 2),                           // type code 383: no such type
      string("\x01\x00", 2),                           // 257
      string("\x7c\x15\0\0\0\0", 6),                   // "|" with size code 21: no field
      string("\x7d\x00\0\0\x03\xfd", 6),               // "}" of 1021 bytes in a 1024-byte field
      string("\x7c\x00\xff\xff\xff\xff", 6),           // a negative count
  };
  for (const string& item : cases) {
    Link k(Via::kMemory);
    ASSERT_EQ(w_raw(k.srv, item.data(), static_cast<int>(item.size())), 0);
    ASSERT_EQ(w_raw(k.srv, "more", 4), 0);
    Val v("i:1");
    EXPECT_EQ(r_val(k.req, v.get()), -E_BADANSWER) << hex(reinterpret_cast<const uint8_t*>(item.data()), item.size());
    EXPECT_EQ(value_text(v.get()), "i:1");
    uint8_t b = 0;
    EXPECT_EQ(r_byte(k.req, &b), -E_CHANNEL) << "the channel is broken";
  }
}

TEST(Value, FieldErrorsLeaveTheStreamInStep) {
  Link k(Via::kMemory);
  // A long text whose UTF-8 is bad, then a short text of 2 characters.
  const std::string item = std::string("\x7d\x00\0\0\0\x02\xc3\x28", 8) + std::string("\x7a\x02\0a\0b\0\0", 8);
  ASSERT_EQ(w_raw(k.srv, item.data(), static_cast<int>(item.size())), 0);
  Val v;
  EXPECT_EQ(r_val(k.req, v.get()), -E_BOUNDS);
  EXPECT_EQ(r_val(k.req, v.get()), VT_LONGTEXT);
  EXPECT_EQ(value_text(v.get()), "t:ab");
}

TEST(Value, AValueLargerThanItsAreaIsRefused) {
  Link k(Via::kMemory);
  Val fits("t:"), too_big("t:");
  fits.set_text(std::u16string(1497, u'x'));     // 2 + 4 + 1497 bytes: the whole area
  too_big.set_text(std::u16string(1498, u'x'));
  EXPECT_EQ(w_val(k.srv, too_big.get()), -E_BOUNDS);
  ASSERT_EQ(w_val(k.srv, fits.get()), 0);
  Val got;
  EXPECT_EQ(r_val(k.req, got.get()), VT_LONGTEXT);  // nothing of the refused one was sent
  EXPECT_EQ(wst_len(got->text), 1497);
}

// ---- the peer's end ----

TEST(Hangup, SocketsRingsAndMemoryChannelsEndWithTheirOwnCode) {
  for (Via via : {Via::kMemory, Via::kUnixStream, Via::kTcp, Via::kRing}) {
    Link k(via);
    ASSERT_EQ(w_raw(k.srv, "a", 1), 0);
    k.close_server_side();
    uint8_t b = 0;
    ASSERT_EQ(r_byte(k.req, &b), 0);
    raz_err();
    EXPECT_EQ(r_byte(k.req, &b), -E_CHANNEL) << testing::via_name(via);
    EXPECT_EQ(err_last(), E_CHANNEL);
    if (via == Via::kMemory) continue;
    // A write to a peer that has gone: a TCP peer may take one more write
    // before it resets the connection.
    int r = 0;
    for (int i = 0; i < 1000 && r == 0; ++i) r = w_qraw(k.req, "xyz", 3);
    EXPECT_EQ(r, -E_CHANNEL) << testing::via_name(via);
  }
}

TEST(HangupDeathTest, DescriptorChannelEndsTheProcessAtEndOfFile) {
  EXPECT_EXIT(
      {
        Link k(Via::kPipes);
        k.close_server_side();
        uint8_t b = 0;
        r_byte(k.req, &b);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "");
}

TEST(HangupDeathTest, ALifelineRingEndsTheProcessWhenItsPeerHasGone) {
  EXPECT_EXIT(
      {
        Link k(Via::kRing);
        ComChannel* ch = chnptr(k.req);
        auto* end = reinterpret_cast<RingEnd*>(ch->req_r);
        chn_ring(k.req, end, end->watch, end->keep, 1);
        k.close_server_side();
        uint8_t b = 0;
        r_byte(k.req, &b);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "");
}

TEST(HangupDeathTest, DescriptorChannelEndsTheProcessWhenItsReaderIsGone) {
  EXPECT_EXIT(
      {
        Link k(Via::kPipes);
        k.close_server_side();
        w_qraw(k.req, "abc", 3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "");
}

}  // namespace
}  // namespace tmr
