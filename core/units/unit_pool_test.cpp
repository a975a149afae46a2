// unit_pool_test.cpp - packed records, pool readers and writers, and the
// load check. Expected bytes are worked out by hand from the layout.
#include "core/units/unit_pool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/units/code_unit_testkit.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;
using UnitPoolTest = UnitTest;

Bytes pack(const uint16_t (&w)[6]) {
  uint8_t out[kPackedMax];
  int n = rec_pack(w, out);
  return Bytes(out, out + n);
}

TEST(PackedRecord, GoldenBytes) {
  struct Case {
    uint16_t w[6];
    Bytes bytes;
  };
  const Case cases[] = {
      // Node (1000, 302, 5, 300, 0, 2): w2 gives 01 2E (flags 01, 02), w4
      // 01 2C (04, 08), w5 nothing, w6 only its low byte 02 (80).
      {{1000, 302, 5, 300, 0, 2},
       {0x03, 0xE8, 0x00, 0x05, 0x8F, 0x01, 0x2E, 0x01, 0x2C, 0x02}},
      // Code 256, operand 7, nothing else.
      {{256, 0, 7, 0, 0, 0}, {0x01, 0x00, 0x00, 0x07, 0x00}},
      // A word of exactly 256 gives its high byte only (w5: flag 10).
      {{1, 0, 0, 0, 256, 0}, {0x00, 0x01, 0x00, 0x00, 0x10, 0x01}},
      // Value type 306 alone: 01 32 with flags 3.
      {{0, 306, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x32}},
      // Instruction: opcode 255, variant 1 (02), next 3, op1 0A00 (04), op2
      // 00FF (20), op3 FFFF (40, 80).
      {{255, 1, 3, 0x0A00, 0x00FF, 0xFFFF},
       {0x00, 0xFF, 0x00, 0x03, 0xE6, 0x01, 0x0A, 0xFF, 0xFF, 0xFF}},
      // Every optional byte present: 13 bytes, flags FF.
      {{0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C},
       {0x01, 0x02, 0x05, 0x06, 0xFF, 0x03, 0x04, 0x07, 0x08, 0x09, 0x0A,
        0x0B, 0x0C}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pack(c.w), c.bytes) << c.w[0];
    uint16_t back[6];
    ASSERT_EQ(rec_unpack(c.bytes.data(), static_cast<int>(c.bytes.size()), back),
              static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::memcmp(back, c.w, sizeof back), 0) << c.w[0];
    // One byte less is never enough.
    EXPECT_EQ(rec_unpack(c.bytes.data(), static_cast<int>(c.bytes.size()) - 1, back),
              0);
  }
}

TEST_F(UnitPoolTest, PackedPoolReadsRecordsBackToBack) {
  // Slot 0 (five zero bytes), the node above, then code 256 operand 7.
  const Bytes in = {0, 0, 0, 0, 0, 0x03, 0xE8, 0x00, 0x05, 0x8F, 0x01, 0x2E,
                    0x01, 0x2C, 0x02, 0x01, 0x00, 0x00, 0x07, 0x00};
  ASSERT_EQ(rd_exp(&u_, in.data(), static_cast<int>(in.size()), 3, 'L'), 0);
  EXPECT_EQ(u_.exp.count, 2);
  EXPECT_EQ(u_.exp.cap, 3);
  const ExprNode* a = gtep(&u_, 1);
  EXPECT_EQ(a->code, 1000);
  EXPECT_EQ(a->vtype, 302);
  EXPECT_EQ(a->oper, 5);
  EXPECT_EQ(a->first, 300);
  EXPECT_EQ(a->second, 0);
  EXPECT_EQ(a->next, 2);
  EXPECT_EQ(gtep(&u_, 2)->code, 256);
  EXPECT_EQ(gtep(&u_, 2)->oper, 7);
  // The same bytes with one record too many, or cut inside the last record.
  EXPECT_EQ(rd_ins(&u_, in.data(), static_cast<int>(in.size()), 4, 'L'), -E_INVALID);
  expect_error(E_INVALID, "rd_ins");
  EXPECT_EQ(rd_ins(&u_, in.data(), static_cast<int>(in.size()) - 1, 3, 'L'),
            -E_INVALID);
  expect_error(E_INVALID, "rd_ins");
  EXPECT_EQ(u_.ins.count, 0);
}

