// handshake_test.cpp - golden bytes of the frames every side of a
// connection shares: first byte, credential block, launcher answer, port
// report and token frames.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"

namespace tmr {
namespace {

using testing::Link;
using testing::Via;

// Copies n bytes into a vector so whole frames compare in one EXPECT_EQ.
std::vector<uint8_t> bytes(const uint8_t* p, int n) { return {p, p + n}; }

// Everything waiting on the memory channel's request stream.
std::vector<uint8_t> drain_request(int c) {
  // Reads one byte at a time until r_qraw reports nothing more. The error that read leaves is
  // cleared so that later checks start clean.
  std::vector<uint8_t> out;
  uint8_t b;
  while (r_qraw(c, &b, 1) == 0) out.push_back(b);
  raz_err();
  return out;
}

// byte = (kind + 100 * mode) & 0xff, so 13 + 300 = 313 wraps to 57. Splitting takes mode = byte /
// 100 and kind = byte % 100, so 213 gives 13 and 2, and 100 gives 0 and 1.
TEST(FirstByte, KindPlusHundredTimesMode) {
  struct Row { int kind, mode, byte; } rows[] = {
      {3, 2, 203}, {13, 2, 213}, {6, 1, 106}, {7, 0, 7}, {13, 3, 57 /* 313 mod 256 */}};
  for (const Row& r : rows) EXPECT_EQ(cnx_qkind(r.kind, r.mode), r.byte) << r.kind;
  struct Split { int byte, kind, mode; } splits[] = {
      {103, 3, 1}, {3, 3, 0}, {213, 13, 2}, {99, 99, 0}, {100, 0, 1}};
  for (const Split& s : splits) {
    int kind = -1, mode = -1;
    cnx_split(s.byte, &kind, &mode);
    EXPECT_EQ(kind, s.kind) << s.byte;
    EXPECT_EQ(mode, s.mode) << s.byte;
  }
}

TEST(ServerKindTable, ProgramNames) {
  EXPECT_STREQ(srvknd_name(kKindStmfsq), "stmfsq");
  EXPECT_STREQ(srvknd_name(kKindStmldap), "stmldap");
  EXPECT_STREQ(srvknd_name(kKindTamrol), "tamrol");
  EXPECT_STREQ(srvknd_name(kKindTmrdwhat), "tmrdwhat");
  // Kinds 0, 12, 14 and 15 hold "" in the table, and indexes outside 0..15 also answer "".
  for (int k : {0, 12, 14, 15, -1, 16, 255}) EXPECT_STREQ(srvknd_name(k), "") << k;
}

TEST(CredBlock, GoldenEightBytes) {
  uint8_t b[kCredBlockMax];
  int n = cred_pack(b, "x", "me", "y");
  // The total 7 comes first, then three length-prefixed texts: 1 'x', 2 "me", 1 'y'. cred_split is
  // given the body after that total byte.
  EXPECT_EQ(bytes(b, n), (std::vector<uint8_t>{0x07, 0x01, 'x', 0x02, 0x6D, 0x65, 0x01, 'y'}));
  CredTexts t;
  ASSERT_EQ(cred_split(b + 1, b[0], &t), 0);
  EXPECT_STREQ(t.user, "x");
  EXPECT_STREQ(t.client_user, "me");
  EXPECT_STREQ(t.password, "y");
}

TEST(CredBlock, CapsKeepTheOneByteTotal) {
  std::string big(300, 'a');
  // The 300-byte names are capped to 84 each, and the password cap is 255 - 3 - 84 - 84 = 84. In
  // the second row it is 255 - 3 - 1 - 2 = 249. Empty texts pack as zero lengths.
  struct Row { std::string user, client, pw; int nu, nc, np; } rows[] = {
      {big, big, big, 84, 84, 84},
      {"u", "me", big, 1, 2, 249},
      {big, "", "", 84, 0, 0},
  };
  for (const Row& r : rows) {
    uint8_t b[kCredBlockMax];
    int n = cred_pack(b, r.user.c_str(), r.client.c_str(), r.pw.c_str());
    EXPECT_EQ(n, b[0] + 1);
    EXPECT_LE(b[0], 255);
    CredTexts t;
    ASSERT_EQ(cred_split(b + 1, b[0], &t), 0);
    EXPECT_EQ(strlen(t.user), static_cast<size_t>(r.nu));
    EXPECT_EQ(strlen(t.client_user), static_cast<size_t>(r.nc));
    EXPECT_EQ(strlen(t.password), static_cast<size_t>(r.np));
  }
}

TEST(CredBlock, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> bad[] = {
      {0x05, 'a', 'b'},                 // first length past the block
      {0x01, 'a', 0x01, 'b', 0x09},     // last length past the block
      {0x00, 0x00, 0x00, 0x07},         // bytes left over
      {0x00, 0x00},                     // a text missing
  };
  for (const auto& b : bad) {
    CredTexts t;
    raz_err();
    EXPECT_EQ(cred_split(b.data(), static_cast<int>(b.size()), &t), -E_BADANSWER);
    // On refusal the texts are cleared, never left half filled.
    EXPECT_STREQ(t.user, "");
  }
  CredTexts t;
  // With t = 0 the body is never read, so a null body passes.
  EXPECT_EQ(cred_split(nullptr, 0, &t), 0);
}

TEST(CredBlock, ChannelWriterAndReader) {
  Link link(Via::kTcp);
  ASSERT_EQ(w_credblk(link.req, "x", "me", "y"), 0);
  CredTexts t;
  // The reader returns the body length T = 7 from the block written above.
  EXPECT_EQ(r_credblk(link.srv, &t), 7);
  EXPECT_STREQ(t.client_user, "me");
  // An empty block: T = 0 and nothing more.
  uint8_t zero = 0;
  ASSERT_EQ(w_qraw(link.req, &zero, 1), 0);
  EXPECT_EQ(r_credblk(link.srv, &t), 0);
  EXPECT_STREQ(t.password, "");
}

TEST(LauncherAnswer, GoldenPidAndRefusal) {
  uint8_t b[kRefusalMax];
  // The pid goes out as four big-endian bytes.
  EXPECT_EQ(cnx_pack_pid(b, 0x01020304), 4);
  EXPECT_EQ(bytes(b, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  int n = cnx_pack_refusal(b, 5, "abcd");
  // The head -1 is FF FF FF FF. N = 9 covers the 4-byte code, 4 text bytes and the zero, followed
  // by code 5, the text and the zero.
  EXPECT_EQ(bytes(b, n), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0, 5, 'a', 'b',
                                               'c', 'd', 0}));
  n = cnx_pack_refusal(b, 1, std::string(400, 't').c_str());
  // A 400-byte text is cut so that N stays 255, which makes the frame 4 + 1 + 255 bytes.
  EXPECT_EQ(b[4], 255);
  EXPECT_EQ(n, 4 + 1 + 255);
}

TEST(LauncherAnswer, ReaderOnTheReplyStream) {
  Link link(Via::kMemory);
  CnxAnswer a;
  ASSERT_EQ(w_cnx_pid(link.srv, 4242), 0);
  EXPECT_EQ(r_cnx_answer(link.req, &a), 0);
  EXPECT_EQ(a.pid, 4242);

  ASSERT_EQ(w_cnx_refusal(link.srv, 13, "nope"), 0);
  // r_cnx_answer returns 1 for a refusal, with its code and text, and 0 for a pid.
  EXPECT_EQ(r_cnx_answer(link.req, &a), 1);
  EXPECT_EQ(a.code, 13);
  EXPECT_STREQ(a.text, "nope");

  // An answer of 0 is a refusal too.
  const uint8_t zero_answer[] = {0, 0, 0, 0, 6, 0, 0, 0, 2, 'z', 0};
  ASSERT_EQ(w_raw(link.srv, zero_answer, sizeof zero_answer), 0);
  EXPECT_EQ(r_cnx_answer(link.req, &a), 1);
  EXPECT_EQ(a.code, 2);
  EXPECT_STREQ(a.text, "z");
}

TEST(LauncherAnswer, ShortOrUnterminatedRefusals) {
  Link link(Via::kMemory);
  CnxAnswer a;
  // N = 3 is under the 5-byte minimum. The three bytes are still consumed, so the four 9s that
  // follow are read as the next answer's pid, 0x09090909.
  const uint8_t short_n[] = {0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 2, 3, 9, 9, 9, 9};
  ASSERT_EQ(w_raw(link.srv, short_n, sizeof short_n), 0);
  raz_err();
  EXPECT_EQ(r_cnx_answer(link.req, &a), -E_BADANSWER);
  EXPECT_EQ(r_cnx_answer(link.req, &a), 0);  // the N bytes were read: in step
  EXPECT_EQ(a.pid, 0x09090909);

  // N = 7 holds code 4 and "abc" with no zero. The text is kept but the answer is refused.
  const uint8_t no_zero[] = {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 4, 'a', 'b', 'c'};
  ASSERT_EQ(w_raw(link.srv, no_zero, sizeof no_zero), 0);
  EXPECT_EQ(r_cnx_answer(link.req, &a), -E_BADANSWER);
  EXPECT_STREQ(a.text, "abc");
}

TEST(PortReport, GoldenBytesAndPipe) {
  uint8_t b[kPortReportBytes];
  port_report_pack(b, 8080);
  // The tag 0x02 is followed by 8080 = 0x1F90, big-endian.
  EXPECT_EQ(bytes(b, 3), (std::vector<uint8_t>{0x02, 0x1F, 0x90}));
  int port = 0;
  EXPECT_EQ(port_report_parse(b, &port), 0);
  EXPECT_EQ(port, 8080);
  b[0] = 0x03;
  EXPECT_EQ(port_report_parse(b, &port), -E_BADANSWER);

  int p[2];
  ASSERT_EQ(sys_pipe(p), 0);
  ASSERT_EQ(port_report_write(p[1], 65535), 0);
  EXPECT_EQ(port_report_read(p[0], 1000, &port), 0);
  EXPECT_EQ(port, 65535);
  // Nothing comes: the time limit; the pipe ends: end of stream.
  EXPECT_EQ(port_report_read(p[0], 30, &port), -E_CHANNEL);
  sys_close(p[1]);
  EXPECT_EQ(port_report_read(p[0], 1000, &port), -E_CHANNEL);
  sys_close(p[0]);
}

TEST(TokenFrames, GoldenClientFrames) {
  Link link(Via::kMemory);
  ASSERT_EQ(tok_send(link.req, kTokClient, kTokContinue, "abc", 3), 0);
  // A 4-byte status 0x400 (kTokContinue), then a 4-byte length 3 and the token bytes.
  EXPECT_EQ(drain_request(link.req),
            (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 0, 3, 'a', 'b', 'c'}));
  ASSERT_EQ(tok_send(link.req, kTokClient, kTokContinue, nullptr, 0), 0);
  EXPECT_EQ(drain_request(link.req), (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 0, 0}));
  ASSERT_EQ(tok_send_error(link.req, kTokClient, 5, "xy"), 0);
  // An error frame carries status 5 * 65536 + 0x1000, then a 2-byte text length and the text.
  EXPECT_EQ(drain_request(link.req), (std::vector<uint8_t>{0, 5, 0x10, 0, 0, 2, 'x', 'y'}));
  EXPECT_EQ(tok_error_status(97), 0x611000);
  EXPECT_EQ(tok_error_number(0x5E1000), 94);
  EXPECT_EQ(tok_kind(5 * 65536 + 0x1000), kTokError);
  // A length above kTokenMax is refused before anything is sent.
  EXPECT_EQ(tok_send(link.req, kTokClient, kTokContinue, "x", kTokenMax + 1), -E_BOUNDS);
}

