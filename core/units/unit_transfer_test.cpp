// unit_transfer_test.cpp - expression pools sent with a request and whole
// units received from the file server, over a memory channel.
#include "core/units/unit_transfer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/wire/wire.h"
#include "core/units/code_unit_testkit.h"
#include "core/units/unit_pool.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

// A memory channel whose request stream and reply stream are two CBufs of
// a zone of its own: what one side writes the other reads back.
class UnitTransferTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    open_channel();
  }
  void TearDown() override {
    if (chnptr(chan_) != nullptr) chnfree(chan_);
    UnitTest::TearDown();
  }

  // A new memory channel (the previous one freed).
  void open_channel() {
    if (chan_ >= 0 && chnptr(chan_) != nullptr) chnfree(chan_);
    ZoneHandle zone = tmg_new(nullptr, nullptr);
    ASSERT_GT(zone, 0);
    int idx[2];
    ASSERT_EQ(alccbuf(zone, idx, 2), 0);
    chan_ = chnrsv(0x7e000000);
    ASSERT_GE(chan_, 0);
    ASSERT_EQ(crechn(chan_, 0x7e000000, zone, kChanMemory, idx[1], idx[1], idx[0],
                     idx[0], 0, nullptr),
              chan_);
  }

  // Everything left on the request stream.
  Bytes drain_request(int n) {
    Bytes b(static_cast<size_t>(n));
    EXPECT_EQ(r_qraw(chan_, b.data(), n), 0);
    return b;
  }

  static int size_at(const uint8_t* table, int i) {
    return table[2 * i] << 8 | table[2 * i + 1];
  }

  // The counts a receiver makes of a size table.
  static void counts_of(const uint8_t* table, int counts[7]) {
    for (int i = 0; i < 7; ++i) counts[i] = size_at(table, i) / sec_wire_size(i);
  }

  // The whole-unit answer of a file server for `u`: sizes, type and entry,
  // name, then each non-empty section padded to its size.
  static Bytes unit_answer(const CodeUnit* u, const char* name) {
    static const int kStored[kPoolCount] = {12, 4, 17, 2, 1, 4, 4, 12, 4, 4, 4};
    Bytes head, body;
    for (int id = 0; id < kPoolCount; ++id) {
      const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
      uint32_t size = c->count != 0 ? (c->count + 1) * kStored[id] : 0;
      for (int k = 3; k >= 0; --k) head.push_back(static_cast<uint8_t>(size >> (8 * k)));
      if (size == 0) continue;
      Bytes sec(size, 0);
      EXPECT_GT(pool_writer(id)(sec.data(), static_cast<int>(size), u), 0) << id;
      body.insert(body.end(), sec.begin(), sec.end());
    }
    head.push_back(0);
    head.push_back(static_cast<uint8_t>(u->type));
    head.push_back(static_cast<uint8_t>(u->entry >> 8));
    head.push_back(static_cast<uint8_t>(u->entry));
    head.push_back(static_cast<uint8_t>(std::strlen(name)));
    head.insert(head.end(), name, name + std::strlen(name));
    head.insert(head.end(), body.begin(), body.end());
    return head;
  }

  void answer(const Bytes& b) {
    ASSERT_EQ(w_raw(chan_, b.data(), static_cast<int>(b.size())), 0);
  }

  int chan_ = -1;
};

TEST_F(UnitTransferTest, SizeTableAndFiller) {
  // One integer constant: 8 bytes (slots 0 and 1); two decimals: a size of
  // 60, 51 bytes of stored form and 9 of filler; empty pools: size 0.
  ASSERT_EQ(stfint(&u_, 0x01020304), 1);
  Decimal a, b;
  ASSERT_EQ(dcbasc(&a, "1"), 0);
  ASSERT_EQ(dcbasc(&b, "2"), 0);
  ASSERT_EQ(stfdcb(&u_, &a), 1);
  ASSERT_EQ(stfdcb(&u_, &b), 2);
  uint8_t table[kSizeTable];
  int largest = 0;
  ASSERT_EQ(sec_siz(&u_, table, &largest), 0);
  const Bytes expect_table = {0, 0, 0, 8, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(table, table + kSizeTable), expect_table);
  EXPECT_EQ(largest, 60);
  Bytes work(static_cast<size_t>(largest), 0xAA);
  ASSERT_EQ(snd_sec(chan_, table, &u_, work.data(), largest), 0);
  Bytes sent = drain_request(68);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8), (Bytes{0, 0, 0, 0, 1, 2, 3, 4}));
  uint8_t key[17];
  ASSERT_EQ(dcbeky(&b, key, 17), 0);
  EXPECT_EQ(Bytes(sent.begin() + 8, sent.begin() + 25), Bytes(17, 0));
  EXPECT_EQ(Bytes(sent.begin() + 42, sent.begin() + 59), Bytes(key, key + 17));
  EXPECT_EQ(Bytes(sent.begin() + 59, sent.end()), Bytes(9, 0));  // filler
  EXPECT_EQ(r_qraw(chan_, key, 1), -E_CHANNEL);  // nothing more was sent
  raz_err();
}

