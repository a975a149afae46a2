// seq_channel_test.cpp - channels on real files: opening with positions,
// fields and records, encodings, raw values, the table and the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

using ChannelOpen = ChanTest;
using ChannelFields = ChanTest;
using ChannelWrite = ChanTest;
using ChannelRaw = ChanTest;
using ChannelTable = ChanTest;

// ---- opening ----

TEST_F(ChannelOpen, OpenoPositionsLeaveTheFileAtThePosition) {
  // Each case sets the file's initial bytes, the position given to opn_chan and the expected
  // result. Position -1 opens with "a" and the channel position is the file's size, found by
  // seeking to its end. Position 0 opens with "w", which empties the file. A position above 0 goes
  // through opn_at, which first makes the file exactly that long: "cut" keeps 10 of 25 bytes, and
  // "extended" pads 4 bytes with six zero bytes to reach 10.
  const std::string twenty5 = "0123456789abcdefghijklmno";
  struct Case {
    const char* what;
    const char* initial;  // null: no file
    int32_t pos;
    std::string after;  // the file after writing "XY"
    int32_t chan_pos;   // channel position right after the open
  } cases[] = {
      {"append", "0123456789", -1, "0123456789XY", 10},
      {"emptied", "0123456789", 0, "XY", 0},
      {"cut", "0123456789abcdefghijklmno", 10, "0123456789XY", 10},
      {"extended", "0123", 10, std::string("0123\0\0\0\0\0\0XY", 12), 10},
      {"at its size", "0123", 4, "0123XY", 4},
      {"new file appended", nullptr, -1, "XY", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is removed before every case so that "new file appended" starts with no file at
    // all; appending to it then reports position 0.
    std::filesystem::remove(path("f.txt"));
    if (c.initial != nullptr) write("f.txt", c.initial);
    // opn_chan returns 0 and not the slot on success, so the slot is looked up by name on the next
    // line.
    ASSERT_EQ(opn_chan(path("f.txt").c_str(), c.pos, "OUT", kChanWrite), 0);
    int slot = fnd_chan("OUT");
    EXPECT_EQ(gt_chaprop(slot, kChanPropPos), c.chan_pos);
    ASSERT_EQ(wr_bytes("OUT", "XY", 2), 0);
    // Writing moves the channel position by the bytes written: in the "cut" case 10 becomes 12.
    EXPECT_EQ(gt_chaprop(slot, kChanPropPos), c.chan_pos + 2);
    ASSERT_EQ(clo_chan("OUT"), 1);
    EXPECT_EQ(read("f.txt"), c.after);
    // No file whose name holds "openo." may be left beside the file; that is the name
    // opn_at_remote gives its temporary copy.
    EXPECT_EQ(count_named("openo."), 0);
  }
}

// The cut of a 5000-byte file to 3000 is made to fail with ENOSPC by a fault armed in
// sys_file_cut, once for each nth from 1 to 3. Whichever nth is armed, the open must fail with
// -E_NOSPACE and leave the original whole. The name must also stay free, because give_up frees the
// zone and chn_install is never reached.
TEST_F(ChannelOpen, OpenoAtAPositionWithAFailingWriteKeepsTheFile) {
  const std::string original(5000, 'z');
  for (int nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    write("f.txt", original);
    sys_file_cut_fault(nth, ENOSPC);
    EXPECT_EQ(opn_chan(path("f.txt").c_str(), 3000, "OUT", kChanWrite), -E_NOSPACE);
    // The fault is disarmed before the file is read back, so the check itself runs on a working
    // layer.
    sys_file_cut_fault(0, 0);
    raz_err();
    EXPECT_EQ(read("f.txt"), original);
    EXPECT_EQ(count_named("openo."), 0);
    EXPECT_EQ(fnd_chan("OUT"), 0);
  }
}

TEST_F(ChannelOpen, ReadingPositionsAndRefusals) {
  write("in.txt", "0123456789");
  // A read channel at position 3 opens with "r" and then seeks to 3. The first byte read is '3',
  // and the position moves on to 4.
  ASSERT_EQ(opn_chan(path("in.txt").c_str(), 3, "IN", kChanRead), 0);
  char b = 0;
  EXPECT_EQ(rd_byte("IN", &b), 1);
  EXPECT_EQ(b, '3');
  EXPECT_EQ(gt_chaprop(fnd_chan("IN"), kChanPropPos), 4);

  std::string p = path("in.txt");
  // Position -1 is refused for reading and for read-write before any file is opened: open_file
  // returns E_BOUNDS with the path as the error name.
  EXPECT_EQ(opn_chan(p.c_str(), -1, "BAD", kChanRead), -E_BOUNDS);
  expect_error(E_BOUNDS, p.c_str());
  EXPECT_EQ(opn_chan(p.c_str(), -1, "BAD", kChanReadWrite), -E_BOUNDS);
  expect_error(E_BOUNDS, p.c_str());
  EXPECT_EQ(fnd_chan("BAD"), 0);

  std::string missing = path("none.txt");
  // A file that does not exist fails in tmf_open. The zone is freed, so "BAD" is still unknown
  // afterwards.
  EXPECT_LT(opn_chan(missing.c_str(), 0, "BAD", kChanRead), 0);
  raz_err();
  EXPECT_EQ(fnd_chan("BAD"), 0);
}

TEST_F(ChannelOpen, StatementsCloseBeforeOpeningAndEmptyNamesOnlyClose) {
  write("a.txt", "first\n");
  write("b.txt", "second\n");
  // Openi "a.txt" Using [IN], then Openi "b.txt" Using [IN]: the second
  // replaces the first.
  ASSERT_EQ(run(openio_i, ST_OPENI, expr("\"" + path("a.txt") + "\""), 0, chan("IN")), 0);
  // The second Openi on [IN] replaces the first: the byte read is 's', from "second".
  ASSERT_EQ(run(openio_i, ST_OPENI, expr("\"" + path("b.txt") + "\""), 0, chan("IN")), 0);
  char b = 0;
  ASSERT_EQ(rd_byte("IN", &b), 1);
  EXPECT_EQ(b, 's');
  // Openi "" Using [IN]: only closes.
  ASSERT_EQ(run(openio_i, ST_OPENI, expr("\"\""), 0, chan("IN")), 0);
  EXPECT_EQ(fnd_chan("IN"), 0);
  // Openo without a name opens the default write channel, appending.
  ASSERT_EQ(run(openio_i, ST_OPENO, expr("\"" + path("a.txt") + "\""), 0, 0), 0);
  EXPECT_NE(fnd_chan(kChanDftWrite), 0);
  EXPECT_EQ(gt_chaprop(fnd_chan(kChanDftWrite), kChanPropPos), 6);
  // A file name that is not a text: error 10 under the keyword.
  EXPECT_EQ(run(openio_i, ST_OPENO, expr("12"), 0, chan("X")), -E_TYPE);
  expect_error(E_TYPE, "Openo");
  // A qualified channel name: error 7.
  ClassRef cr{3, 0};  // the kind letter S
  int s = stfcla(&u_, &cr);
  // A channel given as a class reference rather than a name is refused with E_NOCLASS.
  EXPECT_EQ(run(openio_i, ST_OPENI, expr("\"x\""), 0, s), -E_NOCLASS);
  raz_err();
}

// The eight channels fill the table. The ninth fails in rsvslt before any zone is made, so it
// leaves the others untouched.
TEST_F(ChannelTable, NinthOpenFailsAndTheEightStay) {
  write("f.txt", "x");
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  tmf_init(0);
  ASSERT_EQ(tmf_init(16), 0);
  for (const char* n : names) ASSERT_EQ(opn_chan(path("f.txt").c_str(), 0, n, kChanRead), 0) << n;
  EXPECT_EQ(opn_chan(path("f.txt").c_str(), 0, "I", kChanRead), -E_TABLEFULL);
  raz_err();
  for (const char* n : names) EXPECT_NE(fnd_chan(n), 0) << n;
  EXPECT_EQ(fnd_chan("I"), 0);
}

TEST_F(ChannelTable, NamesSlotsAndDefaults) {
  write("f.txt", "x");
  ASSERT_EQ(opn_chan(path("f.txt").c_str(), 0, "ABCD", kChanRead), 0);
  int slot = fnd_chan("ABCDEF");  // only four characters count
  ASSERT_NE(slot, 0);
  char out[4];
  // gt_chanam copies only three characters of the name, so "ABCD" reads back as "ABC".
  EXPECT_STREQ(gt_chanam(slot, out), "ABC");
  // Slot 9 holds no channel, so chn_get returns null and the name comes back empty.
  EXPECT_STREQ(gt_chanam(9, out), "");
  EXPECT_EQ(gt_chaprop(slot, kChanPropFile), chn_get(slot)->file);
  // A property number not handled by the switch gives 0.
  EXPECT_EQ(gt_chaprop(slot, 7), 0);
  // cio_slot maps any n above 1 to slot n - 1, so 5 gives 4, and any negative n gives 0.
  EXPECT_EQ(cio_slot(5), 4);
  EXPECT_EQ(cio_slot(-1), 0);
  // With no default channel open, cio_slot(0) finds nothing and returns 0.
  EXPECT_EQ(cio_slot(0), 0);
  ASSERT_EQ(opn_chan(path("f.txt").c_str(), 0, kChanDftRead, kChanRead), 0);
  EXPECT_EQ(cio_slot(0), fnd_chan(kChanDftRead));
  // Once the channel named kChanDftBoth is open, it comes first for both 0 (read) and 1 (write).
  ASSERT_EQ(opn_chan(path("f.txt").c_str(), 0, kChanDftBoth, kChanReadWrite), 0);
  EXPECT_EQ(cio_slot(0), fnd_chan(kChanDftBoth));
  EXPECT_EQ(cio_slot(1), fnd_chan(kChanDftBoth));
  // cl_iof on an empty slot records E_INVALID under the name "cl_iof".
  EXPECT_EQ(cl_iof(9), -E_INVALID);
  expect_error(E_INVALID, "cl_iof");
  // chn_find records E_CHANNEL under the channel name that was not found.
  EXPECT_EQ(rd_byte("NONE", out), -E_CHANNEL);
  expect_error(E_CHANNEL, "NONE");
}

// ---- fields and records ----

TEST_F(ChannelFields, FieldsEndAtSeparatorsRecordsAndWidths) {
  // text and recend are checked only when result is not negative; recend reports whether the field
  // ended its record.
  struct Read {
    std::u16string text;
    int result;
    int recend;
  };
  struct Case {
    const char* what;
    std::string fs, rs;
    int enc;
    std::string bytes;
    int max;
    std::vector<Read> reads;
  } cases[] = {
      {"comma and line feed", ",", "\n", 0, "a,b\nc", 255,
       {{u"a", 1, 0}, {u"b", 1, 1}, {u"c", 0, 0}}},
      {"blank separator skips leading blanks", " ", "\n", 0, "   x  y", 255,
       {{u"x", 1, 0}, {u"y", 0, 0}}},
      {"long field cut, rest skipped", ",", "\n", 0, "abcdef,g", 3, {{u"abc", 1, 0}, {u"g", 0, 0}}},
      {"fixed width without separator", "", "\n", 0, "abcdef", 3,
       {{u"abc", 1, 0}, {u"def", 1, 0}, {u"", 0, 0}}},
      {"two-byte record separator", ",", "\r\n", 0, "a\rb\r\nz", 255,
       {{u"a\rb", 1, 1}, {u"z", 0, 0}}},
      {"empty record separator: a zero byte", ",", "", 0, std::string("ab\0cd", 5), 255,
       {{u"ab", 1, 1}, {u"cd", 0, 0}}},
      {"UTF-8", ",", "\n", 0, "\xc3\xa9t\xc3\xa9,\xe2\x82\xac", 255,
       {{u"\u00e9t\u00e9", 1, 0}, {u"\u20ac", 0, 0}}},
      {"8-bit", ",", "\n", kEncByte, "\xe9t\xe9,x", 255, {{u"\u00e9t\u00e9", 1, 0}, {u"x", 0, 0}}},
      {"a four-byte sequence", ",", "\n", 0, "\xf0\x9f\x98\x80", 255, {{u"", -E_BOUNDS, 0}}},
      {"UCS-2 cannot be read", ",", "\n", kEncUcs2, "ab", 255, {{u"", -E_BOUNDS, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("in.txt", c.bytes);
    // A channel from opn_chan keeps fld_dft and rec_dft set, so its separators are the session's,
    // read at each use. Setting them here, before the open, is enough.
    g_csv.ifs[0] = c.fs.empty() ? '\0' : c.fs[0];
    g_csv.irs[0] = c.rs.size() > 0 ? c.rs[0] : '\0';
    g_csv.irs[1] = c.rs.size() > 1 ? c.rs[1] : '\0';
    // The channel's enc is kEncSession, so chn_enc follows the value set here.
    set_ium(c.enc);
    ASSERT_EQ(opn_chan(path("in.txt").c_str(), 0, "IN", kChanRead), 0);
    for (const Read& r : c.reads) {
      // The buffer is filled with '?' and made one longer than max. The text therefore matches
      // only if rd_field ended it with a zero.
      std::u16string out(static_cast<size_t>(c.max) + 1, u'?');
      int recend = 0;
      EXPECT_EQ(rd_field("IN", out.data(), c.max, &recend), r.result);
      if (r.result >= 0) {
        EXPECT_EQ(std::u16string(out.c_str()), r.text);
        EXPECT_EQ(recend, r.recend);
      } else {
        // A failed read leaves its error recorded, so it is cleared before the next read.
        raz_err();
      }
    }
    ASSERT_EQ(clo_chan("IN"), 1);
  }
}

TEST_F(ChannelFields, RdseqFillsVariablesAndLeavesTheRestOfTheRecord) {
  write("in.txt", "a,b\nc,d,e\nf");
  g_csv.ifs[0] = ',';
  var("X1", VT_TEXT16, 10);
  var("X2", VT_TEXT16, 10);
  var("X3", VT_TEXT16, 10);
  ASSERT_EQ(opn_chan(path("in.txt").c_str(), 0, "IN", kChanRead), 0);
  // Three variables for a record of two fields: the third is emptied.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"X1", "X2", "X3"}), chan("IN")), 0);
  EXPECT_EQ(text_of("X1") + "|" + text_of("X2") + "|" + text_of("X3"), "a|b|");
  // fstat stays 0 while the end of the file has not been reached; it turns 1 in the last read
  // below.
  EXPECT_EQ(g_csv.fstat, 0);
  // One variable for a record of three fields: the rest stays for later.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"X1"}), chan("IN")), 0);
  EXPECT_EQ(text_of("X1"), "c");
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"X1", "X2"}), chan("IN")), 0);
  EXPECT_EQ(text_of("X1") + "|" + text_of("X2"), "d|e");
  // The last line has no record separator: the end of the file.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"X1", "X2"}), chan("IN")), 0);
  EXPECT_EQ(text_of("X1") + "|" + text_of("X2"), "f|");
  EXPECT_EQ(g_csv.fstat, 1);
}

