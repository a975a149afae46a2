// remote_test.cpp - the bytes of a call, the remote error list, and a
// remote runtime session driven over a socket pair whose far end the test
// plays (the remote runtime's messages written before the loop runs).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/values/values.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"
#include "data/seq/seq.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"
#include "ui/decode/decode.h"
#include "ui/remote/remote.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value big-endian and keeps only its low 16 bits: 258 gives {1, 2}.
Bytes be16(int v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
// Writes the value as four big-endian bytes: be32(20000) gives {0, 0, 78, 32}, the layout used for
// the counts and lengths below.
Bytes be32(int32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
// Joins the parts in the order given, so each message or block is written as a list of its fields.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes str(const std::string& s) { return Bytes(s.begin(), s.end()); }
// A WireString of ASCII text.
Bytes wstr(const std::string& s) { return cat({be16(static_cast<int>(s.size()) + 2), be16(static_cast<int>(s.size())), str(s)}); }

// ---- values ----

TEST(CallCodec, ValuesGoAndComeBack) {
  // Every value below is put into a buffer that lives in this zone, which the test frees at its
  // end.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(z, 0);
  CallBuf b;
  ASSERT_EQ(cb_init(&b, z), 0);
  // An integer, an empty value, a short text, a text of 300 characters,
  // a binary of 3 bytes.
  EvalTemp i, e, t, lt, bin;
  i.v.type = VT_INT;
  i.v.integer = -7;
  // Reserves a text of 8 characters, fills it with the 3-character été, and only then gives it the
  // long text type.
  ASSERT_EQ(val_text(&t.v, 8), 0);
  wst_set(t.v.text, u"\u00e9t\u00e9");
  t.v.type = VT_LONGTEXT;
  // The text has 300 characters and a non-ASCII first one, so its UTF-8 form is 2 + 299 = 301
  // bytes.
  std::u16string long_text(300, u'x');
  long_text[0] = u'\u00e9';
  ASSERT_EQ(val_text(&lt.v, 300), 0);
  wst_set(lt.v.text, long_text.c_str());
  lt.v.type = VT_LONGTEXT;
  // A binary holds a 4-byte big-endian length (3) followed by its bytes, and integer carries the
  // whole size of 7.
  uint8_t raw[4 + 3] = {0, 0, 0, 3, 1, 0, 255};
  bin.v.type = VT_BINARY;
  bin.v.binary = raw;
  bin.v.integer = sizeof raw;
  // The five values are appended to one buffer in this order, and each put must report a positive
  // byte count.
  for (EvalTemp* v : {&i, &e, &t, &lt, &bin}) ASSERT_GT(put_callval(&b, &v->v), 0);
  // The long text travels as "}" in UTF-8 form, the binary as "|" 4 n.
  Bytes all(b.p, b.p + b.len);
  // The binary is put last, so the buffer ends with its 9 bytes: '|', the size-code byte 4, then
  // the 7 raw bytes.
  Bytes bin_form = {'|', 4, 0, 0, 0, 3, 1, 0, 255};
  EXPECT_TRUE(std::equal(bin_form.begin(), bin_form.end(), all.end() - 9));
  // Reads the values back in sequence: used gives each value's length, so at walks the buffer and
  // must end exactly at b.len.
  int at = 0;
  std::vector<int> types;
  std::string texts;
  for (int k = 0; k < 5; ++k) {
    EvalTemp v;
    int used = 0;
    ASSERT_EQ(get_callval(b.p + at, b.len - at, &v.v, &used), 0) << k;
    at += used;
    types.push_back(v.v.type);
    if (v.v.type == VT_LONGTEXT) texts += testkit::value_text(v.v) + "|";
    if (k == 0) {
      EXPECT_EQ(v.v.integer, -7);
    }
    if (k == 4) {
      // The binary read back keeps its 4-byte length prefix, so the payload starts at offset 4.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(v.v.binary + 4), 3), std::string("\1\0\377", 3));
    }
  }
  EXPECT_EQ(at, b.len);
  // The default-constructed value comes back as VT_EMPTY, and both texts come back as VT_LONGTEXT.
  EXPECT_EQ(types, (std::vector<int>{VT_INT, VT_EMPTY, VT_LONGTEXT, VT_LONGTEXT, VT_BINARY}));
  tmg_free(z);
}

TEST(CallCodec, ALargeFormLongerThanItsSizeCodeSaysIsReadByItsCount) {
  // "|" 4 with 20000 bytes: the size-code byte 4 (16 KiB) is not a limit.
  Bytes item = cat({Bytes{'|', 4}, be32(20000), Bytes(20000, 7)});
  EvalTemp v;
  int used = 0;
  ASSERT_EQ(get_callval(item.data(), static_cast<int>(item.size()), &v.v, &used), 0) << err_name();
  // The item is 2 head bytes, a 4-byte count and 20000 payload bytes, so used is 2 + 4 + 20000 =
  // 20006.
  EXPECT_EQ(used, 20006);
  EXPECT_EQ(wire_get32(v.v.binary), 20000);
}

// Each case claims more bytes than it holds, or gives a negative count. 125 is the character '}',
// whose count of 10 runs past the 3 bytes that follow it.
TEST(CallCodec, BrokenValuesAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  } const cases[] = {
      {"one byte", {'.'}},
      {"integer cut", {'.', 0, 1, 2}},
      {"large form count past the end", cat({Bytes{125, 4}, be32(10), str("abc")})},
      {"large form negative count", cat({Bytes{'|', 4}, be32(-1)})},
      {"large form head cut", {'|', 4, 0, 0}},
      {"short text cut", {'z', 5, 0, 'a'}},
  };
  for (const Case& c : cases) {
    EvalTemp v;
    int used = -1;
    EXPECT_LT(get_callval(c.bytes.data(), static_cast<int>(c.bytes.size()), &v.v, &used), 0) << c.what;
    // Clears the error this case left, so the next case starts with no error set.
    raz_err();
  }
}

// ---- descriptor and values blocks ----

TEST(CallCodec, DescriptorsAreCheckedAgainstTheirLimits) {
  // A block is a big-endian word count followed by that many words, read `words` at a time per
  // argument. Going by the case names, the words are elements, sent count, a third word and
  // storage type. The first case's count of 8 at 4 words each gives 2 arguments.
  struct Case {
    const char* what;
    Bytes block;
    int words;
    int want;  // argument count, or the error
  } const cases[] = {
      {"two arguments", cat({be16(8), be16(5), be16(5), be16(0), be16(302), be16(1), be16(1), be16(20), be16(378)}), 4, 2},
      {"old peer: 3 words", cat({be16(3), be16(1), be16(1), be16(0)}), 3, 1},
      {"no argument", be16(0), 4, 0},
      {"words not a multiple", cat({be16(5), be16(1), be16(1), be16(0), be16(302), be16(0)}), 4, -E_BADANSWER},
      {"words past the block", cat({be16(8), be16(1), be16(1), be16(0), be16(302)}), 4, -E_BADANSWER},
      {"zero elements", cat({be16(4), be16(0), be16(0), be16(0), be16(302)}), 4, -E_BADANSWER},
      {"more sent than elements", cat({be16(4), be16(2), be16(3), be16(0), be16(302)}), 4, -E_BADANSWER},
      {"elements above 32767", cat({be16(4), be16(40000), be16(1), be16(0), be16(302)}), 4, -E_BADANSWER},
      {"not a storage type", cat({be16(4), be16(1), be16(1), be16(0), be16(999)}), 4, -E_BADANSWER},
      {"more than 64 arguments", cat({be16(65 * 4), Bytes(65 * 8, 1)}), 4, -E_BADANSWER},
      {"empty block", Bytes{}, 4, -E_BADANSWER},
  };
  for (const Case& c : cases) {
    CallArg args[kCallArgsMax];
    EXPECT_EQ(call_desc(c.block.data(), static_cast<int>(c.block.size()), c.words, args), c.want) << c.what;
    raz_err();
  }
  // These are the two arguments from the first descriptor case. Its values block must be headed by
  // their summed sent counts, 5 + 1 = 6, so a head of 5 is refused.
  CallArg args[2] = {{5, 5, 0, 302}, {1, 1, 20, 378}};
  int first = 0;
  Bytes vals = cat({be16(6)});
  EXPECT_EQ(call_vals(vals.data(), 2, args, 2, &first), 6);
  Bytes wrong = be16(5);
  EXPECT_EQ(call_vals(wrong.data(), 2, args, 2, &first), -E_BADANSWER);
  raz_err();
}

// ---- the answer ----

TEST(CallCodec, AnswerHeadRoundTripsAndCutHeadsAreRefused) {
  CallHead h{};
  h.err = 39;
  h.line = 12;
  h.failed = 1;
  std::strcpy(h.proc, "PROC");
  std::strcpy(h.msg, "\xc3\xa9tiquette LAB");
  // The buffer has the head's maximum size, so every put in this test must fit it.
  uint8_t buf[kCallHeadMax];
  int n = ca_head_put(buf, sizeof buf, &h);
  ASSERT_GT(n, 12);
  // ca_head_put writes an 8-byte lead before the fields ca_head_get reads. So the get starts at
  // buf + 8 and must consume all n - 8 bytes.
  Bytes lead(buf, buf + 8);
  EXPECT_EQ(lead, (Bytes{19, 1, 1, 0, 0, 0, 0, 0}));
  CallHead back{};
  ASSERT_EQ(ca_head_get(buf + 8, n - 8, &back), n - 8);
  EXPECT_EQ(back.err, 39);
  EXPECT_EQ(back.line, 12);
  EXPECT_EQ(back.failed, 1);
  EXPECT_STREQ(back.proc, "PROC");
  EXPECT_STREQ(back.msg, h.msg);
  // The message's byte count (14 + 2) and character count (13) differ.
  EXPECT_EQ(wire_get16u(buf + n - 18), 14 + 2);
  EXPECT_EQ(wire_get16u(buf + n - 16), 13);
  // Every prefix shorter than the full body is refused, down to an empty one.
  for (int cut = 0; cut < n - 8; ++cut) {
    EXPECT_LT(ca_head_get(buf + 8, cut, &back), 0) << cut;
    raz_err();
  }
  // A text of 2000 bytes is cut to fit 1504 bytes, at a character.
  std::string big(2000, 'a');
  std::strcpy(h.msg, big.substr(0, kCallTextMax).c_str());
  EXPECT_LE(ca_head_put(buf, sizeof buf, &h), kCallHeadMax);
}

// Collects one "arg/index=value" string for each output entry the reader passes to note.
struct Seen {
  std::vector<std::string> entries;
};

// This is the callback for ca_outs. It records each entry and refuses argument 9 with E_INDEX, so
// the stop case can check that the reader returns the callback's own error.
int note(void* ctx, int arg, int index, TypedValue* v) {
  static_cast<Seen*>(ctx)->entries.push_back(std::to_string(arg) + "/" + std::to_string(index) + "=" +
                                             testkit::value_text(*v));
  return arg == 9 ? seterr(E_INDEX, "stop") : 0;
}

TEST(CallCodec, OutputsAreReadInOrderAndEveryCountIsChecked) {
  // The block is a count of 2, then entries of argument, index and value. The first is argument 1,
  // index 2, holding the integer 42; the second is argument 0, index 0.
  Bytes block = cat({be16(2), be16(1), be16(2), Bytes{'.', 0}, be32(42), be16(0), be16(0), Bytes{0, 0}});
  Seen seen;
  EXPECT_EQ(ca_outs(block.data(), static_cast<int>(block.size()), note, &seen), 2);
  ASSERT_EQ(seen.entries.size(), 2u);
  EXPECT_EQ(seen.entries[0], "1/2=i:42");
  // A count beyond the entries present, an entry cut short.
  Bytes more = block;
  // Raises the count's low byte to 3 while only 2 entries follow.
  more[1] = 3;
  EXPECT_EQ(ca_outs(more.data(), static_cast<int>(more.size()), note, &seen), -E_BADANSWER);
  raz_err();
  // Nine bytes keep the count and the first entry's argument, index and form bytes, but cut its
  // integer after one byte.
  Bytes cut(block.begin(), block.begin() + 9);
  EXPECT_LT(ca_outs(cut.data(), static_cast<int>(cut.size()), note, &seen), 0);
  raz_err();
  // The callback's refusal stops the reading with its error.
  Bytes stop = cat({be16(2), be16(9), be16(0), Bytes{0, 0}, be16(0), be16(0), Bytes{0, 0}});
  seen.entries.clear();
  EXPECT_EQ(ca_outs(stop.data(), static_cast<int>(stop.size()), note, &seen), -E_INDEX);
  EXPECT_EQ(seen.entries.size(), 1u);
  raz_err();
}

// ---- the answer of a web-services server ----

// Three field variables as a screen would give them: T (text of 10), A (3
// integers), N (integer); the answer's entries fill them in that order.
class CallwsAnswer : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_NE(zone_, 0);
    int cls = cre_class(zone_, "WS", kClassPlain, 0, 8, 1);
    ASSERT_GT(cls, 0);
    // Each variable is stored in a fixture buffer: text_ for T, arr_ (3 × 4 bytes) for A, and num_
    // for N.
    ASSERT_EQ(add_var(cls, "T", VT_TEXT16, 10, 1, text_, nullptr), 0);
    ASSERT_EQ(add_var(cls, "A", VT_INT, 0, 3, arr_, nullptr), 0);
    ASSERT_EQ(add_var(cls, "N", VT_INT, 0, 1, num_, nullptr), 0);
    const char* names[3] = {"T", "A", "N"};
    // The descriptors are kept in the order T, A, N; ws_fill receives them in that order and
    // held() reads them back.
    for (int k = 0; k < 3; ++k) ASSERT_GE(fnd_varer(cls, names[k], &vars_[k]), 0);
  }
  void TearDown() override {
    tmg_free(zone_);
    raz_err();
  }

  // What the variables hold: "T|A0,A1,A2|N".
  std::string held() {
    std::string out;
    for (int k = 0; k < 3; ++k) {
      // A variable whose dim is 0 counts as one element. Elements are joined by commas and
      // variables by bars.
      int count = vars_[k]->dim > 0 ? vars_[k]->dim : 1;
      for (int j = 0; j < count; ++j) {
        int16_t idx[1] = {static_cast<int16_t>(j)};
        EvalTemp v;
        EXPECT_EQ(ld_var(vars_[k], idx, 1, &v.v), 0);
        out += testkit::value_text(v.v) + (j + 1 < count ? "," : "");
      }
      if (k < 2) out += "|";
    }
    return out;
  }

  ZoneHandle zone_ = 0;
  uint8_t text_[64] = {};
  uint8_t arr_[12] = {};
  uint8_t num_[4] = {};
  VarDesc* vars_[3] = {};
};

