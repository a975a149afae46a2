// sql_open_test.cpp - opening and closing SQL tables (names, alias, column
// names, keys) and keys declared by the client, through request bytes.
#include <functional>

#include "lang/parse/parse.h"
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

class SqlOpen : public SqlFixture {
 protected:
  // Opens a table of one integer field of dimension `dim` named QTY.
  Bytes open(const char* name, const char* abbr, int dim) {
    TabBody b;
    tab_open(&b, 2, 0, name, abbr, "", 1, 0, 4 * dim);
    send(0, b, [&](int c) {
      FldDesc f[1]{};
      f[0].type = VT_INT;
      f[0].dim = static_cast<int16_t>(dim);
      std::strcpy(f[0].name, "QTY");
      ASSERT_EQ(snd_descs(c, f, 1, nullptr, 0), 0);
    });
    return answer();
  }
};

TEST_F(SqlOpen, NamesAliasesAndColumns) {
  struct Case {
    const char* name;
    const char* abbr;
    int dim;
    const char* sqlname;
    const char* alias;
    std::vector<std::string> cols;
  } cases[] = {
      {"STOCK", "ITM", 3, "STOCK", "ITM_", {"QTY_0", "QTY_1", "QTY_2"}},
      {"STOCK", "ITEMS", 1, "STOCK", "", {"QTY_0"}},
      {"APP.STOCK", "S", 1, "APP.STOCK", "S_", {"QTY_0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.abbr);
    Bytes a = open(c.name, c.abbr, c.dim);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a[0], 0);
    SqlTable* st = sql_table(a[1]);
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st->name, c.sqlname);
    EXPECT_STREQ(st->alias, c.alias);
    EXPECT_EQ((st->flags & kStAlias) != 0, c.alias[0] != '\0');
    std::vector<std::string> cols;
    for (int i = 0; i < st->ncols; ++i) cols.push_back(st->colname[i]);
    EXPECT_EQ(cols, c.cols);
    // Closing sends no answer and frees the handle.
    TabBody b;
    tab_cmd(&b, 2, TT_CLOSE);
    send(a[1], b);
    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(sql_table(a[1]), nullptr);
    EXPECT_EQ(tbl_ptr(a[1]), nullptr);
  }
}

// A record length that cannot be had frees the table's zone inside the
// open (the allocator's rule): the open must answer the error without
// touching what went with the zone, leave nothing open, and the next open
// must work.
TEST_F(SqlOpen, ARecordTooLargeForMemoryIsRefusedAndTheNextOpenWorks) {
  TabBody b;
  tab_open(&b, 2, 0, "STOCK", "", "", 1, 0, 0x7ffffff0);
  send(0, b, [&](int c) {
    FldDesc f[1]{};
    f[0].type = VT_INT;
    f[0].dim = 1;
    std::strcpy(f[0].name, "QTY");
    ASSERT_EQ(snd_descs(c, f, 1, nullptr, 0), 0);
  });
  EXPECT_EQ(answer(), Bytes{256 - E_NOMEM});
  int open_now = 0;
  for (int h = 1; h < kSqlTables; ++h) open_now += sql_table(h) != nullptr;
  EXPECT_EQ(open_now, 1);  // ITEMS only
  raz_err();
  Bytes a = open("STOCK", "ITM", 1);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], 0);
  EXPECT_NE(sql_table(a[1]), nullptr);
}

TEST_F(SqlOpen, AKeyOnAnOffsetOutsideTheFieldsIsRefusedAndNothingStays) {
  TabBody b;
  tab_open(&b, 2, 0, "STOCK", "", "", 1, 1, 8);
  send(0, b, [&](int c) {
    FldDesc f[1]{};
    f[0].type = VT_INT;
    f[0].dim = 1;
    std::strcpy(f[0].name, "QTY");
    ASSERT_EQ(snd_descs(c, f, 1, nullptr, 0), 0);
    uint8_t key[kKeyWire] = {};
    std::strcpy(reinterpret_cast<char*>(key), "K1");
    key[14] = 1;
    key[19] = 6;  // offset 6: inside no column
    ASSERT_EQ(w_qraw(c, key, kKeyWire), 0);
  });
  EXPECT_EQ(answer(), Bytes{256 - E_INVALID});
  int open_now = 0;
  for (int h = 1; h < kSqlTables; ++h) open_now += sql_table(h) != nullptr;
  EXPECT_EQ(open_now, 1);  // ITEMS only
}