TEST_F(ChannelFields, RdseqConvertsFillsArraysAndCutsFixedTexts) {
  write("in.txt", "12,3.5,abcdef,p,q,r\n");
  g_csv.ifs[0] = ',';
  var("N", VT_INT, 0);
  var("D", VT_DECIMAL, 0);
  // T holds three 8-bit characters, so "abcdef" is cut to "abc".
  var("T", VT_TEXT8, 3);
  var("A", VT_TEXT16, 5, 3);
  ASSERT_EQ(opn_chan(path("in.txt").c_str(), 0, "IN", kChanRead), 0);
  // A without its index reads every element.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"N", "D", "T", "A"}), chan("IN")), 0);
  EXPECT_EQ(text_of("N"), "12");
  EXPECT_EQ(text_of("D"), "3.5");
  EXPECT_EQ(text_of("T"), "abc");
  EXPECT_EQ(text_of("A", 0) + text_of("A", 1) + text_of("A", 2), "pqr");
  // Reading nothing more: the end of the file empties the variables.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"T"}), chan("IN")), 0);
  EXPECT_EQ(text_of("T"), "");
  EXPECT_EQ(g_csv.fstat, 1);
  // A channel that is not open, a list item that is no variable.
  EXPECT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"T"}), chan("NO")), -E_CHANNEL);
  expect_error(E_CHANNEL, "NO");
  // An expression that is not a variable cannot be filled; the error is named after rdseq_i.
  EXPECT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"1+2"}), chan("IN")), -E_INVALID);
  expect_error(E_INVALID, "rdseq_i");
}

