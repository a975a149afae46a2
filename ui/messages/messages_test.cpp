// messages_test.cpp - every message the encoders write, decoded again by
// the client node tables (cli_decode) to the fields the node's callback
// receives, and the bytes of each at levels 66 and 1.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/values/values.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {
namespace {

// What a callback received.
struct Seen {
  int node = -1;
  int code = -1;
  std::string body;  // the whole message body, in hex
  std::vector<int32_t> nums;
  std::vector<std::string> texts;
  std::string desig;  // "b0 b1 b2 b3 / number"
  std::vector<int> list;
};
std::vector<Seen> g_seen;
int g_level = 66;

// Lowercase two-digit hex with single spaces and no leading space, so {0x0e, 0x3c} gives "0e 3c";
// the 4-byte buffer holds " ff" and its terminator.
std::string hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    s += b;
  }
  return s;
}

// The nodes whose encoders wait for a dialog answer after sending; capture writes that answer onto
// the channel for them alone.
bool is_dialog(int node) {
  for (int n : {65, 61, 62, 63, 64, 115, 132, 147, 22})
    if (n == node) return true;
  return false;
}

// Records the fields; answers what waits for an answer at the test level.
int capture(CliCursor* cur, int node) {
  Seen s;
  s.node = node;
  s.code = cur->code;
  s.body = hex(cur->body, cur->len);
  const CliFields& f = cur->f;
  s.nums.assign(f.num, f.num + f.nnum);
  for (int i = 0; i < f.ntext; ++i)
    s.texts.emplace_back(reinterpret_cast<const char*>(f.text[i].p), f.text[i].bytes);
  if (f.has_desig)
    s.desig = hex(f.desig, 4) + " / " + std::to_string(f.desig_no);
  // List entries are rebuilt from big-endian byte pairs and cast to int16_t, so 0xff 0xff reads as
  // -1.
  for (int i = 0; i < f.list_count; ++i)
    s.list.push_back(static_cast<int16_t>((f.list[2 * i] << 8) | f.list[2 * i + 1]));
  g_seen.push_back(s);
  if (is_dialog(node)) {
    // Typed integer 7, (count 0), the code 1 (and "ok" as data).
    const uint8_t v[] = {0x2e, 0, 0, 0, 0, 7};
    w_raw(cur->chan, v, sizeof v);
    // The extra zero byte is written only above level 64, so it goes out at the default 66 and not
    // at level 1.
    if (g_level > 64) w_byte(cur->chan, 0);
    // Level 2 and above gets the first answer layout, older clients the second; either carries the
    // "ok" data that the edit case expects to find in its text.
    if (g_level >= 2) {
      const uint8_t a[] = {0, 10, 4, 1, 0, 0, 0, 0, 0, 0, 'o', 'k'};
      w_raw(cur->chan, a, sizeof a);
    } else {
      const uint8_t a[] = {6, 0, 1, 0, 0, 'o', 'k'};
      w_raw(cur->chan, a, sizeof a);
    }
  }
  cr_drop(cur);
  if (node == kCliNode14_60) return 1;
  if (node == kCliNode17_19) {
    // These values become the cli_blk answer: the blk case checks v[0] is 11 and v[3] is -1, and
    // that v[4] keeps its 5.
    cur->f.out[0] = 11, cur->f.out[1] = 12, cur->f.out[2] = 13, cur->f.out[3] = -1;
    return 1;
  }
  return 0;
}