TEST_F(SqlOpen, ADeclaredKeyOrdersTheReads) {
  rows({image(1, 30, "AA"), image(2, 10, "BB"), image(3, 20, "CC")});
  Unit u;
  int part = newep(&u.u, ND_DESC, 0, u.fld(h_, 4), 0, 0, 0);  // QTY descending
  u.sized();
  int roots[1] = {part};
  TabBody b;
  tab_keydcl(&b, 2, u.sizes, 1, 0, roots);
  send(h_, b, [&](int c) {
    uint8_t work[512];
    ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
  });
  Bytes a = answer();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], 1);  // the key-unit slot
  int key = a[1];
  EXPECT_EQ(key, 3);   // after the two keys of the open block
  TabBody r;
  tab_read(&r, 2, key, 0, RM_FIRST, nullptr, 0, "");
  send(h_, r);
  Bytes row = answer();
  ASSERT_GT(row.size(), 4u);
  EXPECT_EQ(row[4], 1);  // QTY 30 first
  EXPECT_EQ(lines("read ").back(), "read 1/0: Select * From ITEMS ITM_\nOrder by ITM_.QTY_0 Desc []");
  // Released: the key is gone.
  TabBody k;
  tab_byte(&k, 2, TT_KEYREL, 1);
  send(h_, k);
  EXPECT_EQ(answer(), Bytes{0});
  tab_read(&r, 2, key, 0, RM_FIRST, nullptr, 0, "");
  send(h_, r);
  EXPECT_EQ(answer(), Bytes{256 - E_NOKEY});
}

// A key computed from an expression takes the expression's type and
// length; an expression whose operands do not combine, or a node without
// key type, refuses the declaration and leaves nothing declared.
TEST_F(SqlOpen, AComputedKeyPartTakesTheTypeOfItsExpression) {
  auto date = [](Unit& u, int32_t day) {
    TypedValue v{};
    val_setdate(&v, day);
    return stfcst(&u.u, &v);
  };
  auto qty = [this](Unit& u) { return u.fld(h_, 4); };
  auto name = [this](Unit& u) { return u.fld(h_, 8, VT_TEXT8, 8); };
  struct Case {
    const char* what;
    std::function<int(Unit&)> part;
    Bytes answer;  // {slot, key} or the error
    int type;
    int len;
  } cases[] = {
      {"text field", [&](Unit& u) { return name(u); }, {1, 3}, VT_TEXT8, 8},
      {"texts added", [&](Unit& u) { return u.op(ND_ADD, name(u), u.txt("XY")); }, {1, 3}, VT_TEXTZ, 10},
      {"texts joined by -", [&](Unit& u) { return u.op(ND_SUB, name(u), u.txt("XY")); }, {1, 3}, VT_TEXTZ,
       11},
      {"integers added", [&](Unit& u) { return u.op(ND_ADD, qty(u), u.num(1)); }, {1, 3}, VT_INT, 0},
      {"integers multiplied", [&](Unit& u) { return u.op(ND_MUL, qty(u), u.num(2)); }, {1, 3}, VT_DECIMAL,
       0},
      {"integer and decimal", [&](Unit& u) { return u.op(ND_ADD, qty(u), u.dec(1.5)); }, {1, 3},
       VT_DECIMAL, 0},
      {"date plus days", [&](Unit& u) { return u.op(ND_ADD, date(u, 9000), qty(u)); }, {1, 3}, VT_DATE, 0},
      {"date minus date", [&](Unit& u) { return u.op(ND_SUB, date(u, 9000), date(u, 8000)); }, {1, 3},
       VT_INT, 0},
      {"abs of an integer", [&](Unit& u) { return u.fn(FN_ABS, {qty(u)}); }, {1, 3}, VT_INT, 0},
      {"upper case of a text", [&](Unit& u) { return u.fn(FN_TOUPPER, {name(u)}); }, {1, 3}, VT_TEXT8, 8},
      {"a comparison", [&](Unit& u) { return u.op(ND_GT, qty(u), u.num(1)); }, {1, 3}, 0, 0},
      {"text plus integer", [&](Unit& u) { return u.op(ND_ADD, name(u), qty(u)); },
       {256 - E_TYPE}, 0, 0},
      {"integer minus date", [&](Unit& u) { return u.op(ND_SUB, qty(u), date(u, 9000)); },
       {256 - E_TYPE}, 0, 0},
      {"unary minus", [&](Unit& u) { return newep(&u.u, ND_NEG, 0, qty(u), 0, 0, 0); },
       {256 - E_NOTAVAIL}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unit u;
    int roots[1] = {c.part(u)};
    u.sized();
    TabBody b;
    tab_keydcl(&b, 2, u.sizes, 1, 0, roots);
    send(h_, b, [&](int ch) {
      uint8_t work[1024];
      ASSERT_EQ(snd_sec(ch, u.sizes, &u.u, work, sizeof work), 0);
    });
    Bytes a = answer();
    EXPECT_EQ(a, c.answer);
    raz_err();
    if (a.size() != 2) continue;  // refused: the next case declares key 3 again
    const SqlKey& k = sql_table(h_)->keys[a[1]];
    EXPECT_EQ(k.ptype[0], c.type);
    EXPECT_EQ(k.len[0], c.len);
    tab_byte(&b, 2, TT_KEYREL, a[0]);
    send(h_, b);
    EXPECT_EQ(answer(), Bytes{0});
  }
}

}  // namespace
}  // namespace tmr::sqltest