TEST_F(UnitPoolTest, StringsTakeOneOrTwoBytesByTheSubType) {
  const Bytes in = {0x00, 0x00, 0x00, 0x41, 0x00, 0x00};
  ASSERT_EQ(rd_stu(&u_, in.data(), 6, 6, 'K'), 0);
  EXPECT_EQ(u_.stu.count, 5);
  EXPECT_EQ(*static_cast<char16_t*>(gc_item(&u_.stu, 3)), u'A');
  ASSERT_EQ(rd_stu(&u_, in.data(), 6, 3, 'L'), 0);
  EXPECT_EQ(u_.stu.count, 2);
  EXPECT_EQ(*static_cast<char16_t*>(gc_item(&u_.stu, 1)), u'A');
  // A byte above 127 in the old form widens to its code.
  const Bytes old = {0x00, 0xE9, 0x00};
  ASSERT_EQ(rd_stu(&u_, old.data(), 3, 3, 'A'), 0);
  EXPECT_EQ(*static_cast<char16_t*>(gc_item(&u_.stu, 1)), u'\u00e9');
}

TEST_F(UnitPoolTest, ReadersRefuseWhatTheirBytesDoNotHold) {
  const Bytes zeros(64, 0);
  const Bytes open_text = {0, 'A', 'B'};
  const Bytes open_wide = {0, 0, 0, 0x41};
  struct Case {
    PoolReader reader;
    const uint8_t* in;
    int length;
    int count;
    const char* name;
  };
  const Case cases[] = {
      {rd_int, zeros.data(), 11, 3, "rd_int"},      // 12 bytes needed
      {rd_dcb, zeros.data(), 33, 2, "rd_dcb"},      // 34 needed
      {rd_cla, zeros.data(), 7, 2, "rd_cla"},
      {rd_cid, zeros.data(), 7, 2, "rd_cid"},
      {rd_lab, zeros.data(), 3, 1, "rd_lab"},
      {rd_est, zeros.data(), 4, 2, "rd_est"},
      {rd_ist, zeros.data(), 0, 1, "rd_ist"},
      {rd_stu, zeros.data(), 3, 2, "rd_stu"},
      {rd_ide, zeros.data(), 1, 2, "rd_ide"},
      {rd_exp, zeros.data(), 9, 2, "rd_exp"},
      {rd_ide, open_text.data(), 3, 3, "rd_ide"},   // not terminated
      {rd_stu, open_wide.data(), 4, 2, "rd_stu"},   // not terminated
      {rd_int, nullptr, 4, 1, "rd_int"},
      {rd_int, zeros.data(), -1, 1, "rd_int"},
      {rd_ide, zeros.data(), 64, 65536, "rd_ide"},  // past the pool limit
  };
  ASSERT_EQ(stfint(&u_, 9), 1);
  ASSERT_EQ(stfide(&u_, "KEEP"), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(c.reader(&u_, c.in, c.length, c.count, 'L'), -E_INVALID) << c.name;
    expect_error(E_INVALID, c.name);
  }
  // Nothing was replaced.
  EXPECT_EQ(gtint(&u_, 1), 9);
  EXPECT_EQ(fndide(&u_, "KEEP"), 1);
  EXPECT_EQ(rd_int(nullptr, zeros.data(), 4, 1, 'L'), -E_INVALID);
  expect_error(E_INVALID, "rd_int");
}

TEST_F(UnitPoolTest, NegativeAndZeroCounts) {
  ASSERT_EQ(stfint(&u_, 9), 1);
  // A failed section read is passed on as it is, nothing recorded.
  EXPECT_EQ(rd_int(&u_, nullptr, 0, -31, 'L'), -31);
  EXPECT_EQ(err_last(), 0);
  EXPECT_EQ(u_.ints.count, 1);
  // An empty section empties the pool.
  EXPECT_EQ(rd_int(&u_, nullptr, 0, 0, 'L'), 0);
  EXPECT_EQ(u_.ints.count, 0);
  EXPECT_EQ(u_.ints.buf, nullptr);
  EXPECT_EQ(stfint(&u_, 4), 1);
}