// ---- writing ----

TEST_F(ChannelWrite, EncodingsOfACharacterAbove127) {
  struct Case {
    int enc;
    std::string bytes;
  } cases[] = {
      {kEncNcr, "a&#233;"},
      {kEncByte, "a\xe9"},
      {kEncUcs2, std::string("\0a\0\xe9", 4)},
      {0, "a\xc3\xa9"},
      {1, "a\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enc);
    set_ium(c.enc);
    // Position 0 opens with "w", so each case starts from an empty out.txt.
    ASSERT_EQ(opn_chan(path("out.txt").c_str(), 0, "OUT", kChanWrite), 0);
    ASSERT_EQ(wr_text("OUT", u"a\u00e9", 2), 0);
    ASSERT_EQ(clo_chan("OUT"), 1);
    EXPECT_EQ(read("out.txt"), c.bytes);
  }
}

TEST_F(ChannelWrite, LongTextsGoThroughTheWorkBufferInPieces) {
  std::u16string text(20000, u'\u20ac');
  ASSERT_EQ(opn_chan(path("out.txt").c_str(), 0, "OUT", kChanWrite), 0);
  ASSERT_EQ(wr_text("OUT", text.data(), static_cast<int>(text.size())), 0);
  // Each euro sign is three UTF-8 bytes: 20000 × 3 = 60000.
  EXPECT_EQ(gt_chaprop(fnd_chan("OUT"), kChanPropPos), 60000);
  ASSERT_EQ(clo_chan("OUT"), 1);
  std::string expect;
  for (int i = 0; i < 20000; ++i) expect += "\xe2\x82\xac";
  EXPECT_EQ(read("out.txt"), expect);
}

TEST_F(ChannelWrite, WrseqItemsSeparatorsAndIomode) {
  g_csv.ifs[0] = ',';
  ASSERT_EQ(opn_chan(path("out.txt").c_str(), 0, "OUT", kChanWrite), 0);
  // The cases show how items are written. A trailing empty item ends the output with a field
  // separator instead of the record separator. An empty item alone writes just the record
  // separator, and a leading empty item writes nothing.
  struct Case {
    std::vector<std::string> items;
    const char* bytes;
  } cases[] = {
      {{"1", "2"}, "1,2\n"},
      {{"1", "2", ""}, "1,2,"},
      {{"\"a\"", ""}, "a,"},
      {{""}, "\n"},
      {{"", "3"}, "3\n"},
      {{"[2024/1/31]"}, "31/01/2024\n"},
  };
  std::string all;
  for (const Case& c : cases) {
    ASSERT_EQ(run(wrseq_i, ST_WRSEQ, 0, list(c.items), chan("OUT")), 0);
    all += c.bytes;
  }
  // Iomode: the channel's own separators and encoding.
  ASSERT_EQ(run(iomode_i, ST_IOMODE, expr("\";\""), chan("OUT"), SV_TMRIFS), 0);
  ASSERT_EQ(run(iomode_i, ST_IOMODE, expr("\"\""), chan("OUT"), SV_TMRIRS), 0);
  ASSERT_EQ(run(iomode_i, ST_IOMODE, expr("50"), chan("OUT"), SV_TMRIUM), 0);
  ASSERT_EQ(run(wrseq_i, ST_WRSEQ, 0, list({"\"x\"", "\"\u00e9\""}), chan("OUT")), 0);
  all += "x;\xe9";
  // Iomode on a channel that is not open: recorded, not fatal.
  EXPECT_EQ(run(iomode_i, ST_IOMODE, expr("1"), chan("NO"), SV_TMRIUM), 0);
  expect_error(E_CHANNEL, "NO");
  // A number where the field separator needs a text is refused with E_TYPE under Iomode.
  EXPECT_EQ(run(iomode_i, ST_IOMODE, expr("1"), chan("OUT"), SV_TMRIFS), -E_TYPE);
  expect_error(E_TYPE, "Iomode");
  ASSERT_EQ(clo_chan("OUT"), 1);
  EXPECT_EQ(read("out.txt"), all);
}

TEST_F(ChannelWrite, SeekFlushesOrMoves) {
  ASSERT_EQ(opn_chan(path("out.txt").c_str(), 0, kChanDftWrite, kChanWrite), 0);
  ASSERT_EQ(wr_bytes(kChanDftWrite, "abcdef", 6), 0);
  // Seek without origin nor offset on the default channels flushes "  ".
  ASSERT_EQ(run(seek_i, ST_SEEK, 0, 0, 0), 0);
  EXPECT_EQ(read("out.txt"), "abcdef");
  // Seek First + 2 Using the channel.
  ASSERT_EQ(run(seek_i, ST_SEEK, ST_FIRST, expr("2"), chan("  ")), 0);
  EXPECT_EQ(gt_chaprop(fnd_chan(kChanDftWrite), kChanPropPos), 2);
  ASSERT_EQ(run(seek_i, ST_SEEK, ST_LAST, expr("0"), chan("  ")), 0);
  EXPECT_EQ(gt_chaprop(fnd_chan(kChanDftWrite), kChanPropPos), 6);
  EXPECT_EQ(run(seek_i, ST_SEEK, ST_FIRST, expr("1"), chan("NO")), -E_CHANNEL);
  raz_err();
}

// ---- raw values ----

TEST_F(ChannelRaw, GetseqStopsAtTheEndOfTheFile) {
  write("in.bin", std::string("\0\0\0\x07\xff\xff\xff\xfe", 8));
  var("I", VT_INT, 0, 3);
  ASSERT_EQ(opn_chan(path("in.bin").c_str(), 0, "IN", kChanRead), 0);
  ASSERT_EQ(run(getseq_i, ST_GETSEQ, expr("3"), list({"I"}), chan("IN")), 0);
  EXPECT_EQ(text_of("I", 0) + "," + text_of("I", 1) + "," + text_of("I", 2), "7,-2,0");
  EXPECT_EQ(g_csv.fstat, 1);
}

TEST_F(ChannelRaw, PutseqThenGetseqGivesTheValuesBack) {
  var("I", VT_INT, 0, 2);
  var("S", VT_SHORT, 0);
  var("D", VT_DATE, 0);
  var("B", VT_BINARY, 0);
  VarDesc* di = nullptr;
  VarDesc* db = nullptr;
  ASSERT_EQ(fnd_var(v_, "I", &di), 1);
  ASSERT_EQ(fnd_var(v_, "B", &db), 1);
  EvalTemp v;
  v.v.type = VT_INT;
  for (int16_t k = 0; k < 2; ++k) {
    v.v.integer = 1000 * (k + 1);
    ASSERT_EQ(st_var(di, &k, 1, &v.v), 0);
  }
  ASSERT_EQ(opn_chan(path("raw.bin").c_str(), 0, "OUT", kChanWrite), 0);
  // Putseq 4, I, "ab", 300 Using [OUT]: both elements of I, then two
  // expressions in their own types (a text as its bytes).
  ASSERT_EQ(run(putseq_i, ST_PUTSEQ, expr("4"), list({"I", "\"ab\"", "300"}), chan("OUT")), 0);
  // The count bounds the values: 1 of 2.
  ASSERT_EQ(run(putseq_i, ST_PUTSEQ, expr("1"), list({"0-5", "6"}), chan("OUT")), 0);
  ASSERT_EQ(clo_chan("OUT"), 1);
  EXPECT_EQ(read("raw.bin"),
            std::string("\0\0\x03\xe8\0\0\x07\xd0" "ab\0\0\x01\x2c\xff\xff\xff\xfb", 18));

  for (int16_t k = 0; k < 2; ++k) ASSERT_EQ(raz_var(di, &k, 1), 0);
  ASSERT_EQ(opn_chan(path("raw.bin").c_str(), 0, "IN", kChanRead), 0);
  ASSERT_EQ(run(getseq_i, ST_GETSEQ, expr("9"), list({"I", "S", "D", "B"}), chan("IN")), 0);
  // S takes the two bytes "ab" as a big-endian short: 0x6162 = 24930.
  EXPECT_EQ(text_of("I", 0) + "," + text_of("I", 1) + "," + text_of("S"), "1000,2000,24930");
  EXPECT_EQ(g_csv.fstat, 0);
  EvalTemp b;
  ASSERT_EQ(ld_var(db, nullptr, 0, &b.v), 0);
  ASSERT_EQ(b.v.type, VT_BINARY);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.v.binary), 8),
            std::string("\0\0\0\x04\xff\xff\xff\xfb", 8));
  // The count must be an integer; a list is required.
  EXPECT_EQ(run(putseq_i, ST_PUTSEQ, expr("\"x\""), list({"1"}), chan("IN")), -E_TYPE);
  raz_err();
  // Putseq without a list is refused with E_INVALID under the name putseq_i.
  EXPECT_EQ(run(putseq_i, ST_PUTSEQ, expr("1"), 0, chan("IN")), -E_INVALID);
  expect_error(E_INVALID, "putseq_i");
}

}  // namespace
}  // namespace tmr

