// sql_select_test.cpp - selections, their sub-query plans and the rows
// they return in key order; counts; links; declared keys; copy and the
// duplicate check - through the recording dialect.
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

// Each test starts from the fixture's open ITEMS table (handle h_). The helpers below read key
// ranges one row at a time over the in-process channel.
class SqlSelect : public SqlFixture {
 protected:
  // Six rows in insertion order, as CODE/QTY/NAME: 1/10/AA, 2/20/BB, 3/20/CC, 4/30/DD, 5/20/BB,
  // 6/40/EE. QTY 20 appears three times and (20, BB) twice, and the range, equality and duplicate
  // tests below depend on that.
  void fill() {
    rows({image(1, 10, "AA"), image(2, 20, "BB"), image(3, 20, "CC"), image(4, 30, "DD"),
          image(5, 20, "BB"), image(6, 40, "EE")});
  }
  // K2 value (qty, name).
  static void kv2(uint8_t* kv, int32_t qty, const char* name, int parts = 2) {
    // Zeroing first leaves byte 2 at 0 and pads a short name with zeros. kv[0] holds the number of
    // parts, so a one-part value ends after the QTY bytes.
    std::memset(kv, 0, kKeyValSize);
    kv[0] = static_cast<uint8_t>(parts);
    kv[1] = 302 - 256;
    // QTY goes big-endian into bytes 3 to 6, so 20 gives 0, 0, 0, 20.
    kv[3] = static_cast<uint8_t>(qty >> 24);
    kv[4] = static_cast<uint8_t>(qty >> 16);
    kv[5] = static_cast<uint8_t>(qty >> 8);
    kv[6] = static_cast<uint8_t>(qty);
    if (parts > 1) {
      kv[7] = 306 - 256;
      kv[8] = 8;
      // At most 8 name bytes are copied, stopping at the terminator; "BB" fills bytes 9 and 10 and
      // the other six stay zero.
      for (int i = 0; i < 8 && name[i] != 0; ++i) kv[9 + i] = static_cast<uint8_t>(name[i]);
    }
  }
  // Reads the first row of key `key` between lo and hi. `rows` is passed on as the row count, and
  // the recording dialect prints it as a hint only when it is above 1. A null lo or hi leaves that
  // side open.
  Bytes select(int key, const uint8_t* lo, const uint8_t* hi, int32_t rows = 0) {
    TabBody b;
    tab_range(&b, 2, key, 0, RM_FIRST, lo, hi, 0, rows, "");
    send(h_, b);
    return answer();
  }
  // Asks for the next row of the same key selection. Its answer has the same layout as the one
  // select returns.
  Bytes next_sel(int key) {
    TabBody b;
    tab_read(&b, 2, key, 0, RM_NEXT | kModeSel, nullptr, 0, "");
    send(h_, b);
    return answer();
  }
  // Takes bytes 1 to 4 (after the status byte) as a big-endian integer, which the expectations use
  // as the row's CODE. Any answer of 4 bytes or fewer, such as a lone error byte, gives -1.
  static int32_t code_of(const Bytes& a) {
    return a.size() > 4 ? static_cast<int32_t>((a[1] << 24) | (a[2] << 16) | (a[3] << 8) | a[4]) : -1;
  }
  // Collects CODEs while the status byte is 0. The end of a range shows as an empty answer or a
  // nonzero status, so the loop stops there without recording it.
  std::vector<int32_t> all(int key, Bytes first) {
    std::vector<int32_t> codes;
    while (!first.empty() && first[0] == 0) {
      codes.push_back(code_of(first));
      first = next_sel(key);
    }
    return codes;
  }
};