namespace tmr::sqltest {
namespace {

TEST_F(SqlOpen, TheExitHookRollsBackThenEndsTheSession) {
  sql_exit(15);
  EXPECT_EQ(sqlrec::rec().log, (std::vector<std::string>{"rollback", "end"}));
}

TEST_F(SqlOpen, ATableOnAnSqlStatementUsesItsForCursor) {
  TabBody b;
  tab_open(&b, 2, kOpenSql, "12", "", "", 1, 0, 4);
  send(0, b, [](int c) {
    FldDesc f[1]{};
    f[0].type = VT_INT;
    f[0].dim = 1;
    std::strcpy(f[0].name, "N");
    ASSERT_EQ(snd_descs(c, f, 1, nullptr, 0), 0);
    const char16_t* lines[1] = {u"SELECT COUNT(*) FROM ITEMS"};
    ASSERT_EQ(snd_sqlblk(c, lines, 1), 0);
  });
  Bytes a = answer();
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0], 0);
  int h = a[1];
  EXPECT_STREQ(sql_table(h)->name, "12");
  EXPECT_EQ(lines("open"), (std::vector<std::string>{"open " + std::to_string(h) + "/1"}));
  // Its selection executes the prepared statement; "no row" answers 4.
  TabBody s;
  tab_range(&s, 2, 0, 0, RM_FIRST, nullptr, nullptr, 0, 0, "");
  send(h, s);
  EXPECT_EQ(answer(), Bytes{4});
  EXPECT_EQ(lines("sqlread"), (std::vector<std::string>{"sqlread " + std::to_string(h) + "/1"}));
}

}  // namespace
}  // namespace tmr::sqltest

namespace tmr::sqltest {
namespace {

TEST_F(SqlOpen, AFullFolderTableIsAnError) {
  char out[kSqlNameRoom];
  for (int i = 0; i < kSqlFolderMin; ++i) {
    std::string name = "F" + std::to_string(i) + ".T";
    ASSERT_EQ(sql_schema(name.c_str(), out), 0) << name;
  }
  EXPECT_EQ(sql_schema("F0.T", out), 0);  // a folder already in the table
  EXPECT_STREQ(out, "F0.T");
  EXPECT_EQ(sql_schema("OTHER.T", out), -E_TABLEFULL);
}

}  // namespace
}  // namespace tmr::sqltest