// Builds an end-of-call head: the same 8-byte lead ca_head_put writes, the error, a line of 0, the
// procedure WSS, a failed flag set only when err is nonzero, and the message.
Bytes ws_head(int err, const std::string& msg) {
  return cat({Bytes{19, 1, 1, 0, 0, 0, 0, 0}, be16(err), be16(0), wstr("WSS"), Bytes{uint8_t(err != 0)},
              wstr(msg)});
}
// One output entry: argument 0, the element index, then the '.' integer form with a 4-byte value.
Bytes ws_int(int index, int v) { return cat({be16(0), be16(index), Bytes{'.', 0}, be32(v)}); }
// A text entry in the '}' form: a 4-byte byte count followed by the UTF-8 bytes.
Bytes ws_text(int index, const std::string& utf8) {
  return cat({be16(0), be16(index), Bytes{'}', 4}, be32(static_cast<int>(utf8.size())), str(utf8)});
}

TEST_F(CallwsAnswer, EntriesFillTheFieldsInOrderAndAFaultyAnswerChangesNothing) {
  // The entries are written in answer order: T's text, then A's elements at indexes 2, 0 and 1 (7,
  // 8, 9), then N = 4. The indexes put each element in place, so A reads 8, 9, 7.
  const Bytes five = cat({ws_text(0, "\xc3\xa9t\xc3\xa9"), ws_int(2, 7), ws_int(0, 8), ws_int(1, 9), ws_int(0, 4)});
  // This is what the zeroed buffers show. Every failing case expects exactly this, so ws_fill must
  // check the whole answer before writing anything.
  const std::string none = "t:|i:0,i:0,i:0|i:0";
  Bytes other = ws_head(0, "");
  other[1] = 2;  // 19/2: not the end of a call
  // An index of 3 lies past A's elements 0 to 2. Six entries exceed the five elements of T, A and
  // N together.
  struct Case {
    const char* what;
    Bytes head;
    Bytes outs;
    int result;
    std::string held;
  } cases[] = {
      {"each element at its index", ws_head(0, ""), cat({be16(5), five}), 0, "t:\xc3\xa9t\xc3\xa9|i:8,i:9,i:7|i:4"},
      {"fewer entries than elements", ws_head(0, ""), cat({be16(2), ws_text(0, "x"), ws_int(1, 3)}), 0,
       "t:x|i:0,i:3,i:0|i:0"},
      {"an entry too many", ws_head(0, ""), cat({be16(6), five, ws_int(0, 1)}), -E_BADANSWER, none},
      {"an index beyond its variable", ws_head(0, ""), cat({be16(2), ws_text(0, "x"), ws_int(3, 1)}),
       -E_BADANSWER, none},
      {"an entry cut short", ws_head(0, ""), cat({be16(2), ws_text(0, "x"), Bytes{0, 0, 0}}), -E_BADANSWER, none},
      {"the server's error", ws_head(53, "hors service"), cat({be16(1), ws_text(0, "x")}), -53, none},
      {"a head that is no end of call", other, cat({be16(1), ws_text(0, "x")}), -E_BADANSWER, none},
  };
  for (const Case& c : cases) {
    // The buffers are zeroed before each case, so one case's writes cannot carry into the next
    // case's check.
    std::memset(text_, 0, sizeof text_);
    std::memset(arr_, 0, sizeof arr_);
    std::memset(num_, 0, sizeof num_);
    EXPECT_EQ(ws_fill(c.head.data(), static_cast<int>(c.head.size()), c.outs.data(),
                      static_cast<int>(c.outs.size()), vars_, 3),
              c.result)
        << c.what;
    EXPECT_EQ(held(), c.held) << c.what;
    // A server error comes back as its negated number, and the error text must still carry the
    // server's message.
    if (c.result == -53) {
      char text[256];
      errtxt(text);
      EXPECT_NE(std::string(text).find("hors service"), std::string::npos) << text;
    }
    raz_err();
  }
}