TEST_F(UnitTransferTest, ExpressionPoolsRoundTrip) {
  fill_sample(&u_);
  uint8_t table[kSizeTable];
  int largest = 0;
  ASSERT_EQ(sec_siz(&u_, table, &largest), 0);
  Bytes work(static_cast<size_t>(largest));
  ASSERT_EQ(snd_sec(chan_, table, &u_, work.data(), largest), 0);
  int counts[7];
  counts_of(table, counts);
  CodeUnit* got = nullptr;
  ASSERT_EQ(rcv_sec(chan_, &got, zone_, counts), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->zone, zone_);
  for (int id = 0; id < kExprPools; ++id) expect_same_pool(&u_, got, id);
  EXPECT_EQ(got->ins.count, 0);
  // Into a given unit.
  ASSERT_EQ(snd_sec(chan_, table, &u_, work.data(), largest), 0);
  CodeUnit* mine = new_unit();
  CodeUnit* slot = mine;
  ASSERT_EQ(rcv_sec(chan_, &slot, mine->zone, counts), 0);
  EXPECT_EQ(slot, mine);
  expect_same_pool(&u_, mine, kPoolStu);
}

TEST_F(UnitTransferTest, SizesThatWouldWrapAreRefused) {
  struct Case {
    const char* what;
    void (*fill)(CodeUnit*);
  };
  const Case cases[] = {
      // 5462 x 12 passes 65535.
      {"nodes", [](CodeUnit* u) {
         for (int i = 0; i < 5461; ++i) ASSERT_GT(newep(u, 1, 0, 0, 0, 0, 0), 0);
       }},
      // 4097 x 16.
      {"variable references", [](CodeUnit* u) {
         for (int i = 1; i <= 4096; ++i) {
           VarRef v = {0, static_cast<uint16_t>(i), 0, nullptr};
           ASSERT_EQ(stfcid(u, &v), i);
         }
       }},
      // Eight full packed nodes take 5 + 8 x 13 = 109 bytes > 9 x 12.
      {"packed nodes longer than their size", [](CodeUnit* u) {
         for (int i = 0; i < 8; ++i)
           ASSERT_GT(newep(u, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101), 0);
       }},
  };
  for (const Case& c : cases) {
    CodeUnit* u = new_unit();
    c.fill(u);
    uint8_t table[kSizeTable];
    int largest = 0;
    EXPECT_EQ(sec_siz(u, table, &largest), -E_NOMEM) << c.what;
    expect_error(E_NOMEM, "sec_siz");
  }
}

TEST_F(UnitTransferTest, SenderNeverCutsAPool) {
  ASSERT_EQ(stfint(&u_, 1), 1);
  uint8_t table[kSizeTable] = {0, 0, 0, 4};  // one slot where two are due
  uint8_t work[64];
  EXPECT_EQ(snd_sec(chan_, table, &u_, work, sizeof work), -E_INVALID);
  expect_error(E_INVALID, "wr_int");
  uint8_t big[kSizeTable] = {0, 0, 0, 100};
  EXPECT_EQ(snd_sec(chan_, big, &u_, work, sizeof work), -E_INVALID);
  expect_error(E_INVALID, "snd_sec");
  EXPECT_EQ(r_qraw(chan_, work, 1), -E_CHANNEL);  // nothing was sent
  raz_err();
}

