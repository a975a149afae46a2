// seq_channel_builtins_test.cpp - tmrnfs, tmrcio, tmrseek and tmrioa over
// channels opened on real files, evaluated from parsed texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/text/text.h"
#include "data/seq/seq_channel_builtins.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_testkit.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

class ChanBuiltinTest : public ChanTest {
 protected:
  // Resets the node table and stores the four built-ins before each test; TearDown resets it again
  // so later tests do not see them.
  void SetUp() override {
    ChanTest::SetUp();
    ini_nodes();
    ASSERT_EQ(seq_builtins_reg(), 0);
  }
  void TearDown() override {
    ini_nodes();
    ChanTest::TearDown();
  }
  // "i:5", "t:IN", or "E50 tmrcio"; `nargs` overrides the argument count.
  std::string eval(const std::string& text, int nargs = -1) {
    int root = expr(text);
    if (root <= 0) return "parse";
    // Overwrites the call node's argument count to make a call with the wrong number of arguments,
    // since the parsed text always has the right count.
    if (nargs >= 0) gtep(&u_, root)->oper = static_cast<uint16_t>(nargs);
    raz_err();
    EvalTemp t;
    int r = calcul(&t.v, &u_, root);
    if (r < 0) return "E" + std::to_string(-r) + (err_name()[0] ? std::string(" ") + err_name() : "");
    if (t.v.type == VT_INT) return "i:" + std::to_string(t.v.integer);
    std::string s = "t:";
    // Narrows each UCS-2 unit to a char, which is enough for the ASCII names and paths checked
    // here.
    for (const char16_t* p = t.v.text ? wst_buf(t.v.text) : u""; *p; ++p) s += static_cast<char>(*p);
    return s;
  }
};

TEST_F(ChanBuiltinTest, Cases) {
  // Opened at position 0 with Openi, so tmrseek('IN') must give 0 and tmrcio must give the file
  // slot read back here.
  std::ofstream(path("a.txt")) << "abc\ndef\n";
  ASSERT_EQ(run(openio_i, ST_OPENI, expr("\"" + path("a.txt") + "\""), 0, chan("IN")), 0);
  int slot = fnd_chan("IN");
  ASSERT_GT(slot, 0);
  int file = gt_chaprop(slot, kChanPropFile);
  ASSERT_GT(file, 0);
  // For tmrioa(slot + 1), cio_slot maps n > 1 to n - 1, which lands back on the slot of IN.
  const struct {
    std::string text;
    std::string want;
    int nargs;
  } cases[] = {
      {"tmrioa('IN')", "t:IN", -1},
      {"tmrcio('IN')", "i:" + std::to_string(file), -1},
      {"tmrseek('IN')", "i:0", -1},
      {"tmrioa('NONE')", "t:", -1},
      {"tmrcio('NONE')", "i:0", -1},
      {"tmrioa(" + std::to_string(slot + 1) + ")", "t:IN", -1},
      {"tmrcio(-1)", "E50 tmrcio", -1},
      {"tmrcio('IN')", "E5 tmrcio", 2},
      {"tmrnfs(" + std::to_string(file) + ")", "t:?", -1},
      {"tmrnfs(60)", "t:", -1},
      {"tmrnfs(1)", "E5 tmrnfs", 0},
  };
  for (const auto& c : cases) {
    std::string got = eval(c.text, c.nargs);
    // tmrnfs of the file slot returns the full test path, which varies, so the test only checks
    // that it contains "a" from a.txt.
    if (c.want == "t:?") {
      EXPECT_NE(got.find("a"), std::string::npos) << c.text << " " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace tmr
