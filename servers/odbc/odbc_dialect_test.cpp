// odbc_dialect_test.cpp - SQL Server's texts as the shared layer writes
// them through the driver's dialect: read requests go through the layer
// with the recording cursor hooks (servers/sql/sql_testkit.h), which log
// every text; the writers the layer calls alone are called directly.
#include "servers/odbc/odbc_internal.h"
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

// Each test runs on the shared SQL fixture with a driver whose cursor hooks are the recording ones
// and whose dialect is odbc_dialect, so reads log their texts; h_ is the fixture's open table,
// written ITEMS ITM_ in those texts.
class OdbcDialect : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    // Static so the address handed to sqlreg stays valid after SetUp returns; registration must
    // give 0 before any test runs.
    static const SqlDriver drv{TK_ORACLE, nullptr, sqlrec::hooks, odbc_dialect};
    ASSERT_EQ(sqlreg(&drv), 0);
    // Clearing the log here means lines() only sees texts written by the test itself.
    sqlrec::rec().log.clear();
  }
  // Sends one read of key `key` in `mode` on h_, waits for the answer and returns the last logged
  // line starting "read ", or an empty string when the read logged none.
  std::string read_text(int key, int parts, int mode, const uint8_t* kv, const char* origin = "") {
    TabBody b;
    tab_read(&b, 2, key, parts, mode, kv, 0, origin);
    send(h_, b);
    answer();
    // Clears any error the read left so it does not carry into the next case.
    raz_err();
    auto l = lines("read ");
    return l.empty() ? "" : l.back();
  }
  // Zeroes the whole key value, then stores v big-endian in bytes 3 to 6: v = 3 gives 00 00 00 03,
  // bound as [3] in the expected texts.
  static void kv_int(uint8_t* kv, int32_t v) {
    std::memset(kv, 0, kKeyValSize);
    kv[0] = 1;
    kv[1] = 302 - 256;
    kv[3] = static_cast<uint8_t>(v >> 24);
    kv[4] = static_cast<uint8_t>(v >> 16);
    kv[5] = static_cast<uint8_t>(v >> 8);
    kv[6] = static_cast<uint8_t>(v);
  }
  // Runs one dialect writer on a fresh 64-byte buffer, copies what it wrote before freeing the
  // buffer, and expects a non-negative return.
  static std::string write(int (*w)(TextBuf*)) {
    TextBuf t{};
    EXPECT_EQ(varinit(0, &t, 64), 0);
    EXPECT_GE(w(&t), 0);
    std::string s(t.text, static_cast<size_t>(t.len));
    var_freezone(&t);
    return s;
  }
};

TEST_F(OdbcDialect, ReadsOnAKey) {
  uint8_t kv[kKeyValSize];
  kv_int(kv, 3);
  struct Case {
    const char* name;
    int mode;
    const char* text;
    const char* origin = "";
  } cases[] = {
      {"equal", RM_EQ,
       "read 1/0: Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\nFrom ITEMS ITM_\nWhere ( ITM_.CODE_0 = ? )\n"
       "Order by ITM_.CODE_0\nOption (FAST 1) [3]"},
      {"locking equal", RM_EQ | kModeLock,
       "read 1/0: Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0 /* Verrouillant */ \nFrom ITEMS ITM_ with ( UPDLOCK HOLDLOCK ) "
       "\nWhere ( ITM_.CODE_0 = ? )\nOrder by ITM_.CODE_0\nOption (FAST 1) [3]"},
      {"from a value on", RM_GE,
       "read 1/0: Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\nFrom ITEMS ITM_\nWhere ( ITM_.CODE_0 >= ? )\n"
       "Order by ITM_.CODE_0\nOption (FAST 1) [3]"},
      {"before a value", RM_LT,
       "read 1/0: Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\nFrom ITEMS ITM_\nWhere ( ITM_.CODE_0 < ? )\n"
       "Order by ITM_.CODE_0 Desc\nOption (FAST 1) [3]"},
      {"no hint", RM_EQ | kModeNoHint,
       "read 1/0: Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\nFrom ITEMS ITM_\nWhere ( ITM_.CODE_0 = ? )\n"
       "Order by ITM_.CODE_0 [3]"},
      // The request's origin becomes a comment it can neither close nor
      // nest another in.
      {"origin", RM_EQ | kModeNoHint,
       "read 1/0: Select  /* MENU:12 */ ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\nFrom ITEMS ITM_\n"
       "Where ( ITM_.CODE_0 = ? )\nOrder by ITM_.CODE_0 [3]",
       "MENU:12"},
      {"origin that closes its comment", RM_EQ | kModeNoHint,
       "read 1/0: Select  /* x * / 1=1; drop table ITEMS; / * */ ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0\n"
       "From ITEMS ITM_\nWhere ( ITM_.CODE_0 = ? )\nOrder by ITM_.CODE_0 [3]",
       "x */ 1=1; drop table ITEMS; /*"},
  };
  // Clearing the log per case ties read_text's last line to this case alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlrec::rec().log.clear();
    EXPECT_EQ(read_text(1, 0, c.mode, kv, c.origin), c.text);
  }
}

