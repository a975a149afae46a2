// wstring_test.cpp - growable UCS-2 strings, 8-bit text buffers and the
// growing UTF-8 conversion, on a zone state of their own.
#include "core/text/wstring.h"

#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/textbuf.h"
#include "core/text/utf8.h"

namespace tmr {
namespace {

// Fixture for these tests. Each test runs inside its own tmg_test_begin/tmg_test_end bracket, with
// errors cleared and a 4096 system-backed zone state set up first.
class WStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(4096, kZoneBackSystem), 0);
  }
  void TearDown() override {
    // Fault injection is switched off before the test state ends. A test that stops partway
    // through an injected-fault step then does not pass faults on to teardown or to the next test.
    tmg_inject_faults(0, 0);
    tmg_test_end();
  }
  // Builds the string from the buffer and the recorded length, not up to a terminator. A length
  // that disagrees with the buffer's contents therefore shows up in the comparison.
  static std::u16string text(const WString* ws) { return std::u16string(wst_buf(ws), wst_len(ws)); }
};

TEST_F(WStringTest, NewStringInANewZone) {
  // Zone 0 asks wst_new to make a zone for the string. The capacity of 11 is the 10 requested
  // characters plus the terminator, and the test frees that zone itself.
  WString* ws = wst_new(0, 10);
  ASSERT_NE(ws, nullptr);
  EXPECT_NE(ws->zone, 0);
  EXPECT_NE(ws->zone, tmg_dzone());
  EXPECT_EQ(ws->cap, 11);
  EXPECT_EQ(wst_len(ws), 0);
  EXPECT_EQ(wst_buf(ws)[0], 0);
  EXPECT_EQ(tmg_free(ws->zone), 0);
}

TEST_F(WStringTest, EditingOperations) {
  WString* ws = wst_new(tmg_dzone(), 4);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(wst_seta(ws, "abcdef", 0), 0);
  // wst_del removes characters from the front: "abcdef" minus 3 leaves "def".
  EXPECT_EQ(wst_del(ws, 3), 0);
  EXPECT_EQ(text(ws), u"def");
  EXPECT_EQ(wst_addc(ws, u'\u20AC'), 0);
  EXPECT_EQ(wst_cat(ws, u"gh"), 0);
  EXPECT_EQ(text(ws), u"def\u20ACgh");
  EXPECT_EQ(wst_trunc(ws, 2), 0);
  EXPECT_EQ(text(ws), u"de");
  EXPECT_EQ(wst_trunc(ws, 5), 0);  // not below the length: nothing
  EXPECT_EQ(text(ws), u"de");
  EXPECT_EQ(wst_del(ws, 2), 0);
  EXPECT_EQ(text(ws), u"");
  // The 8-bit bytes are widened one to one, so 0xE9 becomes U+00E9. The limit of 3 keeps only
  // "été".
  EXPECT_EQ(wst_seta(ws, "\xE9t\xE9 chaud", 3), 0);  // at most 3 characters
  EXPECT_EQ(text(ws), u"\u00E9t\u00E9");
  // Big-endian pairs: 0x20AC, 0x0041, 0x0042, then a zero pair. A count of 2 takes two characters.
  // A count of 10 stops at the zero pair, giving three.
  const unsigned char be[] = {0x20, 0xAC, 0x00, 0x41, 0x00, 0x42, 0, 0};
  EXPECT_EQ(wst_setb(ws, be, 2), 0);
  EXPECT_EQ(text(ws), u"\u20ACA");
  EXPECT_EQ(wst_setb(ws, be, 10), 0);
  EXPECT_EQ(text(ws), u"\u20ACAB");
  // After a zero is written at index 1, wst_relen recounts up to the first zero and gives 1.
  wst_buf(ws)[1] = 0;
  EXPECT_EQ(wst_relen(ws), 1);
  EXPECT_EQ(wst_clr(ws), 0);
  EXPECT_EQ(wst_len(ws), 0);
  EXPECT_EQ(wst_buf(ws)[0], 0);
}

