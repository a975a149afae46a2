// decode_test.cpp - the background client channel and the
// in-process client's decoding and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/values/values.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

TEST(ClientNodes, ArcsLeadFromClassesToLeaves) {
  struct Case {
    int node, code, target;
  } const cases[] = {
      {0, 14, 14},  {0, 17, 17},  {0, 18, 18},   {0, 19, 22},   {0, 5, 0},     {0, 255, 0},
      {14, 1, 19},  {14, 21, 21}, {14, 60, 28},  {14, 99, 0},   {14, 128, -1}, {19, 8, 65},
      {19, 14, 65}, {19, 13, 64}, {19, 96, 132}, {17, 10, 43},  {18, 11, 1},   {18, 12, 2},
      {22, 1, 176}, {22, 3, -1},  {65, 1, -1},   {0, 0, -1},    {200, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cli_arc(c.node, c.code), c.target) << c.node << "/" << c.code;
  EXPECT_EQ(cli_fallback(kCliNode14_21), -1);
  EXPECT_EQ(cli_fallback(kCliNode14_25), -1);
  EXPECT_EQ(cli_fallback(65), 0);
}

// A background session's client channel, opened as the start-up opens it.
class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    sig_set(nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(inicom(nullptr, nullptr), 0);
    cli_test_reset();
    int32_t mode = 4;
    char folder[256] = "APP", host[256] = "", lang[256] = "", user[256] = "",
         password[256] = "", context[256] = "", server[256] = "", service[256] = "",
         srv_user[256] = "", srv_password[256] = "";
    uint8_t date[3] = {};
    ASSERT_EQ(ini_cli(folder, &mode, host, nullptr, lang, user, password, date, context, server,
                      service, srv_user, srv_password),
              1);
    chan = cli_chan();
    ASSERT_GE(chan, 0);
  }
  void TearDown() override {
    if (cli_chan() >= 0) cli_close(0);
    cli_test_reset();
  }

  // Sends a message that waits for its answer.
  int send(std::vector<uint8_t> body) {
    return w_req(chan, 1, body.data(), static_cast<int>(body.size()));
  }

  // Reads the dialog answer: typed integer 0, count 0, length 2, code 1025.
  void expect_button1() {
    TypedValue v{};
    ASSERT_EQ(r_val(chan, &v), VT_INT);
    EXPECT_EQ(v.integer, 0);
    uint8_t rest[5];
    ASSERT_EQ(r_raw(chan, rest, 5), 0);
    const uint8_t want[] = {0, 0, 2, 4, 1};
    EXPECT_EQ(std::memcmp(rest, want, 5), 0);
  }

  // True when nothing is left to read on the reply stream.
  bool reply_empty() {
    uint8_t b;
    bool empty = r_raw(chan, &b, 1) == -E_CHANNEL;
    raz_err();
    return empty;
  }

  int chan = -1;
};

TEST_F(Background, ChannelIsInProcessAtTheHighestLevel) {
  ComChannel* ch = chnptr(chan);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->kind, kChanMemory);
  EXPECT_EQ(chnver(chan), kCliLevelMax);
  EXPECT_EQ(cli_mode(), 4);
  EXPECT_TRUE(reply_empty());  // 14/1/1 is not answered
}