// ---- the remote error list ----

TEST(RemoteErrors, EntriesAreWrittenUntilTheTextIsFull) {
  ASSERT_EQ(rrt_errs_new(), 0);
  ASSERT_EQ(rrt_err(129, u"PROC", u"message"), 0);
  std::u16string big(250, u'b');
  ASSERT_EQ(rrt_err(5, u"X", big.c_str()), 0);  // would not fit after the first
  ASSERT_EQ(rrt_err(0, u"", u"box"), 0);
  char16_t out[kRrtErrsSize];
  // An entry is passed over when its two texts plus three separators would not fit, but later
  // entries are still written. Here the 250-character entry is skipped while "box" after it
  // appears. The numbers never appear in the text.
  int n = rrt_errs(out);
  EXPECT_EQ(std::u16string(out, n), u"PROC:\nmessage\n:\nbox\n");
  // The count includes the entry that was passed over in the text.
  EXPECT_EQ(rrt_errn(), 3);
  rrt_errs_free();
  // Freeing empties the list: the count goes to 0 and the written text is empty.
  EXPECT_EQ(rrt_errn(), 0);
  EXPECT_EQ(rrt_errs(out), 0);
}

TEST(RemoteBoxes, DefaultChoices) {
  struct Case {
    int first_byte, t, k, choice;
  } const cases[] = {{10, 3, 0, 4}, {11, 1, 1, 5}, {12, 2, 2, 3}, {14, 0, 0, 5}, {15, 4, 0, 1}};
  // first_byte only labels a failing case; the choice depends on t and k alone.
  for (const Case& c : cases) EXPECT_EQ(rrt_boxchoice(c.t, c.k), c.choice) << c.first_byte;
  EXPECT_EQ(rrt_boxchoice(1, 2), 1);
  EXPECT_EQ(rrt_boxchoice(3, 3), 1);
  EXPECT_EQ(rrt_boxchoice(5, 3), 2);
  EXPECT_EQ(rrt_boxchoice(5, 0), 0);
}