TEST_F(UnitPoolTest, BadDecimalKeepsThePoolAndTheZone) {
  Bytes in(34, 0);
  in[17] = 0xC1;  // positive, then a digit byte that is not 0..99
  in[18] = 0xFF;
  EXPECT_EQ(rd_dcb(&u_, in.data(), 34, 2, 'L'), -E_RANGE);
  expect_error(E_RANGE, "dcbdky");
  EXPECT_GT(tmg_index(zone_), 0);
  EXPECT_EQ(u_.dcb.count, 0);
}

TEST_F(UnitPoolTest, VariableReferencesReadWithoutCache) {
  const Bytes in = {0, 0, 0, 0, 0x00, 0x01, 0x01, 0x02};
  ASSERT_EQ(rd_cid(&u_, in.data(), 8, 2, 'L'), 0);
  const VarRef* v = gtcid(&u_, 1);
  EXPECT_EQ(v->cla, 1);
  EXPECT_EQ(v->ide, 0x0102);
  EXPECT_EQ(v->gen, 0u);
  EXPECT_EQ(v->desc, nullptr);
}

TEST_F(UnitPoolTest, ReadingAgainReplacesTheBuffer) {
  const Bytes in = {0, 0, 0, 0, 0, 0, 0, 5};
  ASSERT_EQ(rd_int(&u_, in.data(), 8, 2, 'L'), 0);
  uint32_t size = tmg_size(zone_);
  ASSERT_EQ(rd_int(&u_, in.data(), 8, 2, 'L'), 0);
  EXPECT_EQ(tmg_size(zone_), size);
  EXPECT_EQ(gtint(&u_, 1), 5);
}

TEST_F(UnitPoolTest, WritersGiveTheStoredForm) {
  ASSERT_EQ(stfint(&u_, -2), 1);
  ASSERT_EQ(newep(&u_, 256, 7, 0, 0, 0, 0), 1);
  ASSERT_EQ(stfide(&u_, "AB"), 1);
  ASSERT_EQ(stfstu(&u_, u"\u20ac"), 1);
  ClassRef cr = {0x0102, 3};
  ASSERT_EQ(stfcla(&u_, &cr), 1);
  struct Case {
    PoolWriter writer;
    Bytes bytes;
  };
  const Case cases[] = {
      {wr_int, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
      {wr_exp, {0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x07, 0x00}},
      {wr_ide, {0, 'A', 'B', 0}},
      {wr_stu, {0, 0, 0x20, 0xAC, 0, 0}},
      {wr_cla, {0, 0, 0, 0, 0x01, 0x02, 0x00, 0x03}},
      {wr_cid, {0, 0, 0, 0}},     // no buffer: slot 0 as zeros
      {wr_ins, {0, 0, 0, 0, 0}},
      {wr_dcb, Bytes(17, 0)},
  };
  for (const Case& c : cases) {
    uint8_t out[64];
    int n = c.writer(out, sizeof out, &u_);
    ASSERT_EQ(n, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(Bytes(out, out + n), c.bytes);
    // One byte short of the room: refused.
    EXPECT_EQ(c.writer(out, n - 1, &u_), -E_INVALID);
    raz_err();
  }
}

// A packed pool written into a room of exactly its bytes gives the bytes
// it gives in a larger room and writes nothing past them, whatever the
// length of the records near its end.
TEST_F(UnitPoolTest, PackedPoolFillsAnExactRoom) {
  for (int k = 1; k <= 40; ++k) {
    int w = k % 3 == 0 ? 0x0101 * k : k;  // both bytes, or the low one
    ASSERT_EQ(newep(&u_, w, k % 5, w, k % 2 == 0 ? 0 : w, w, 0x0F00), k);
  }
  Bytes big(2048, 0);
  int n = wr_exp(big.data(), static_cast<int>(big.size()), &u_);
  ASSERT_GT(n, 0);
  ASSERT_EQ(n, pool_stored_len(&u_, kPoolExp));
  for (int room = n; room <= n + 16; ++room) {
    Bytes exact(static_cast<size_t>(n) + 32, 0xEE);
    ASSERT_EQ(wr_exp(exact.data(), room, &u_), n) << room;
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + n, exact.begin())) << room;
    EXPECT_EQ(Bytes(exact.begin() + room, exact.end()), Bytes(exact.size() - room, 0xEE)) << room;
  }
}