TEST(TokenFrames, ServerFramesReadByTheClient) {
  Link link(Via::kTcp);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_EQ(tok_send(link.srv, kTokServer, kTokLast, "tok", 3), 0);
  ASSERT_EQ(tok_send_error(link.srv, kTokServer, 5, "bad"), 0);
  int32_t s = 0;
  void* tok = nullptr;
  int32_t len = 0;
  char text[1024];
  // The client reads the server's frames in order: status, token into zone z, then the error
  // status and its text, whose length 3 is returned.
  ASSERT_EQ(tok_recv_status(link.req, kTokClient, &s), 0);
  EXPECT_EQ(s, kTokLast);
  ASSERT_EQ(tok_recv_token(link.req, kTokClient, z, &tok, &len), 0);
  ASSERT_EQ(len, 3);
  EXPECT_EQ(memcmp(tok, "tok", 3), 0);
  ASSERT_EQ(tok_recv_status(link.req, kTokClient, &s), 0);
  EXPECT_EQ(tok_error_number(s), 5);
  EXPECT_EQ(tok_recv_text(link.req, kTokClient, text), 3);
  EXPECT_STREQ(text, "bad");
  tmg_free(z);
}

TEST(TokenFrames, PeerLengthsAreCapped) {
  Link link(Via::kMemory);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  void* tok = nullptr;
  int32_t len = 0;
  char text[1024];
  // A text of 2000 bytes is dropped whole: the next frame is read in step.
  std::vector<uint8_t> t = {0x07, 0xD0};
  t.resize(2 + 2000, 'q');
  t.insert(t.end(), {0, 0, 8, 0});
  ASSERT_EQ(w_qraw(link.req, t.data(), static_cast<int>(t.size())), 0);
  EXPECT_EQ(tok_recv_text(link.srv, kTokServer, text), -E_BOUNDS);
  int32_t s = 0;
  ASSERT_EQ(tok_recv_status(link.srv, kTokServer, &s), 0);
  EXPECT_EQ(s, kTokLast);
  // A token block above 64 KiB is refused before anything is allocated.
  const uint8_t huge[] = {0, 1, 0, 1};
  ASSERT_EQ(w_qraw(link.req, huge, 4), 0);
  raz_err();
  EXPECT_EQ(tok_recv_token(link.srv, kTokServer, z, &tok, &len), -E_KERBEROS);
  EXPECT_STREQ(err_name(), "token length");
  EXPECT_EQ(tok, nullptr);
  tmg_free(z);
}

}  // namespace
}  // namespace tmr