// ---- a session over a socket pair ----

// A WireMessage the remote runtime sends.
Bytes msg(const Bytes& body) { return cat({Bytes{0}, be16(static_cast<int>(body.size())), body}); }
// 14/30: the remote runtime waits for calls (no field).
const Bytes kWaitCalls = msg({14, 30, 1, 0, 0, 0, 0, 0});

class RemoteSession : public ::testing::Test {
 protected:
  // Opens channel RT on the request end of a socket pair, whose peer[1] end the test writes as the
  // remote runtime. It also installs the remote callback table and a fresh error list.
  void SetUp() override {
    ASSERT_EQ(ini_chan(), 0);
    ASSERT_GT(opn_rrt("RT", link.req), 0);
    rrt_cbtab();
    rrt_errs_new();
  }
  void TearDown() override {
    // rrt_down returns at once when the name has no connection, so this is harmless after a test
    // that already tore the session down.
    rrt_down("RT");
    rrt_errs_free();
    raz_err();
  }
  // What the remote runtime sends, written before the loop reads it.
  void send(const Bytes& b) {
    // Each message is written before rrt_loop runs, so the loop finds it already waiting on the
    // stream.
    ASSERT_EQ(sys_sock_send(link.peer[1], b.data(), static_cast<int>(b.size())), 0);
  }
  // What this session answered: n bytes.
  Bytes answered(int n) {
    Bytes b(static_cast<size_t>(n));
    int got = 0;
    // Reads until n bytes have arrived or a read fails or times out. A short result gives a
    // shorter vector, which then fails the comparison.
    while (got < n) {
      int r = sys_read_wait(link.peer[1], b.data() + got, n - got, 5000);
      if (r <= 0) break;
      got += r;
    }
    b.resize(static_cast<size_t>(got));
    return b;
  }
  testing::Link link{testing::Via::kUnixStream};
};

