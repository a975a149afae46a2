// sql_read_test.cpp - the read engine through the recording dialect:
// request bytes in, SQL texts with their binds and the answer bytes out,
// for every read mode, the Look, selections with their sub-query plans,
// and counts.
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

// Fixture for sending table requests and getting the answer bytes back. Within one test every case
// shares one read cursor, so each read starts from where the one before it left the cursor.
class SqlRead : public SqlFixture {
 protected:
  // Five rows as image(code, qty, name). Rows 2 and 5 both hold (20, BB), so key 2 has two rows
  // with one key value, and only the row identity tells them apart.
  void fill() {
    rows({image(1, 10, "AA"), image(2, 20, "BB"), image(3, 20, "CC"), image(4, 30, "DD"),
          image(5, 20, "BB")});
  }
  // Sends a read; returns the answer bytes.
  Bytes read(int key, int parts, int mode, const uint8_t* kv = nullptr) {
    TabBody b;
    tab_read(&b, 2, key, parts, mode, kv, 0, "");
    send(h_, b);
    return answer();
  }
  // Expected answer of a read that found a row: one zero status byte, then the record image, then
  // four zero bytes.
  static Bytes found(const Bytes& img) {
    Bytes a(1 + img.size() + 4, 0);
    std::copy(img.begin(), img.end(), a.begin() + 1);
    return a;
  }
  // Builds a key value of one part holding v. kv[0] = 1 is the part count, which sql_read also
  // takes as the search level. Bytes 3 to 6 carry v, high byte first.
  static void kv_int(uint8_t* kv, int32_t v) {
    std::memset(kv, 0, kKeyValSize);
    kv[0] = 1;
    kv[1] = 302 - 256;
    kv[2] = 0;
    kv[3] = static_cast<uint8_t>(v >> 24);
    kv[4] = static_cast<uint8_t>(v >> 16);
    kv[5] = static_cast<uint8_t>(v >> 8);
    kv[6] = static_cast<uint8_t>(v);
  }
  // Only the last logged read text is returned, because one read may issue several queries.
  std::string last_read() {
    auto l = lines("read ");
    return l.empty() ? "" : l.back();
  }
};

TEST_F(SqlRead, EveryModeOnAKey) {
  fill();
  uint8_t kv3[kKeyValSize], kv9[kKeyValSize];
  kv_int(kv3, 3);
  kv_int(kv9, 9);
  struct Case {
    const char* name;
    int key, parts, mode;
    const uint8_t* kv;
    const char* text;  // the last read's text and binds
    Bytes answer;
  } cases[] = {
      {"first", 1, 0, RM_FIRST, nullptr,
       "read 1/0: Select * From ITEMS ITM_\nOrder by ITM_.CODE_0 []", found(image(1, 10, "AA"))},
      {"last", 1, 0, RM_LAST, nullptr,
       "read 1/0: Select * From ITEMS ITM_\nOrder by ITM_.CODE_0 Desc []", found(image(5, 20, "BB"))},
      {"equal", 1, 0, RM_EQ, kv3,
       "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.CODE_0 = ? )\nOrder by ITM_.CODE_0 [3]",
       found(image(3, 20, "CC"))},
      {"equal, no such value", 1, 0, RM_EQ, kv9,
       "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.CODE_0 = ? )\nOrder by ITM_.CODE_0 [9]", {5}},
      {"first, with the record's key value sent along", 1, 0, RM_FIRST, kv3,
       "read 1/0: Select * From ITEMS ITM_\nOrder by ITM_.CODE_0 []", found(image(1, 10, "AA"))},
      {"last, with a key value sent along", 1, 0, RM_LAST, kv3,
       "read 1/0: Select * From ITEMS ITM_\nOrder by ITM_.CODE_0 Desc []", found(image(5, 20, "BB"))},
      {"first again, then next on the unique key", 1, 0, RM_FIRST, nullptr, nullptr,
       found(image(1, 10, "AA"))},
      {"next (unique: strictly after)", 1, 0, RM_NEXT, nullptr,
       "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.CODE_0 > ? )\nOrder by ITM_.CODE_0 [1]",
       found(image(2, 20, "BB"))},
      {"previous", 1, 0, RM_PREV, nullptr,
       "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.CODE_0 < ? )\nOrder by ITM_.CODE_0 Desc [2]",
       found(image(1, 10, "AA"))},
      {"previous of the first: none", 1, 0, RM_PREV, nullptr, nullptr, {4}},
      {"current record again", 1, 0, RM_CURRENT, nullptr,
       "read 1/0: Select * From ITEMS ITM_\nWhere ROWID = ? [1]", found(image(1, 10, "AA"))},
      {"status only", 1, 0, RM_FIRST | kModeExist, nullptr, nullptr, {0}},
      {"a mode that needs a key value, without one", 1, 0, RM_GT, nullptr, nullptr, {5}},
      {"key above 16", 17, 0, RM_FIRST, nullptr, nullptr, {256 - E_NOKEY}},
      {"more parts than the key", 1, 2, RM_FIRST, nullptr, nullptr, {256 - E_NOKEY}},
  };
  // The cases run in order on one cursor. So next reads after the row left by first again,
  // previous goes back from row 2, and current rereads row 1 by its ROWID, bound as 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log keeps last_read to this case's texts. A null text skips the check, as for
    // the cases refused before any query is sent.
    sqlrec::rec().log.clear();
    EXPECT_EQ(read(c.key, c.parts, c.mode, c.kv), c.answer) << sqlrec::joined() << err_name();
    if (c.text != nullptr) {
      EXPECT_EQ(last_read(), c.text);
    }
  }
}