TEST_F(OdbcDialect, RowHintKeyComparisonsSubstringCount) {
  // A row count of 0 writes no hint at all.
  EXPECT_EQ(write([](TextBuf* t) { return sql_dialect()->rowhint(t, 10); }), "\nOption (FAST 10)");
  EXPECT_EQ(write([](TextBuf* t) { return sql_dialect()->rowhint(t, 0); }), "");
  const char* ops[] = {"C < ?", "C <= ?", "C = ?", "C >= ?", "C > ?"};
  // code + 2 indexes ops: code -2 gives "C < ?", 0 gives "C = ?", 2 gives "C > ?"; keycmp returns
  // 1 each time.
  for (int code = -2; code <= 2; ++code) {
    TextBuf t{};
    ASSERT_EQ(varinit(0, &t, 64), 0);
    EXPECT_EQ(sql_dialect()->keycmp(&t, "C", code, 0), 1);
    EXPECT_EQ(std::string(t.text, static_cast<size_t>(t.len)), ops[code + 2]) << code;
    var_freezone(&t);
  }
  // NAME is an 8-bit text of 8 at offset 8: 3 characters from its third.
  char out[kSqlNameRoom];
  // Offset 10, length 3 lies inside NAME (offset 8), starting at character 10 - 8 + 1 = 3, hence
  // Substring(...,3,3); a span covering a whole field (8,8 or 4,4) names the plain column.
  ASSERT_EQ(sql_dialect()->subcol(out, h_, 10, 3), 0);
  EXPECT_STREQ(out, "Substring(ITM_.NAME_0,3,3)");
  ASSERT_EQ(sql_dialect()->subcol(out, h_, 8, 8), 0);
  EXPECT_STREQ(out, "ITM_.NAME_0");
  ASSERT_EQ(sql_dialect()->subcol(out, h_, 4, 4), 0);
  EXPECT_STREQ(out, "ITM_.QTY_0");
  int32_t n = -1;
  odbc_count(h_, &n);
  raz_err();
  ASSERT_FALSE(lines("readint: ").empty());
  EXPECT_EQ(lines("readint: ").back(), "readint: select count(*) from ITEMS []");
}