TEST_F(RemoteSession, BoxesAreAnsweredWithTheirDefaultChoiceUntilTheEndNode) {
  // An error box (first byte 10) and a question (11), then the wait.
  send(msg(cat({Bytes{14, 1, 10, 10, 0}, wstr("Erreur"), wstr("fichier absent"), Bytes{0}})));
  send(msg(cat({Bytes{14, 1, 11, 11, 0}, wstr("Question"), wstr("continuer ?"), Bytes{0}})));
  send(kWaitCalls);
  // The loop returns 0 once the wait message reaches end node 115.
  ASSERT_EQ(rrt_loop("RT", 115), 0) << err_name();
  // Each box gets its default choice as an integer, followed by the same 5 bytes. The error box
  // gets 4 and the question gets 5, matching rrt_boxchoice's cases for first bytes 10 and 11.
  Bytes want = cat({Bytes{'.', 0}, be32(4), Bytes{0}, be16(2), be16(1025), Bytes{'.', 0}, be32(5), Bytes{0}, be16(2), be16(1025)});
  EXPECT_EQ(answered(static_cast<int>(want.size())), want);
  EXPECT_EQ(rrt_conn("RT"), link.req);  // still open
  // The loop put the session's own callbacks back.
  EXPECT_NE(CliCb[115], RemCb[115]);
}