// Capacity grows to the next multiple of 256 covering length plus terminator: 300 + 1 = 301 gives
// 512, and 700 + 1 = 701 gives 768. A request at or below the current capacity keeps it at 5.
TEST_F(WStringTest, GrowthRoundsTo256Characters) {
  WString* ws = wst_new(tmg_dzone(), 4);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(wst_grow(ws, 3), 0);
  EXPECT_EQ(ws->cap, 5);  // never shrinks
  EXPECT_EQ(wst_grow(ws, 300), 0);
  EXPECT_EQ(ws->cap, 512);
  std::u16string big(700, u'x');
  EXPECT_EQ(wst_set(ws, big.c_str()), 0);
  EXPECT_EQ(ws->cap, 768);
  EXPECT_EQ(text(ws), big);
  // A request above kWstMax fails, names wst_grow, and leaves the text as it was.
  EXPECT_EQ(wst_grow(ws, kWstMax + 1), -E_NOMEM);
  EXPECT_STREQ(err_name(), "wst_grow");
  EXPECT_EQ(text(ws), big);
}

// Setting from buf + 6 reads its source from inside the buffer being written. The 255 'a'
// characters fill capacity 256, so appending the string to itself must grow the buffer before
// copying.
TEST_F(WStringTest, SourceInsideItsOwnBuffer) {
  WString* ws = wst_new(tmg_dzone(), 8);
  ASSERT_NE(ws, nullptr);
  ASSERT_EQ(wst_set(ws, u"hello world"), 0);
  EXPECT_EQ(wst_set(ws, wst_buf(ws) + 6), 0);
  EXPECT_EQ(text(ws), u"world");
  // Appending the string to itself grows (and moves) the buffer first.
  std::u16string s(255, u'a');
  ASSERT_EQ(wst_setu(ws, s.c_str()), 0);
  ASSERT_EQ(ws->cap, 256);
  EXPECT_EQ(wst_cat(ws, wst_buf(ws)), 0);
  EXPECT_EQ(text(ws), s + s);
}

// Every call on a null string returns 0 without recording an error. The same holds for a string
// whose buffer is null.
TEST_F(WStringTest, NullStringDoesNothing) {
  EXPECT_EQ(wst_set(nullptr, u"x"), 0);
  EXPECT_EQ(wst_cat(nullptr, u"x"), 0);
  EXPECT_EQ(wst_addc(nullptr, u'x'), 0);
  EXPECT_EQ(wst_seta(nullptr, "x", 0), 0);
  EXPECT_EQ(wst_del(nullptr, 1), 0);
  EXPECT_EQ(wst_grow(nullptr, 100), 0);
  EXPECT_EQ(wst_len(nullptr), 0);
  EXPECT_EQ(wst_buf(nullptr), nullptr);
  WString empty{nullptr, 0, 0, tmg_dzone()};
  EXPECT_EQ(wst_cat(&empty, u"x"), 0);
  EXPECT_EQ(wst_relen(&empty), 0);
  EXPECT_EQ(err_last(), 0);
}

TEST_F(WStringTest, FailedGrowthKeepsTheText) {
  WString* ws = wst_new(tmg_dzone(), 4);
  ASSERT_NE(ws, nullptr);
  ASSERT_EQ(wst_set(ws, u"abcd"), 0);
  // Only the first allocation fails. The text and the capacity of 5 survive, and the same append
  // succeeds once faults are off.
  tmg_inject_faults(1, 1);
  EXPECT_EQ(wst_cat(ws, u"efgh"), -E_NOMEM);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(text(ws), u"abcd");
  EXPECT_EQ(ws->cap, 5);
  raz_err();
  EXPECT_EQ(wst_cat(ws, u"efgh"), 0);
  EXPECT_EQ(text(ws), u"abcdefgh");
}