// Joins of a link: CLIENTS (CLI: CODE integer at 0, NAME text of 8 at 4;
// key 1 unique on CODE, key 2 on CODE and NAME) joined to ITEMS on one of
// its keys with values of the ITEMS row.
TEST_F(OdbcDialect, LinksJoinOnTheLinkedTablesKey) {
  // 12 matches the end of NAME, 4 + 8.
  const int cli = open_table("CLIENTS", "CLI", 12, {{"CODE", VT_INT, 0}, {"NAME", VT_TEXT8, 4, 8}},
                              {{"K1", true, {1}}, {"K2", false, {1, 2}}});
  ASSERT_GT(cli, 0);
  const std::string head =
      "Select ITM_.ROWID, ITM_.CODE_0, ITM_.QTY_0, ITM_.NAME_0, CLI_.CODE_0, CLI_.NAME_0\nFrom ITEMS ITM_";
  // binds is the tail of the logged line; an empty joins means no text is logged and the read
  // answers E_NOTAVAIL.
  struct Case {
    const char* name;
    int outer, key;
    int values;  // 1 QTY; 2 QTY, NAME; 3 the constant 7; 4 QTY ^ 2
    std::string joins;  // empty: the read fails with error 4
    const char* binds;
  } cases[] = {
      {"inner on one part", 0, 1, 1, " JOIN CLIENTS CLI_ ON ((CLI_.CODE_0 = ITM_.QTY_0))", "[]"},
      {"outer on two parts", 1, 2, 2,
       " LEFT OUTER  JOIN CLIENTS CLI_ ON ((CLI_.CODE_0 = ITM_.QTY_0) AND (CLI_.NAME_0 = ITM_.NAME_0))", "[]"},
      {"fewer values than parts", 0, 2, 1, " JOIN CLIENTS CLI_ ON ((CLI_.CODE_0 = ITM_.QTY_0))", "[]"},
      {"more values than parts", 0, 1, 2, " JOIN CLIENTS CLI_ ON ((CLI_.CODE_0 = ITM_.QTY_0))", "[]"},
      {"a constant is bound", 0, 1, 3, " JOIN CLIENTS CLI_ ON ((CLI_.CODE_0 =  ?))", "[7]"},
      {"no SQL form", 0, 1, 4, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unit u;
    int first = 0;
    // Values are chained through next in key-part order; the join pairs them with the key's parts
    // only as far as both go, so "fewer values" and "more values" both join on CODE alone.
    if (c.values == 1 || c.values == 2) {
      first = u.fld(h_, 4);
      if (c.values == 2) gtep(&u.u, first)->next = static_cast<uint16_t>(u.fld(h_, 8, VT_TEXT8, 8));
    } else if (c.values == 3) {
      first = u.num(7);
    } else {
      first = u.op(262, u.fld(h_, 4), u.num(2));
    }
    // The root carries c.outer, which the expected text shows as LEFT OUTER JOIN.
    int root = newep(&u.u, 0, c.outer, first, 0, 0, 0);
    u.sized();
    int hs[1] = {cli}, ks[1] = {c.key}, rs[1] = {root};
    TabBody lb;
    // The link request carries its expression section, sent through the callback; the answer is
    // one byte, the link number.
    ASSERT_GE(tab_link(&lb, 2, 1, u.sizes, hs, ks, rs), 0);
    send(h_, lb, [&](int ch) {
      uint8_t work[512];
      ASSERT_EQ(snd_sec(ch, u.sizes, &u.u, work, sizeof work), 0);
    });
    Bytes l = answer();
    ASSERT_EQ(l.size(), 1u);
    const int link = l[0];
    // Only the linked read's text should be in the log.
    sqlrec::rec().log.clear();
    TabBody rb;
    tab_read(&rb, 2, 1, 0, RM_FIRST, nullptr, link, "");
    send(h_, rb);
    Bytes a = answer();
    std::string why = err_name();
    raz_err();
    std::vector<std::string> texts = lines("read ");
    // With no SQL form nothing reaches the cursor, and the answer is the error as one byte, 256 -
    // E_NOTAVAIL.
    if (c.joins.empty()) {
      EXPECT_TRUE(texts.empty());
      EXPECT_EQ(a, Bytes{256 - E_NOTAVAIL});
    } else {
      ASSERT_EQ(texts.size(), 1u) << (a.empty() ? -1 : a[0]) << " " << why;
      EXPECT_EQ(texts[0], "read " + std::to_string(h_) + "/0 link " + std::to_string(link) + ": " + head + c.joins +
                              "\nOrder by ITM_.CODE_0\nOption (FAST 1) " + c.binds);
      // The count of the link names the same tables and joins.
      sqlrec::rec().log.clear();
      TabBody cb;
      // A count through the link must log the same FROM and joins, with the same binds.
      tab_long(&cb, 2, TT_COUNTIF, link);
      send(h_, cb);
      answer();
      raz_err();
      EXPECT_EQ(lines("readint: "),
                std::vector<std::string>{"readint: Select count(*) From ITEMS ITM_" + c.joins + " " + c.binds});
    }
    // Each case unlinks so the next one starts without the link; the unlink answers 0.
    TabBody ub;
    tab_byte(&ub, 2, TT_UNLINK, link);
    send(h_, ub);
    EXPECT_EQ(answer(), Bytes{0});
  }
}

TEST_F(OdbcDialect, StorageListsEachDatabaseOnceAndRefusesTheThirtyThird) {
  SqlDialect* d = sql_dialect();
  // The list is emptied before and after, so other tests see no leftover names.
  for (auto& db : odbc().dbs) db[0] = '\0';
  EXPECT_EQ(d->storage("DB2"), 1);
  EXPECT_EQ(d->storage("DB3"), 2);
  EXPECT_EQ(d->storage("DB2"), 1);
  // DB2 and DB3 took 1 and 2, so X3 to X31 fill 3 to 31; with all 32 slots in use (0 the
  // connection's) the next name gets -E_TABLEFULL.
  for (int i = 3; i < 32; ++i) EXPECT_EQ(d->storage(("X" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(d->storage("ONE_TOO_MANY"), -E_TABLEFULL);
  raz_err();
  for (auto& db : odbc().dbs) db[0] = '\0';
}

TEST(OdbcRound, DecimalTexts) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  } cases[] = {
      {"99.96", 1, "100.0"}, {"-0.45", 1, "-0.5"},  {"12.34", 3, "12.34"}, {"0.05", 1, "0.1"},
      {"12.345", 2, "12.35"}, {"-9.99", 1, "-10.0"}, {"7", 0, "7"},         {"9.5", 0, "10."},
      {"0.04", 1, "0.0"},     {"1.5e-3", 3, "0.002"}, {"2.5E2", 0, "250"},
  };
  for (const Case& c : cases) {
    char t[48];
    // sqlrnd rewrites the text in place and can lengthen it ("99.96" to "100.0"), so it works on a
    // writable 48-byte copy.
    snprintf(t, sizeof t, "%s", c.in);
    // Rounding is half away from zero ("-0.45" to "-0.5"), no digits are added ("12.34" at 3),
    // exponents are expanded ("1.5e-3" to "0.002"), and "9.5" at 0 keeps a trailing point, "10.".
    EXPECT_EQ(sqlrnd(t, c.decimals), 0) << c.in;
    EXPECT_STREQ(t, c.out) << c.in << " to " << c.decimals;
  }
}

}  // namespace
}  // namespace tmr::sqltest