TEST_F(RemoteSession, TheVersionCallSetsThePeersLevelWithinRange) {
  struct Case {
    std::string proto;
    int level;
  } const cases[] = {{"150012", 12}, {"150099", 66}, {"15006A", 65}, {"150", -1}};
  for (const Case& c : cases) {
    // Resets the peer's level to 7 before each case, so a version that is not taken shows as 7.
    chnsver(link.req, 7);
    std::string data = std::string("UIAction=\001SetTechnoVers;Protocol=\001") + c.proto;
    send(msg({18, 12}));
    // The call's data block follows its message: a 0 byte, a big-endian length and the UIAction
    // text, then a 0 byte and an empty 4-byte count.
    send(cat({Bytes{0}, be32(static_cast<int>(data.size())), str(data), Bytes{0}, be32(0)}));
    send(kWaitCalls);
    ASSERT_EQ(rrt_loop("RT", 115), 0) << c.proto << " " << err_name();
    EXPECT_EQ(chnver(link.req), c.level < 0 ? 7 : c.level) << c.proto;
    EXPECT_EQ(answered(5), (Bytes{0, 0, 0, 0, 0})) << c.proto;  // an empty status block
  }
}

TEST_F(RemoteSession, ALocalFileServerRequestIsRefused) {
  // Unsets TMRRRTLFS, so relay_allowed, which needs the value "1", turns the relay off for this
  // loop.
  testkit::EnvGuard off("TMRRRTLFS", nullptr);
  send(msg({17, 10}));
  send(kWaitCalls);
  ASSERT_EQ(rrt_loop("RT", 115), 0) << err_name();
  // The refusal is answered with a single 0 byte.
  EXPECT_EQ(answered(1), Bytes{0});
}