// The range (20, BB)..(30, ZZ) on K2 is read as three queries. They are: QTY = 20 with NAME >= BB,
// then QTY strictly between 20 and 30, then QTY = 30 with NAME <= ZZ.
TEST_F(SqlSelect, SubQueryPlansReturnTheRangeInKeyOrder) {
  fill();
  uint8_t lo[kKeyValSize], hi[kKeyValSize];
  kv2(lo, 20, "BB");
  kv2(hi, 30, "ZZ");
  // The first query matches rows 2 (BB), 5 (BB) and 3 (CC), and the equal names keep insertion
  // order. The middle query finds nothing, and the last finds row 4, giving 2, 5, 3, 4.
  EXPECT_EQ(all(2, select(2, lo, hi, 50)), (std::vector<int32_t>{2, 5, 3, 4}));
  EXPECT_EQ(lines("read "),
            (std::vector<std::string>{
                "read 1/1: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 = ? And ITM_.NAME_0 >= ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 /*rows 50*/ [20,'BB']",
                "read 1/1: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 > ? )\nAnd ( ITM_.QTY_0 < ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 /*rows 50*/ [20,30]",
                "read 1/1: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 = ? And ITM_.NAME_0 <= ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 /*rows 50*/ [30,'ZZ']"}));
  // Equal values in every part: one query with all parts equal.
  sqlrec::rec().log.clear();
  // lo is rewritten to a full two-part value because the same buffer then serves as both bounds.
  kv2(lo, 20, "BB");
  // With rows left at 0 no row hint is printed, and only rows 2 and 5 hold (20, BB).
  EXPECT_EQ(all(2, select(2, lo, lo)), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(lines("read "),
            (std::vector<std::string>{
                "read 1/1: Select * From ITEMS ITM_\nWhere ( ITM_.QTY_0 = ? And ITM_.NAME_0 = ? )"
                "\nOrder by ITM_.QTY_0,ITM_.NAME_0 [20,'BB']"}));
  // A lower value only.
  kv2(lo, 30, "", 1);
  // A one-part lower bound of 30 with no upper bound reaches row 4 (QTY 30) and row 6 (QTY 40).
  EXPECT_EQ(all(2, select(2, lo, nullptr)), (std::vector<int32_t>{4, 6}));
}

TEST_F(SqlSelect, ASelectionReturnsOnlyRowsThatPassTheFilter) {
  fill();
  Unit u;
  // NAME = "BB" or CODE ^ 2 = 16: the power has no SQL form.
  int f = u.op(264, u.op(271, u.fld(h_, 8, VT_TEXT8, 8), u.txt("BB")),
               u.op(271, u.op(262, u.fld(h_, 0), u.num(2)), u.num(16)));
  // The answer is the slot number the condition got, and the first attached condition takes slot
  // 1.
  ASSERT_EQ(attach(u, f), 1);
  // NAME = BB matches rows 2 and 5, and 4 squared is 16, so CODE 4 passes too. Key 1 orders them
  // by CODE.
  EXPECT_EQ(all(1, select(1, nullptr, nullptr)), (std::vector<int32_t>{2, 4, 5}));
}

TEST_F(SqlSelect, CountsByTheDatabaseOrRowByRow) {
  fill();
  TabBody b;
  tab_long(&b, 2, TT_COUNTIF, 0);
  send(h_, b);
  // A 0 status is followed by the count 6, big-endian, one for each row fill() stored.
  EXPECT_EQ(answer(), (Bytes{0, 0, 0, 0, 6}));
  EXPECT_EQ(lines("readint"), (std::vector<std::string>{"readint: Select count(*) From ITEMS ITM_ []"}));
  // A link number that is not in use.
  tab_long(&b, 2, TT_COUNTIF, 3);
  send(h_, b);
  // An error comes back as a single byte equal to 256 minus the error code.
  EXPECT_EQ(answer(), Bytes{256 - E_INVALID});
}

TEST_F(SqlSelect, LinksTakeTheFirstFreeNumberUpToEight) {
  Unit u;
  u.num(1);
  u.sized();
  // Sends a link of n parts, each to `handle` with key 1 and 0 in its third list. The compiled
  // unit goes along as the request's extra block.
  auto link = [&](int n, int handle) {
    std::vector<int> hs(static_cast<size_t>(n), handle), ks(static_cast<size_t>(n), 1),
        rs(static_cast<size_t>(n), 0);
    TabBody b;
    tab_link(&b, 2, n, u.sizes, hs.data(), ks.data(), rs.data());
    send(h_, b, [&](int c) {
      uint8_t work[512];
      ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
    });
    return answer();
  };
  int other = open_items();
  ASSERT_GT(other, 0);
  // Each new link gets the next number, 1 to 8, because lower numbers are taken.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(link(1, other), Bytes{static_cast<uint8_t>(i)});
  EXPECT_EQ(link(1, other), Bytes{256 - E_NOMEM});  // all 8 used
  // A table that is not open is never joined.
  TabBody b;
  // Releasing link 3 leaves a hole among numbers 1 to 8.
  tab_byte(&b, 2, TT_UNLINK, 3);
  send(h_, b);
  EXPECT_EQ(answer(), Bytes{0});
  // Handle 200 is not an open table, so the link is refused and number 3 stays free.
  EXPECT_EQ(link(1, 200), Bytes{256 - E_NOTFOUND});
  // The first free number is the hole left by the unlink, not a ninth number.
  EXPECT_EQ(link(1, other), Bytes{3});
  // A read through a link names the linked table in the From clause.
  sqlrec::rec().log.clear();
  TabBody r;
  // The read passes link number 3. Both tables are ITEMS with abbreviation ITM, so the From clause
  // names the same alias twice.
  tab_read(&r, 2, 1, 0, RM_FIRST, nullptr, 3, "");
  send(h_, r);
  answer();
  EXPECT_EQ(lines("read "),
            (std::vector<std::string>{
                "read 1/0 link 3: Select * From ITEMS ITM_, ITEMS ITM_\nOrder by ITM_.CODE_0 []"}));
}

TEST_F(SqlSelect, AColumnSubsetNamesOnlyItsColumns) {
  Unit u;
  int name = u.fld(h_, 8, VT_TEXT8, 8);
  int qty = u.fld(h_, 4);
  // Chaining QTY before NAME sets the column order of the subset, as the select list shows.
  gtep(&u.u, qty)->next = static_cast<uint16_t>(name);
  u.sized();
  TabBody b;
  tab_cresel(&b, 2, u.sizes, qty, 0x80, 0);
  send(h_, b, [&](int c) {
    uint8_t work[512];
    ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
  });
  EXPECT_EQ(answer(), Bytes{0});
  SqlTable* st = sql_table(h_);
  // After the create request the table reports a subset for these arguments.
  EXPECT_EQ(sql_subset(st, 0, 0), 1);
  TextBuf t{};
  ASSERT_EQ(varinit(0, &t, 255), 0);
  // The list follows the chain order, QTY then NAME, and not the record layout, where NAME comes
  // after QTY anyway.
  ASSERT_EQ(sql_sellist(&t, st, 0, 0, 1), 0);
  EXPECT_STREQ(t.text, "ITM_.QTY_0, ITM_.NAME_0");
  var_freezone(&t);
  // Released: no subset any more.
  TabBody d;
  tab_byte(&d, 2, TT_DELSEL, 0);
  send(h_, d);
  EXPECT_EQ(answer(), Bytes{0});
  // Once the delete request is answered, the subset query returns 0.
  EXPECT_EQ(sql_subset(st, 0, 0x10), 0);
}

TEST_F(SqlSelect, CopyCutsShorterTextsAndFillsMissingFields) {
  // The destination: CODE integer, NAME text of 4, XTRA integer.
  int dest = open_table("DEMO.ITEMS2", "", 16,
                        {{"CODE", VT_INT, 0}, {"NAME", VT_TEXT8, 4, 4}, {"XTRA", VT_INT, 8}});
  ASSERT_GT(dest, 0);
  TabBody b;
  EXPECT_STREQ(sql_table(dest)->name, "DEMO.ITEMS2");
  EXPECT_STREQ(sql_folder_user("DEMO"), "U_DEMO");  // read once from its connection file
  sqlrec::rec().log.clear();
  tab_long(&b, 2, TT_COPY, dest);
  send(h_, b);
  // The recording dialect only runs Select, Delete and Update texts, so the Insert changes
  // nothing, and the 0 status is followed by a row count of 0.
  EXPECT_EQ(answer(), (Bytes{0, 0, 0, 0, 0}));
  // NAME is cut to 4 characters with SUBSTR. XTRA is filled by a marker bound to 0, shown as [0].
  EXPECT_EQ(lines("execimm"),
            (std::vector<std::string>{
                "execimm: Insert into DEMO.ITEMS2 (CODE_0, NAME_0, XTRA_0)  Select CODE_0, "
                "SUBSTR( NAME_0, 1, 4 ), ? From ITEMS [0]"}));
}

TEST_F(SqlSelect, DuplicateCheckNamesTheKey) {
  fill();
  // Builds a one-part key named K2 on the field at `offset` of `len` bytes and sends it as a
  // duplicate check on key 1.
  auto check = [&](int offset, int len) {
    Unit u;
    int ref = u.fld(h_, offset, VT_INT, len);
    int part = newep(&u.u, ND_KEYPART, ref, 0, 0, 0, 0);
    int name = stfstr(&u.u, "K2");
    int key = newep(&u.u, 0, name, part, 0, 1, 0);
    u.sized();
    TabBody b;
    tab_dropidx(&b, 2, TT_DUPCHK, 1, key, u.sizes);
    send(h_, b, [&](int c) {
      uint8_t work[512];
      ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
    });
    return answer();
  };
  // Rows 2, 3 and 5 share QTY 20, so the check fails and names the key.
  EXPECT_EQ(check(4, 4), Bytes{256 - E_DUPKEY});  // QTY 20 three times
  TabBody e;
  tab_cmd(&e, 2, TC_ERRTEXT);
  send(0, e);
  // The answer is a 0 status, a length byte of 2, then the key name K2.
  EXPECT_EQ(answer(), (Bytes{0, 2, 'K', '2'}));
  // Only one check has run at this point, so exactly one prepare line is expected.
  EXPECT_EQ(lines("prepare"),
            (std::vector<std::string>{
                "prepare 1/0: Select QTY_0 From ITEMS Group by QTY_0 Having Count(*) > 1 []"}));
  // CODE values 1 to 6 are all distinct.
  EXPECT_EQ(check(0, 4), Bytes{0});               // CODE is unique
  // Bytes 5 and 6 lie inside QTY, which starts at 4 and is 4 long, so they are not a whole column.
  EXPECT_EQ(check(5, 2), Bytes{256 - E_NOKEY});   // not a whole column
}

// The column list both drivers write for a new index: whole columns only,
// at most 16 parts, descending ones marked.
TEST_F(SqlSelect, IndexColumnsAreWholeColumnsOfTheTable) {
  // One key part, given by its offset and length. A part with field set to false becomes the
  // constant 1 instead of a field.
  struct Part {
    int offset, len, desc;
    bool field = true;
  };
  // One case of key parts and the column list and total length they must produce.
  struct Case {
    const char* what;
    std::vector<Part> parts;
    const char* text;  // null: refused with error 21 named by the key
    int32_t bytes;
  } cases[] = {
      {"one integer column", {{0, 4, 0}}, " CODE_0", 4},
      {"two columns, the second descending", {{4, 4, 0}, {8, 8, 1}}, " QTY_0, NAME_0 Desc", 12},
      {"half a text", {{8, 4, 0}}, nullptr, 0},
      {"inside a column", {{5, 2, 0}}, nullptr, 0},
      {"a constant", {{0, 4, 0, false}}, nullptr, 0},
      {"seventeen parts", std::vector<Part>(17, Part{0, 4, 0}), nullptr, 0},
  };
  // Each case gets a fresh unit, so the parts of one case never chain into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unit u;
    int first = 0, prev = 0;
    for (const Part& p : c.parts) {
      // Fields at offset 8 are typed as text to match NAME, and all others as integers.
      int ref = p.field ? u.fld(h_, p.offset, p.offset == 8 ? VT_TEXT8 : VT_INT, p.len) : u.num(1);
      int part = newep(&u.u, ND_KEYPART, ref, 0, 0, p.desc, 0);
      // Parts are chained in list order, and `first` keeps the head that sql_idxcols walks from.
      if (prev != 0) gtep(&u.u, prev)->next = static_cast<uint16_t>(part);
      else first = part;
      prev = part;
    }
    TextBuf t{};
    ASSERT_EQ(varinit(0, &t, 64), 0);
    int32_t bytes = -1;
    // bytes receives the summed part lengths, e.g. 4 + 8 = 12 for QTY and NAME.
    int r = sql_idxcols(&t, sql_table(h_), &u.u, first, "K9", &bytes);
    if (c.text != nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_STREQ(t.text, c.text);
      EXPECT_EQ(bytes, c.bytes);
    } else {
      // Every refused case reports the same error with the key name passed in, K9.
      EXPECT_EQ(r, -E_NOKEY);
      EXPECT_STREQ(err_name(), "K9");
    }
    // Clearing the error keeps one case's error name from showing in the next.
    raz_err();
    var_freezone(&t);
  }
}

}  // namespace
}  // namespace tmr::sqltest