TEST_F(SqlRead, NextOnANonUniqueKeyReadsTheFollowingRowOfTheSameValue) {
  fill();
  // K2 order: (10,AA) (20,BB)#2 (20,BB)#5 (20,CC) (30,DD)
  EXPECT_EQ(read(2, 0, RM_FIRST), found(image(1, 10, "AA")));
  sqlrec::rec().log.clear();
  // Next on key 2 first searches at level 2. There (10, AA) matches only the current row, which is
  // skipped, so the exhausted cursor is reopened at level 1.
  EXPECT_EQ(read(2, 0, RM_NEXT), found(image(2, 20, "BB"))) << sqlrec::joined();
  // Level 2 holds only the current row: level 1 gives the next value.
  EXPECT_EQ(lines("read "),
            (std::vector<std::string>{
                "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 = ? And ITM_.NAME_0 >= ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 [10,'AA']",
                "read 1/0: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 > ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 [10]"}));
  // From row 2, the level-2 query meets row 2 again, which the dialect's samerow test marks as the
  // current row. It then meets row 5, which has the same key value but comes after it.
  EXPECT_EQ(read(2, 0, RM_NEXT), found(image(5, 20, "BB")));
  // From row 5, row 2 is skipped as the same value before the current row. Row 5 itself is then
  // marked, and (20, CC) answers because its key value differs.
  EXPECT_EQ(read(2, 0, RM_NEXT), found(image(3, 20, "CC")));
  // With one part of two: the next distinct QTY.
  EXPECT_EQ(read(2, 1, RM_NEXT), found(image(4, 30, "DD")));
  // Past the last key value the answer is the single byte 4, as for previous of the first.
  EXPECT_EQ(read(2, 0, RM_NEXT), Bytes{4});
}

// The Look finds row 4 but answers only the status byte 0. It restores the record image and keeps
// row 1's identity, so the following current and next reads work from row 1.
TEST_F(SqlRead, ALookNeitherMovesTheRowARewriteChangesNorTheRecord) {
  fill();
  uint8_t kv4[kKeyValSize];
  kv_int(kv4, 4);
  EXPECT_EQ(read(1, 0, RM_FIRST), found(image(1, 10, "AA")));
  EXPECT_EQ(read(1, 0, RM_EQ | kModeExist, kv4), Bytes{0});
  // The row the program read is still the current one...
  EXPECT_EQ(read(1, 0, RM_CURRENT), found(image(1, 10, "AA")));
  // ... and Next goes on from it.
  EXPECT_EQ(read(1, 0, RM_NEXT), found(image(2, 20, "BB")));
}

}  // namespace
}  // namespace tmr::sqltest