TEST_F(UnitPoolTest, DecimalsAreStoredAsSeventeenByteKeys) {
  Decimal a, b;
  ASSERT_EQ(dcbasc(&a, "1"), 0);
  ASSERT_EQ(dcbasc(&b, "-2.25"), 0);
  ASSERT_EQ(stfdcb(&u_, &a), 1);
  ASSERT_EQ(stfdcb(&u_, &b), 2);
  uint8_t out[64];
  ASSERT_EQ(wr_dcb(out, sizeof out, &u_), 51);  // 3 x 17
  uint8_t key[17];
  ASSERT_EQ(dcbeky(&b, key, 17), 0);
  EXPECT_EQ(std::memcmp(out + 34, key, 17), 0);
  ASSERT_EQ(rd_dcb(&u_, out, 51, 3, 'L'), 0);
  EXPECT_EQ(dcbcmp(static_cast<Decimal*>(gc_item(&u_.dcb, 2)), &b), 0);
  // The stored slot 0 reads back as the canonical zero.
  EXPECT_EQ(std::memcmp(gc_item(&u_.dcb, 0), &dcb_zero, sizeof(Decimal)), 0);
}

TEST_F(UnitPoolTest, EveryPoolRoundTrips) {
  fill_sample(&u_);
  CodeUnit* back = new_unit();
  for (int id = 0; id < kPoolCount; ++id) {
    uint8_t out[512];
    int n = pool_writer(id)(out, sizeof out, &u_);
    ASSERT_GT(n, 0) << id;
    EXPECT_EQ(n, pool_stored_len(&u_, id)) << id;
    Container* c = unit_pool(&u_, id);
    ASSERT_EQ(pool_reader(id)(back, out, n, c->count + 1, 'L'), 0) << id;
    expect_same_pool(&u_, back, id);
  }
  back->type = 't';
  back->entry = 1;
  EXPECT_EQ(unit_chk(back, E_FORMAT, "x"), 0);
}

TEST_F(UnitPoolTest, CheckRefusesReferencesOutsideTheirPools) {
  struct Case {
    const char* what;
    void (*spoil)(CodeUnit*);
  };
  const Case cases[] = {
      {"node next", [](CodeUnit* u) { gtep(u, 2)->next = 4; }},
      {"instruction next", [](CodeUnit* u) { gtins(u, 1)->next = 4; }},
      {"label name",
       [](CodeUnit* u) { static_cast<LabelRec*>(gc_item(&u->lab, 1))->name = 11; }},
      {"label target",
       [](CodeUnit* u) { static_cast<LabelRec*>(gc_item(&u->lab, 1))->ins = 4; }},
      {"class word", [](CodeUnit* u) { gtcla(u, 1)->second = 11; }},
      {"variable class", [](CodeUnit* u) { gtcid(u, 1)->cla = 2; }},
      {"variable name", [](CodeUnit* u) { gtcid(u, 1)->ide = 11; }},
      {"entry", [](CodeUnit* u) { u->entry = 4; }},
      {"open string",
       [](CodeUnit* u) { *static_cast<char16_t*>(gc_item(&u->stu, u->stu.count)) = 1; }},
      {"open name",
       [](CodeUnit* u) { *static_cast<char*>(gc_item(&u->ide, u->ide.count)) = 'x'; }},
  };
  for (const Case& c : cases) {
    CodeUnit* u = new_unit();
    fill_sample(u);
    ASSERT_EQ(unit_chk(u, E_FORMAT, "file"), 0) << c.what;
    c.spoil(u);
    EXPECT_EQ(unit_chk(u, E_FORMAT, "file"), -E_FORMAT) << c.what;
    expect_error(E_FORMAT, "file");
  }
  // A unit that is not a process takes any entry word.
  CodeUnit* v = new_unit();
  fill_sample(v);
  v->type = 'v';
  v->entry = 99;
  EXPECT_EQ(unit_chk(v, E_INVALID, "rcv"), 0);
}

}  // namespace
}  // namespace tmr
