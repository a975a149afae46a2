// event_wait_test.cpp - the answer reader of the event wait over answers
// written on a memory channel, and the background session's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "ui/channel/channel.h"
#include "ui/decode/answer_channel_testkit.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

// The last web-service request the reader passed on: its code and body length (-1 until one is
// served).
int g_ws_code = 0;
int g_ws_len = -1;
int ws(int code, const uint8_t*, int len) {
  g_ws_code = code;
  g_ws_len = len;
  return 0;
}

TEST(AnswerReader, Table) {
  sig_set(nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(inicom(nullptr, nullptr), 0);
  const Bytes v0 = {0x2e, 0, 0, 0, 0, 0};  // typed integer 0
  struct Case {
    const char* what;
    int level;
    // Level above 64: a count byte, a BE16 length, then the body. Levels 2 to 64: BE16 length,
    // then the body. Level 1: a one-byte length.
    Bytes after_value;  // count byte(s), length and body
    int code;
    std::string desig;  // first 4 bytes in hex and the number
    int data_len;       // stored BE16 length (-1: nothing stored)
    int size;           // data buffer size
    Bytes data;         // stored data
  } const cases[] = {
      {"code 1030 is 6", 66, {0, 0, 2, 4, 6}, 6, "00000000/0", 0, 64, {}},
      {"code alone clears", 5, {0, 2, 4, 9}, 9, "00000000/0", 0, 64, {}},
      {"2 + 5 bytes: data only", 5, {0, 7, 4, 1, 1, 2, 3, 4, 5}, 1, "00000000/0", 5, 64,
       {1, 2, 3, 4, 5}},
      {"designation and data", 66, {0, 0, 10, 4, 2, 'A', 'B', 0, 0, 0, 9, 'x', 'y'}, 2,
       "41420000/9", 2, 64, {'x', 'y'}},
      {"buffer of 1 gets nothing", 66, {0, 0, 4, 4, 1, 'x', 'y'}, 1, "00000000/0", -1, 1, {}},
      {"buffer too small: length only", 66, {0, 0, 6, 4, 1, 1, 2, 3, 4}, 1, "00000000/0", 4, 4,
       {}},
      {"old client: text and two numbers", 1, {10, 0, 3, 0, 'F', 0, 0, 0, 5, 0, 6}, 3,
       "46000000/5", 0, 64, {}},
      {"old client: text then data", 1, {8, 0, 3, 0, 'F', 0, 0, 'd', 'a'}, 3, "46000000/0", 2,
       64, {'d', 'a'}},
      {"extra values above 64", 66, {2, 0x2e, 0, 0, 0, 0, 1, 0x2e, 0, 0, 0, 0, 2, 0, 2, 4, 3}, 3,
       "00000000/0", 0, 64, {}},
      {"negative code", 66, {0, 0, 2, 0xff, 0xfe}, -2, "00000000/0", 0, 64, {}},
  };
  for (const Case& c : cases) {
    int ch = answer_channel(c.level);
    ASSERT_GE(ch, 0);
    ASSERT_EQ(w_raw(ch, v0.data(), static_cast<int>(v0.size())), 0);
    ASSERT_EQ(w_raw(ch, c.after_value.data(), static_cast<int>(c.after_value.size())), 0);
    EvalTemp value;
    uint8_t desig[18];
    // The fill bytes make any byte the reader fails to clear or write show up in the checks.
    std::memset(desig, 0x55, sizeof desig);
    uint8_t data[64];
    std::memset(data, 0x77, sizeof data);
    int code = 12345;
    ASSERT_EQ(cli_rdans(ch, &value.v, desig, data, c.size, &code), 0) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    char d[32];
    int16_t no;
    // The number lies at bytes 14 and 15 in host order, as the reader copies it.
    std::memcpy(&no, desig + 14, 2);
    std::snprintf(d, sizeof d, "%02x%02x%02x%02x/%d", desig[0], desig[1], desig[2], desig[3], no);
    EXPECT_EQ(d, c.desig) << c.what;
    if (c.data_len < 0) {
      EXPECT_EQ(data[0], 0) << c.what;  // cleared, nothing stored
    } else {
      EXPECT_EQ((data[0] << 8) | data[1], c.data_len) << c.what;
      EXPECT_EQ(Bytes(data + 2, data + 2 + c.data.size()), c.data) << c.what;
    }
    uint8_t b;
    // One more byte must fail, which proves the answer was consumed to its end. raz_err drops the
    // error of that read.
    EXPECT_NE(r_raw(ch, &b, 1), 0) << c.what << ": the answer was read whole";
    raz_err();
    chnfree(ch);
  }
}

TEST(AnswerReader, LongBodyIsReadWholeAndCut) {
  int ch = answer_channel(66);
  ASSERT_GE(ch, 0);
  // Of the 5000 bytes, 4096 are kept and 904 are read in pieces and dropped. Body bytes 4, 8 give
  // 1032, so the code is 8.
  const uint8_t head[] = {0x2e, 0, 0, 0, 0, 0, 0, 0x13, 0x88};  // L = 5000
  ASSERT_EQ(w_raw(ch, head, sizeof head), 0);
  std::vector<uint8_t> body(5000, 'b');
  body[0] = 4, body[1] = 8;
  ASSERT_EQ(w_raw(ch, body.data(), 5000), 0);
  const uint8_t next[] = {0x2e, 0, 0, 0, 0, 0, 0, 0, 2, 4, 9};
  ASSERT_EQ(w_raw(ch, next, sizeof next), 0);
  EvalTemp value;
  uint8_t desig[18], data[16];
  int code = 0;
  ASSERT_EQ(cli_rdans(ch, &value.v, desig, data, sizeof data, &code), 0);
  EXPECT_EQ(code, 8);
  ASSERT_EQ(cli_rdans(ch, &value.v, desig, data, sizeof data, &code), 0);
  EXPECT_EQ(code, 9);  // the stream stayed in step
  chnfree(ch);
}

TEST(AnswerReader, WebServiceRequestIsServed) {
  int ch = answer_channel(66);
  ASSERT_GE(ch, 0);
  cli_set_wsreq(ws);
  // Length 11, code bytes 4 and 54 (1078 - 1024 = 54). The handler gets the body from byte 8 on,
  // which is the 3 bytes "tgt".
  const uint8_t a[] = {0x2e, 0, 0, 0, 0, 0, 0, 0, 11, 4, 54, 0, 0, 0, 0, 0, 0, 't', 'g', 't'};
  ASSERT_EQ(w_raw(ch, a, sizeof a), 0);
  EvalTemp value;
  uint8_t desig[18], data[16];
  int code = 0;
  ASSERT_EQ(cli_rdans(ch, &value.v, desig, data, sizeof data, &code), 0);
  // cli_rdans itself returns 54; only cli_wait reads on past it.
  EXPECT_EQ(code, 54);
  EXPECT_EQ(g_ws_code, 54);
  EXPECT_EQ(g_ws_len, 3);
  // Unset so that later answers with codes 53 or 54 do not reach ws.
  cli_set_wsreq(nullptr);
  chnfree(ch);
}

TEST(AnswerReader, CutAnswerIsAnError) {
  int ch = answer_channel(66);
  ASSERT_GE(ch, 0);
  // The length announces 9 body bytes but only one follows, so the body read fails.
  const uint8_t a[] = {0x2e, 0, 0, 0, 0, 0, 0, 0, 9, 4};
  ASSERT_EQ(w_raw(ch, a, sizeof a), 0);
  EvalTemp value;
  uint8_t desig[18], data[16];
  int code = 0;
  EXPECT_EQ(cli_rdans(ch, &value.v, desig, data, sizeof data, &code), -E_CHANNEL);
  raz_err();
  chnfree(ch);
}

}  // namespace
}  // namespace tmr