namespace tmr {
namespace {

using SessionStatements = ChanTest;

TEST_F(SessionStatements, SetcodSleepAndSessionFields) {
  ASSERT_EQ(run(setcod_i, ST_SETCOD, expr("1234"), 0, 0), 0);
  EXPECT_EQ(ses_code(), 1234);
  // 3000000000 does not fit a 32-bit code, so it is refused with E_BOUNDS and the code stays 1234.
  EXPECT_EQ(run(setcod_i, ST_SETCOD, expr("3000000000"), 0, 0), -E_BOUNDS);
  raz_err();
  EXPECT_EQ(ses_code(), 1234);
  EXPECT_EQ(run(sleep_i, ST_SLEEP, expr("0"), 0, 0), 0);
  // Sleep 0 and a negative sleep both return 0.
  EXPECT_EQ(run(sleep_i, ST_SLEEP, expr("0-3"), 0, 0), 0);
  // Without a record in the sessions file nothing is written.
  EXPECT_EQ(run(stinfops_i, ST_SETFCT, expr("\"fct\""), 0, 0), 0);
  EXPECT_EQ(run(stinfops_i, ST_SETMDU, expr("7"), 0, 0), 0);
  // stinfops_i refuses a statement code other than those it handles above, with E_INVALID under
  // its own name.
  EXPECT_EQ(run(stinfops_i, ST_SLEEP, expr("7"), 0, 0), -E_INVALID);
  expect_error(E_INVALID, "stinfops_i");
}

}  // namespace
}  // namespace tmr