// Pipe mode where no launcher can be started (none beside the program):
// the start fails with the launcher's error and no client channel is left.
TEST(PipeMode, WithoutALauncherTheStartFailsAndNoChannelIsLeft) {
  sig_set(nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(inicom(nullptr, nullptr), 0);
  cli_test_reset();
  for (int32_t mode : {1, 3, 5}) {
    int32_t m = mode;
    char t[12][256] = {};
    uint8_t date[3] = {};
    raz_err();
    EXPECT_LT(ini_cli(t[0], &m, t[1], nullptr, t[2], t[3], t[4], date, t[5], t[6], t[7], t[8],
                      t[9]),
              0);
    EXPECT_STREQ(err_name(), "tmrsrv");
    EXPECT_EQ(chnfind(cnxid(1, 1)), -1);
    EXPECT_LT(cli_chan(), 0);
  }
  raz_err();
}

TEST_F(Background, DialogsAreAnsweredWithButtonOne) {
  const std::vector<std::vector<uint8_t>> dialogs = {
      {14, 1, 8, 4, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0},  // error box: b b t t b
      {14, 1, 10, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0},
      {14, 1, 13, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 5},  // w w w w b w
      {17, 18, 1, 0, 2, 0, 1, 'a'},                  // line editing: b t
      {19, 1, 1, 2, 3, 4, 0, 5},                     // class 19
  };
  for (const auto& d : dialogs) {
    ASSERT_EQ(send(d), 0);
    expect_button1();
    EXPECT_TRUE(reply_empty());
  }
}

TEST_F(Background, MenuWaitGetsNothingChosen) {
  // The wait of a menu (14/30 with a designation) is answered as a client
  // that chooses nothing: button 1 and item 0 (3072) as data.
  uint8_t msg[64];
  uint8_t desig[sizeof(FieldDesig)] = {};
  int len = zon_msg(msg, sizeof msg, desig);
  ASSERT_GT(len, 0);
  TypedValue v{};
  uint8_t data[16] = {};
  EXPECT_EQ(cli_dlg(msg, len, &v, desig, data, sizeof data), 1);
  const uint8_t want[] = {0, 2, 0x0c, 0x00};
  EXPECT_EQ(std::memcmp(data, want, sizeof want), 0);
  EXPECT_TRUE(reply_empty());
}

TEST_F(Background, WindowOpeningAnsweredOnceAndStaleAnswersDropped) {
  ASSERT_EQ(send({14, 60, 1, 2, 3, 4, 0, 5, 57}), 0);
  ASSERT_EQ(send({14, 60, 1, 2, 3, 4, 0, 5, 57}), 0);  // the first answer was not read
  uint8_t b = 0;
  ASSERT_EQ(r_byte(chan, &b), 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(reply_empty());
}

TEST_F(Background, QueuedMessagesAreDecodedBeforeTheLastOne) {
  const uint8_t nap[] = {14, 26, 0, 5, 0, 3, 'a', 'b', 'c'};
  ASSERT_EQ(w_msg(chan, 1, sizeof nap, nap), 0);
  ASSERT_EQ(send({14, 1, 8, 4, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}), 0);
  expect_button1();
  EXPECT_TRUE(reply_empty());
}

TEST_F(Background, ClientCallsGetAnEmptyBlockAndTheirArgumentsAreDropped) {
  ASSERT_EQ(send({18, 11}), 0);
  uint8_t block[16];
  EXPECT_EQ(r_stblk(chan, block, sizeof block), 0);
  // The call's arguments follow as status blocks, then an empty one.
  const char line[] = "UIAction=x\n";
  ASSERT_EQ(w_qstblk(chan, line, sizeof line - 1), 0);
  ASSERT_EQ(w_qstblk(chan, nullptr, 0), 0);
  ASSERT_EQ(send({14, 1, 8, 4, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}), 0);
  expect_button1();
}

TEST_F(Background, UnknownAndCutMessagesAreDroppedSafely) {
  const std::vector<std::vector<uint8_t>> bodies = {
      {15, 1, 2, 3}, {14, 99, 1}, {14, 1, 8}, {14, 1, 96, 0, 0}, {14}, {17, 70, 1, 2, 3, 4, 0, 5, 99, 200},
  };
  for (const auto& b : bodies) {
    int r = send(b);
    EXPECT_EQ(r, 0);
    uint8_t x;
    while (r_raw(chan, &x, 1) == 0) {
    }
    raz_err();
  }
}

TEST_F(Background, ErrorStateSurvivesTheClientsOwnReads) {
  raz_err();
  seterr(E_NOFOLDER, "APP");
  ASSERT_EQ(send({14, 60, 1, 2, 3, 4, 0, 5, 57}), 0);
  EXPECT_EQ(err_first(), E_NOFOLDER);
  EXPECT_STREQ(err_name(), "APP");
  EXPECT_EQ(err_last(), E_NOFOLDER);
  raz_err();
}

TEST_F(Background, BoxQuestionEditAndInterruptGetTheDefaultAnswers) {
  EXPECT_EQ(cli_box8(2, nullptr, "erreur", 1, 0), 0);
  EXPECT_EQ(cli_box8(4, "titre", "Arreter ?", 2, 0), 0);  // not 4 or 5: no stop
  EXPECT_EQ(cli_inter(), 0);
  // Line editing (Pmt and Edi) gets button 1 and no text: nothing to run.
  for (int mode : {0, 1}) {
    char text[256] = "abc";
    EXPECT_EQ(cli_edit(mode, text), 1) << mode;
    EXPECT_STREQ(text, "") << mode;
  }
  EXPECT_EQ(err_first(), 0);
  EXPECT_TRUE(reply_empty());
}

TEST_F(Background, LocalServerRequestStartsTmrdFromTheBinFolder) {
  // 17/10 starts $TMRDIR/bin/tmrd with -o "r:w" (never a tmrd of PATH) and
  // relays the report it writes on w: the length byte, then the bytes. A
  // missing tmrd, a negative length or no report is answered with length 0.
  testkit::TempDir dir("relay");
  ASSERT_TRUE(dir.ok());
  const std::string report = "#!/bin/sh\n"
                             "case \"$1 $2\" in -o\\ *[0-9]:[0-9]*) ;; *) exit 1 ;; esac\n"
                             "printf \"$BYTES\" >/dev/fd/${2#*:}\n";
  dir.write("path/tmrd", "#!/bin/sh\nprintf '\\002\\001\\001' >/dev/fd/${2#*:}\n");
  std::filesystem::permissions(dir.file("path/tmrd"), std::filesystem::perms::owner_all);
  testkit::EnvGuard path("PATH", dir.file("path") + ":/usr/bin:/bin");
  testkit::EnvGuard home("TMRDIR", dir.path());
  testkit::EnvGuard bytes("BYTES", "");
  struct Case {
    const char* script;  // bin/tmrd, or null: none
    const char* bytes;
    std::vector<uint8_t> want;
  } const cases[] = {
      {report.c_str(), "\\002\\060\\071", {2, 0x30, 0x39}},
      {report.c_str(), "\\003\\000\\120\\001", {3, 0, 0x50, 1}},
      {report.c_str(), "\\377", {0}},
      {report.c_str(), "", {0}},
      {"#!/bin/sh\nexit 0\n", "", {0}},
      {nullptr, "", {0}},
  };
  int fds_before = testkit::open_fd_count();
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("bin/tmrd"));
    if (c.script != nullptr) {
      dir.write("bin/tmrd", c.script);
      std::filesystem::permissions(dir.file("bin/tmrd"), std::filesystem::perms::owner_all);
    }
    bytes.set(c.bytes);
    raz_err();
    ASSERT_EQ(send({17, 10}), 0) << c.bytes;
    std::vector<uint8_t> got(c.want.size());
    ASSERT_EQ(r_raw(chan, got.data(), static_cast<int>(got.size())), 0) << c.bytes;
    EXPECT_EQ(got, c.want) << c.bytes;
    EXPECT_TRUE(reply_empty()) << c.bytes;
    EXPECT_EQ(err_first(), 0) << c.bytes;
  }
  EXPECT_EQ(testkit::open_fd_count(), fds_before);
  EXPECT_FALSE(testkit::has_child());
}