TEST_F(WStringTest, FailedNewLeavesNoZone) {
  // An allocation is tried twice (once more after a purge): two faults in a
  // row make the header (calls 1, 2) or the text (calls 2, 3) fail.
  uint32_t used = tmg_used();
  for (int fault = 1; fault <= 2; ++fault) {
    tmg_inject_faults(fault, 2);
    EXPECT_EQ(wst_new(0, 10), nullptr) << fault;
    tmg_inject_faults(0, 0);
    EXPECT_EQ(err_last(), E_NOMEM);
    // tmg_used returning to its starting value shows that the zone made for the string was
    // released on both failure paths.
    EXPECT_EQ(tmg_used(), used) << fault;
    raz_err();
  }
}

TEST_F(WStringTest, TextBufSetUp) {
  TextBuf b;
  // Unlike wst_new, the requested size becomes the capacity exactly, with no extra slot for a
  // terminator.
  EXPECT_EQ(varinit(0, &b, 100), 0);
  EXPECT_NE(b.zone, 0);
  EXPECT_EQ(b.cap, 100);
  EXPECT_EQ(b.len, 0);
  EXPECT_STREQ(b.text, "");
  EXPECT_EQ(tmg_free(b.zone), 0);

  EXPECT_EQ(varinit(tmg_dzone(), &b, kTextBufMax), 0);
  EXPECT_EQ(b.cap, kTextBufMax);
  EXPECT_EQ(b.zone, tmg_dzone());

  EXPECT_EQ(varinit(tmg_dzone(), &b, kTextBufMax + 1), -E_NOMEM);
  EXPECT_STREQ(err_name(), "varinit");
  EXPECT_EQ(b.text, nullptr);
  raz_err();

  uint32_t used = tmg_used();
  // When setup fails, the zone varinit made is freed and b.zone is reset to 0.
  tmg_inject_faults(1, 2);
  EXPECT_EQ(varinit(0, &b, 10), -E_NOMEM);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(tmg_used(), used);  // the zone made for it is gone
  EXPECT_EQ(b.zone, 0);
}

TEST_F(WStringTest, Utf8IntoAGrowingZoneBuffer) {
  // 300 two-byte characters plus a three-byte euro sign make 603 bytes. `want` gets one more byte
  // for the terminator.
  std::u16string src(300, u'\u00E9');  // 600 bytes of UTF-8
  src += u"\u20AC";
  std::string want(603 + 1, '\0');
  int w = wtou8(want.data(), src.c_str(), static_cast<int>(want.size()), nullptr);
  want.resize(w);

  int cap = 4;
  char* buf = static_cast<char*>(tmg_dmalloc(cap));
  ASSERT_NE(buf, nullptr);
  buf[0] = 'A';
  buf[1] = 'B';
  // Conversion starts at offset 2, leaving "AB" untouched, and the call returns the 603 bytes
  // converted.
  EXPECT_EQ(wtou8z(&buf, 2, src.c_str(), &cap, tmg_dzone()), 603);
  EXPECT_EQ(std::string(buf, 2), "AB");
  EXPECT_EQ(std::string(buf + 2), want);
  // Growth adds steps of 255 to the starting 4. The smallest such capacity holding 2 + 603 + 1 =
  // 606 bytes is 4 + 3·255 = 769.
  EXPECT_EQ((cap - 4) % 255, 0);
  EXPECT_GE(cap, 2 + 603 + 1);

  char* none = nullptr;
  int cap2 = 0;
  // A null buffer with capacity 0 is allocated by the call itself.
  EXPECT_EQ(wtou8z(&none, 0, u"abc", &cap2, tmg_dzone()), 3);
  EXPECT_STREQ(none, "abc");

  int cap3 = 4;
  char* small = static_cast<char*>(tmg_dmalloc(cap3));
  ASSERT_NE(small, nullptr);
  // After the failed growth, the capacity stays 4 and the original buffer is still held.
  tmg_inject_faults(1, 1);  // the first growth fails
  EXPECT_EQ(wtou8z(&small, 0, src.c_str(), &cap3, tmg_dzone()), -E_NOMEM);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(cap3, 4);
  EXPECT_NE(small, nullptr);
}

}  // namespace
}  // namespace tmr