TEST_F(RemoteSession, ADroppedConnectionIs130AndFreesTheName) {
  send(msg(cat({Bytes{14, 1, 10, 10, 0}, wstr("a"), wstr("b"), Bytes{0}})));
  // After one box the far end is closed, so the loop cannot go on with the session and fails.
  // rrt_loop then runs rrt_down itself, which frees the name.
  link.close_server_side();
  EXPECT_EQ(rrt_loop("RT", 115), -E_RRTLOST);
  // The lost-connection error is set with an empty name.
  EXPECT_STREQ(err_name(), "");
  EXPECT_EQ(fnd_chan("RT"), 0);
  EXPECT_EQ(chnptr(link.req), nullptr);
  rrt_down("RT");  // twice: nothing left to do
  // With the name gone, the loop refuses at once with E_RRTNONE.
  EXPECT_EQ(rrt_loop("RT", 115), -E_RRTNONE);
  raz_err();
}

TEST_F(RemoteSession, ClosingSendsTheEndRequestThenWaitsForTheClosingMessage) {
  // The closing message is already waiting, so the loop that rrt_close runs after writing its
  // 7-byte end request ends at node kCliNode14_21. rrt_close tears the session down either way.
  send(msg({14, 21, 0}));
  ASSERT_EQ(rrt_close("RT"), 0);
  EXPECT_EQ(answered(7), (Bytes{0, 0, 0, 0, 2, 4, 51}));
  EXPECT_EQ(fnd_chan("RT"), 0);
  EXPECT_EQ(chnptr(link.req), nullptr);
  // A second close finds no connection and names the channel in the error.
  EXPECT_EQ(rrt_close("RT"), -E_RRTNONE);
  EXPECT_STREQ(err_name(), "RT");
  raz_err();
}

TEST_F(RemoteSession, TheEndOfACallRecordsItsError) {
  send(msg(cat({Bytes{19, 1, 1, 0, 0, 0, 0, 0}, be16(39), be16(3), wstr("PROC"), Bytes{1}, wstr("LAB")})));
  ASSERT_EQ(rrt_loop("RT", 176), 0) << err_name();
  char16_t out[kRrtErrsSize];
  rrt_errs(out);
  EXPECT_EQ(std::u16string(out), u"PROC:\nLAB\n");
}

TEST_F(RemoteSession, TheStartLinesAreExact) {
  // All four texts are given, so none of them is read from the system variables.
  RrtStart s{u"APP", u"FRA", u"bob", u"s3cret"};
  ASSERT_EQ(rrt_lines("RT", &s), 0);
  // Seventeen lines: the application, 150 followed by the level 66 written as three digits,
  // language, user, password, five empty lines, 5, then six empty lines.
  std::string want = "APP\n150066\nFRA\nbob\ns3cret\n\n\n\n\n\n5\n\n\n\n\n\n\n";
  Bytes got = answered(static_cast<int>(want.size()));
  EXPECT_EQ(std::string(got.begin(), got.end()), want);
}

}  // namespace
}  // namespace tmr