TEST_F(Background, EndOfSessionClosesTheChannel) {
  EXPECT_EQ(cli_close(3), 0);
  EXPECT_EQ(cli_chan(), -1);
  EXPECT_EQ(chnptr(chan), nullptr);
  EXPECT_EQ(cli_close(0), 0);  // nothing left to close
}

TEST_F(Background, FinalTextEndsTheSessionToo) {
  EXPECT_EQ(cli_bye("APP2"), 0);
  EXPECT_EQ(cli_chan(), -1);
}

TEST(ClientDecode, EndOfSessionStopsTheDecoding) {
  set_defcb();
  const uint8_t end[] = {14, 21, 0, 14, 60, 1, 2, 3, 4, 0, 5, 57};
  EXPECT_EQ(cli_decode(-1, 1, end, sizeof end), -1);
  const uint8_t end_text[] = {14, 25, 0, 2, 0, 0};
  EXPECT_EQ(cli_decode(-1, 1, end_text, sizeof end_text), -1);
  const uint8_t nap[] = {14, 26, 0, 3, 0, 1, 'a'};
  EXPECT_EQ(cli_decode(-1, 1, nap, sizeof nap), 0);
  const uint8_t zero_first[] = {0, 14, 21};
  EXPECT_EQ(cli_decode(-1, 1, zero_first, sizeof zero_first), 0);
}

}  // namespace
}  // namespace tmr