class Encoders : public ::testing::Test {
 protected:
  void SetUp() override {
    sig_set(nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(inicom(nullptr, nullptr), 0);
    cli_test_reset();
    // Mode 4 sets the bit ini_cli tests with kSessModeBack, so it returns 1 before the version
    // exchange; "APP" becomes window 1's title.
    int32_t mode = 4;
    char t[12][256] = {};
    std::strcpy(t[0], "APP");
    uint8_t date[3] = {};
    ASSERT_EQ(ini_cli(t[0], &mode, t[1], nullptr, t[2], t[3], t[4], date, t[5], t[6], t[7],
                      t[8], t[9]),
              1);
    CliCallback all[kCliNodes];
    // Every leaf node records through capture; the class nodes below stay null so decoding walks
    // on to a leaf.
    for (auto& c : all) c = capture;
    for (int n : {kCliNodeRoot, kCliNode14, kCliNode17, kCliNode18, kCliNode14_1, kCliNode19})
      all[n] = nullptr;  // the class nodes lead on to the leaves
    cpy_cbtab(all);
    // Cleared after the opening so the messages ini_cli sent (14/1/1, window 1, its title) are not
    // seen by any case.
    g_seen.clear();
  }
  void TearDown() override {
    if (cli_chan() >= 0) cli_close(0);
    cli_test_reset();
    g_level = 66;
  }
  // Sets both the channel's protocol level and the designation encoder, because the encoders read
  // the level but msg_desig goes through the installed encoder; changing one alone mixes forms.
  void level(int l) {
    g_level = l;
    chnsver(cli_chan(), l);
    set_desig_encoder(l < 2 ? cli_desig0 : cli_desig);
  }
};

// bytes66 and bytes1 are the hex body at levels 66 and 1; desig is compared only when not empty.
struct Case {
  const char* what;
  std::function<int()> send;
  int node;
  std::vector<int32_t> nums;
  std::vector<std::string> texts;
  std::string desig;
  std::string bytes66;
  std::string bytes1;  // empty: not sent below level 2
};

// "AB" with zero padding and number 7: at level 66 cli_desig writes 41 42 00 00 00 07; at level 1
// cli_desig0 writes the text as 00 04 00 02 41 42, then 00 07 00 00 since the number is not 0.
FieldDesig field() {
  FieldDesig d{};
  std::memcpy(d.text, "AB", 2);
  d.number = 7;
  return d;
}

const std::u16string kTi = u"Ti", kTx = u"Tx";

std::vector<Case> cases() {
  return {
      {"window opening", [] { return win_msg(0, 3, 0, '9'); }, 28, {0}, {}, "03 00 00 00 / 0",
       "0e 3c 03 00 00 00 00 00 00", "0e 3c 00 03 00 01 03 00 00"},
      {"window opening '=' 3", [] { return win_msg(1, 2, 3, '='); }, 28, {6}, {},
       "02 00 00 00 / 0", "0e 3c 02 00 00 00 00 00 06", "0e 3c 00 03 00 01 02 06 01"},
      {"window title", [] { return win_title(2, kTi.c_str()); }, 168, {}, {"Ti"},
       "02 00 00 00 / 0", "0e 33 02 00 00 00 00 00 00 04 00 02 54 69",
       "0e 32 00 03 00 01 02 00 04 00 02 54 69"},
      {"field text 51", [] { FieldDesig d = field(); return fld_txt51(&d, kTx.c_str()); }, 168,
       {}, {"Tx"}, "41 42 00 00 / 7", "0e 33 41 42 00 00 00 07 00 04 00 02 54 78",
       "0e 33 00 04 00 02 41 42 00 07 00 00 00 04 00 02 54 78"},
      {"field text 52", [] { FieldDesig d = field(); return fld_txt52(&d, kTx.c_str()); }, 25,
       {}, {"Tx"}, "41 42 00 00 / 7", "0e 34 41 42 00 00 00 07 00 04 00 02 54 78",
       "0e 34 00 04 00 02 41 42 00 07 00 00 00 04 00 02 54 78"},
      {"help", [] { return cli_help(kTx.c_str()); }, 58, {}, {"Tx"}, "",
       "0e 01 03 00 04 00 02 54 78", "0e 01 03 00 04 00 02 54 78"},
      {"info", [] { return cli_info(5, 9, kTi.c_str(), kTx.c_str()); }, 73, {0, 9, 1029},
       {"Ti", "Tx"}, "01 00 00 00 / 0",
       "0e 01 47 01 00 00 00 00 00 00 00 09 00 04 00 02 54 69 00 04 00 02 54 78 04 05",
       "0e 01 47 00 00 09 00 04 00 02 54 69 00 04 00 02 54 78 04 05"},
      {"code table entry", [] { return cli_tsu('#', "ab", "cd") > 0 ? 0 : -1; }, 137, {'#'},
       {"ab", "cd"}, "", "0e 22 23 00 04 00 02 61 62 00 04 00 02 63 64",
       "0e 22 23 00 04 00 02 61 62 00 04 00 02 63 64"},
      {"colour", [] { FieldDesig d = field(); return cli_color(&d, 0x1234); }, 26, {0x34}, {},
       "41 42 00 00 / 7", "11 43 41 42 00 00 00 07 34", ""},
      {"nap", [] { return cli_nap("hop"); }, 152, {}, {"hop"}, "",
       "0e 1a 00 05 00 03 68 6f 70", "0e 1a 00 05 00 03 68 6f 70"},
      {"box", [] { return cli_box(4, kTi.c_str(), kTx.c_str(), 2, 1) == 7 ? 0 : -1; }, 65,
       {12, 2, 1}, {"Tx", "Ti"}, "", "0e 01 08 0c 02 00 04 00 02 54 78 00 04 00 02 54 69 01",
       "0e 01 08 0c 02 00 04 00 02 54 78 00 04 00 02 54 69"},
      {"edit", [] {
         // The buffer has the 256 bytes cli_edit's text needs; capture's "ok" answer must replace
         // "ab" and the dialog code must be 1.
         char t[256] = "ab";
         int r = cli_edit(1, t);
         return r == 1 && std::strcmp(t, "ok") == 0 ? 0 : -1;
       },
       147, {1}, {"ab"}, "", "11 12 01 00 04 00 02 61 62", "0e 1e 04 00 04 00 02 61 62"},
      {"interrupt poll", [] { return cli_inter(); }, 38, {}, {}, "", "11 05", "11 05"},
      {"blk", [] {
         int32_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         // Two groups fit the cap of 8; the answer's group count of 1 is the return value and only
         // the first group's four values are replaced.
         int r = cli_blk(2, v, 8);
         return r == 1 && v[0] == 11 && v[3] == -1 && v[4] == 5 ? 0 : -1;
       },
       159, {}, {}, "",
       "11 13 00 08 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08",
       "11 13 00 08 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08"},
      {"designation message", [] {
         uint8_t buf[64];
         FieldDesig d = field();
         // zon_msg only builds the body into buf, so the case sends it itself with code byte 0.
         int n = zon_msg(buf, sizeof buf, reinterpret_cast<const uint8_t*>(&d));
         return n > 0 ? w_req(cli_chan(), 0, buf, n) : n;
       },
       115, {}, {}, "41 42 00 00 / 7", "0e 1e 41 42 00 00 00 07",
       "0e 1e 01 00 04 00 02 41 42 00 07 00 00"},
      {"window close", [] { return win_close(4); }, 20, {}, {}, "04 00 00 00 / 0",
       "0e 14 04 00 00 00 00 00", "0e 14 00 03 00 01 04"},
      {"call Report", [] { return cli_call("#", 97, ""); }, 32, {0, 0}, {"", "", ""}, "",
       "12 01 00 00 00 02 00 00 00 02 00 00 00 02 00 00",
       "12 01 00 00 00 02 00 00 00 02 00 00 00 02 00 00"},
      {"call Callui", [] { return cli_call(nullptr, 174, ""); }, 2, {}, {}, "", "12 0c", "12 0c"},
      {"long text", [] {
         FieldDesig d = field();
         // Below level 2 cli_ltext returns 0 and sends nothing, which is why this case's bytes1 is
         // empty.
         return cli_ltext(&d, u"a", u"b", u"c", u"long");
       },
       87, {}, {"a", "b", "c"}, "41 42 00 00 / 7",
       "0e 01 57 41 42 00 00 00 07 00 03 00 01 61 00 03 00 01 62 00 03 00 01 63", ""},
  };
}

TEST_F(Encoders, EveryMessageDecodesToItsFieldsAtLevel66) {
  for (const Case& c : cases()) {
    g_seen.clear();
    // Clears the error state so one case's failure does not leak into the next.
    raz_err();
    EXPECT_GE(c.send(), 0) << c.what;
    ASSERT_FALSE(g_seen.empty()) << c.what;
    // The last message is checked because some sends produce more than one.
    const Seen& s = g_seen.back();
    EXPECT_EQ(s.node, c.node) << c.what;
    EXPECT_EQ(s.body, c.bytes66) << c.what;
    // For the blk message, the decoded list of BE16 values is compared instead of the numbers.
    if (c.node == 159) {
      EXPECT_EQ(s.list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << c.what;
    } else {
      EXPECT_EQ(s.nums, c.nums) << c.what;
    }
    EXPECT_EQ(s.texts, c.texts) << c.what;
    if (!c.desig.empty()) {
      EXPECT_EQ(s.desig, c.desig) << c.what;
    }
    // The long text's block outside the message was taken by the
    // in-process client: nothing is left on the request stream.
    if (c.node == 87) {
      uint8_t b;
      // An empty request stream reads as -E_CHANNEL; that error is then cleared.
      EXPECT_EQ(r_qraw(cli_chan(), &b, 1), -E_CHANNEL);
      raz_err();
    }
  }
}

TEST_F(Encoders, OldClientFormsAtLevel1) {
  level(1);
  for (const Case& c : cases()) {
    g_seen.clear();
    raz_err();
    EXPECT_GE(c.send(), 0) << c.what;
    if (c.bytes1.empty()) {
      // A case with empty bytes1 must send nothing at level 1.
      EXPECT_TRUE(g_seen.empty()) << c.what << " is sent below level 2";
      continue;
    }
    ASSERT_FALSE(g_seen.empty()) << c.what;
    // 14/20 is followed by 14/22 below level 2.
    const Seen& s = c.node == 20 ? g_seen.front() : g_seen.back();
    EXPECT_EQ(s.body, c.bytes1) << c.what;
  }
}

TEST_F(Encoders, WindowStackMovesWithoutDuplicates) {
  win_reset();
  for (int w : {1, 2, 3}) win_push(w);
  // Pushing a window already on the stack moves it to the front instead of adding it twice: 1, 3,
  // 2 follows.
  win_push(1);
  EXPECT_EQ(win_at(0), 1);
  EXPECT_EQ(win_at(1), 3);
  EXPECT_EQ(win_at(2), 2);
  EXPECT_EQ(win_at(3), 0);
  win_reset();
  // After 100 pushes, window 1 is gone and index 99 reads 0, so the stack keeps at most 99
  // windows; win_pop(50) then closes the gap behind window 50.
  for (int w = 1; w <= 100; ++w) win_push(w);
  EXPECT_EQ(win_at(0), 100);
  EXPECT_EQ(win_at(98), 2);  // window 1 fell off
  EXPECT_EQ(win_at(99), 0);
  win_pop(50);
  EXPECT_EQ(win_at(50), 49);
}

TEST_F(Encoders, BlkSendsAtMost187GroupsAndBoundsTheAnswer) {
  std::vector<int32_t> v(800, 1);
  g_seen.clear();
  // 200 groups are asked, but only 187 travel: 187 times 4 gives the 748 values decoded.
  EXPECT_EQ(cli_blk(200, v.data(), 800), 1);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().list.size(), 748u);
  // A caller's array of 6 values sends one group only.
  g_seen.clear();
  int32_t small[6] = {1, 2, 3, 4, 5, 6};
  // With room for 6 values, only one whole group of four is sent.
  EXPECT_EQ(cli_blk(2, small, 6), 1);
  EXPECT_EQ(g_seen.back().list.size(), 4u);
}

TEST_F(Encoders, CallArgumentsFillBlocksAndLongLinesAreRefused) {
  ASSERT_EQ(cli_call(nullptr, 174, ""), 0);
  std::string l1023(1023, 'x');
  // 1023 characters and the newline fill the 1024-byte block exactly.
  EXPECT_EQ(cli_arg(l1023.c_str()), 0);  // 1024 bytes with its newline
  EXPECT_EQ(cli_arg("y"), 0);            // sends the full block first
  std::string l1024(1024, 'z');
  raz_err();
  EXPECT_EQ(cli_arg(l1024.c_str()), -E_BOUNDS);
  EXPECT_STREQ(err_name(), "cli_arg");
  raz_err();
  EXPECT_EQ(cli_endarg(), 0);
  int c = cli_chan();
  uint8_t head[5];
  ASSERT_EQ(r_qraw(c, head, 5), 0);
  // Status byte 0 and BE32 1024 head the full block; "y\n" then travels as a 2-byte block, and the
  // empty status block ends the arguments.
  EXPECT_EQ(hex(head, 5), "00 00 00 04 00");
  std::vector<uint8_t> block(1024);
  ASSERT_EQ(r_qraw(c, block.data(), 1024), 0);
  EXPECT_EQ(block[1023], '\n');
  ASSERT_EQ(r_qraw(c, head, 5), 0);
  EXPECT_EQ(hex(head, 5), "00 00 00 00 02");
  ASSERT_EQ(r_qraw(c, head, 2), 0);
  EXPECT_EQ(hex(head, 2), "79 0a");
  ASSERT_EQ(r_qraw(c, head, 5), 0);
  EXPECT_EQ(hex(head, 5), "00 00 00 00 00");
  EXPECT_EQ(cli_endcall(0), 0);
  // A host where nothing listens: the connection's error, nothing sent on
  // the client channel, and the next call runs there again.
  raz_err();
  size_t seen = g_seen.size();
  // Port 1 on the loopback host has nothing listening; the test expects that no message reaches
  // the in-process client.
  EXPECT_LT(cli_call("127.0.0.1:1", 174, ""), 0);
  EXPECT_EQ(cli_endcall(0), 0);
  EXPECT_EQ(g_seen.size(), seen);
  raz_err();
  // Back on "#", exactly one message (18/12) reaches the client.
  ASSERT_EQ(cli_call("#", 174, ""), 0);
  EXPECT_EQ(g_seen.size(), seen + 1);
  cli_endcall(0);
  raz_err();
  // Keyword 1 is not among the statement numbers cli_call accepts, so it is refused with
  // -E_INVALID.
  EXPECT_EQ(cli_call(nullptr, 1, ""), -E_INVALID);
  raz_err();
}

TEST_F(Encoders, EmptyReportArgumentIsToldFromTheEndBlock) {
  ASSERT_EQ(cli_call("#", 97, ""), 0);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().body, "12 01 00 00 00 02 00 00 00 02 00 00 00 02 00 00");
  EXPECT_EQ(cli_arg(""), 0);
  EXPECT_EQ(cli_arg("a"), 0);
  EXPECT_EQ(cli_endarg(), 0);
  uint8_t b[9];
  ASSERT_EQ(r_qraw(cli_chan(), b, 9), 0);
  // The empty argument goes as 01 00 (length 1, a zero byte) and "a" as 01 61, so the 00 00 00 00
  // 00 end block is the only one starting with a length byte 0.
  EXPECT_EQ(hex(b, 9), "01 00 01 61 00 00 00 00 00");
  cli_endcall(0);
}

}  // namespace
}  // namespace tmr