TEST_F(UnitTransferTest, ReceiverKeepsTheStreamInStepAfterABadPool) {
  // stu's last element is not a terminator; the ide pool after it is still
  // read, and the marker after it is what the stream gives next.
  const Bytes pools = {0, 0, 0, 0x41, 0, 'A', 0, 0x5A};
  ASSERT_EQ(w_qraw(chan_, pools.data(), static_cast<int>(pools.size())), 0);
  int counts[7] = {0, 0, 0, 2, 3, 0, 0};
  uint32_t before = tmg_size(zone_);
  CodeUnit* got = nullptr;
  EXPECT_EQ(rcv_sec(chan_, &got, zone_, counts), -E_INVALID);
  expect_error(E_INVALID, "rd_stu");
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(tmg_size(zone_), before);  // the new unit was freed
  uint8_t marker = 0;
  ASSERT_EQ(r_qraw(chan_, &marker, 1), 0);
  EXPECT_EQ(marker, 0x5A);
  // A count whose size passes 65535 is refused before anything is read.
  int huge[7] = {0, 0, 0, 0, 65536, 0, 0};
  EXPECT_EQ(rcv_sec(chan_, &got, zone_, huge), -E_INVALID);
  expect_error(E_INVALID, "rcv_sec");
}

TEST_F(UnitTransferTest, WholeUnitRoundTrip) {
  fill_sample(&u_);
  answer(unit_answer(&u_, "APP.PROG"));
  CodeUnit* got = nullptr;
  ASSERT_EQ(rcv_unit(chan_, &got, zone_), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->type, 't');
  EXPECT_EQ(got->entry, 1);
  EXPECT_STREQ(got->name, "APP.PROG");
  for (int id = 0; id < kPoolCount; ++id) expect_same_pool(&u_, got, id);
}

TEST_F(UnitTransferTest, BadSizesBreakTheChannel) {
  struct Case {
    const char* what;
    int pool;
    uint32_t size;
  };
  const Case cases[] = {
      {"not whole elements", kPoolDcb, 18},
      {"65536 elements", kPoolExp, 65536u * 12},
      {"a huge size", kPoolIst, 0xfffffffcu},
  };
  for (const Case& c : cases) {
    open_channel();
    Bytes head(kUnitSizes, 0);
    for (int k = 0; k < 4; ++k)
      head[4 * c.pool + k] = static_cast<uint8_t>(c.size >> (8 * (3 - k)));
    answer(head);
    uint32_t used = tmg_used();
    CodeUnit* got = nullptr;
    EXPECT_EQ(rcv_unit(chan_, &got, zone_), -E_INVALID) << c.what;
    expect_error(E_INVALID, "rcv_unit");
    EXPECT_EQ(tmg_used(), used) << c.what;
    uint8_t b;
    EXPECT_EQ(r_byte(chan_, &b), -E_CHANNEL) << c.what;  // broken
    raz_err();
  }
}

TEST_F(UnitTransferTest, DecodingErrorReadsTheRestAndKeepsTheChannel) {
  fill_sample(&u_);
  Bytes a = unit_answer(&u_, "X");
  // Spoil the terminator of stu (last byte of its section, 4th pool): find
  // it after the head, exp, int and dcb sections.
  size_t at = kUnitSizes + 4 + 2 + (u_.exp.count + 1) * 12 + (u_.ints.count + 1) * 4 +
              (u_.dcb.count + 1) * 17 + (u_.stu.count + 1) * 2 - 1;
  a[at] = 1;
  a.push_back(0x5A);
  answer(a);
  CodeUnit* given = new_unit();
  CodeUnit* slot = given;
  EXPECT_EQ(rcv_unit(chan_, &slot, given->zone),
            -E_INVALID);
  expect_error(E_INVALID, "rd_stu");
  EXPECT_EQ(given->zone, 0);  // the given unit was emptied
  uint8_t marker = 0;
  ASSERT_EQ(r_byte(chan_, &marker), 0);
  EXPECT_EQ(marker, 0x5A);
}

TEST_F(UnitTransferTest, ShortStreamBreaksTheChannel) {
  fill_sample(&u_);
  Bytes a = unit_answer(&u_, "X");
  a.resize(a.size() - 3);
  answer(a);
  CodeUnit* got = nullptr;
  EXPECT_EQ(rcv_unit(chan_, &got, zone_), -E_CHANNEL);
  raz_err();
  EXPECT_EQ(got, nullptr);
  uint8_t b;
  EXPECT_EQ(r_byte(chan_, &b), -E_CHANNEL);
  raz_err();
}

TEST_F(UnitTransferTest, ReferenceOutsideItsPoolIsRefused) {
  fill_sample(&u_);
  gtins(&u_, 3)->next = 7;
  answer(unit_answer(&u_, "X"));
  CodeUnit* got = nullptr;
  EXPECT_EQ(rcv_unit(chan_, &got, zone_), -E_INVALID);
  expect_error(E_INVALID, "rcv_unit");
  EXPECT_EQ(got, nullptr);
}

}  // namespace
}  // namespace tmr
