// ora_dialect_test.cpp - the Oracle texts of the select head, the key
// comparisons, the lock clauses and the column definitions, on the SQL
// layer's test table ITEMS (alias ITM_, keys K1 unique and K2).
#include <array>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "lang/parse/parse.h"
#include "servers/ora/ora.h"
#include "servers/sql/sql_table_testkit.h"
#include "tests/support/env_guard.h"

namespace tmr::sqltest {
namespace {

class OraDialect : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    SqlDialect* d = sql_dialect();
    d->selhead = ora_selhead;
    d->colalias = ora_colalias;
    d->marker = ora_marker;
    d->keycmp = ora_keycmp;
    d->subcol = ora_subcol;
    ora_opt_reset();
    st_ = sql_table(h_);
    ASSERT_NE(st_, nullptr);
  }
  void TearDown() override {
    if (st_ != nullptr) st_->links[1] = nullptr;
    ora_opt_reset();
    SqlFixture::TearDown();
  }
  // A table of schema ORA without alias.
  void plain() {
    st_->flags &= ~kStAlias;
    snprintf(st_->name, sizeof st_->name, "ORA.ITEMS");
  }
  std::string head(int flags, int key, int desc = 0, int link = 0, const char* hint = nullptr,
                   int rows = 1) {
    TextBuf t{};
    EXPECT_EQ(varinit(st_->zone, &t, 255), 0);
    EXPECT_EQ(ora_selhead(&t, st_, flags, key, desc, link, hint, rows), 0);
    std::string s = t.text;
    var_freetext(&t);
    return s;
  }
  SqlTable* st_ = nullptr;
};

TEST_F(OraDialect, SelectHeads) {
  plain();
  const std::string cols = "ORA.ITEMS.ROWID, ORA.ITEMS.*\nFrom ORA.ITEMS";
  struct Case {
    const char* name;
    int flags, key, desc, rows;
    const char* hint;
    std::string text;
  } cases[] = {
      {"index hint", 0, 1, 0, 1, nullptr, "Select /*+ INDEX(ITEMS ITEMS_K1) */ " + cols},
      {"descending read", 1, 2, 1, 1, nullptr, "Select /*+ INDEX_DESC(ITEMS ITEMS_K2) */ " + cols},
      {"count", 0x20, 1, 0, 1, nullptr, "Select " + cols},
      {"current row", 4, 1, 0, 1, nullptr, "Select " + cols},
      {"no key, rows", 0x10, 0, 0, 50, nullptr, "Select /*+ FIRST_ROWS( 50 ) */ " + cols},
      {"no key", 0x10, 0, 0, 0, nullptr, "Select /*+ FIRST_ROWS */ " + cols},
      {"hint text", 0, 1, 0, 1, "app", "Select /*+ INDEX(ITEMS ITEMS_K1) */  /* app */ " + cols},
      // A hint can neither end its comment nor open a nested one (which
      // PostgreSQL would hold open over the rest of the statement).
      {"hint that ends its comment", 0x20, 1, 0, 1, "x */ delete from T --",
       "Select  /* x * / delete from T -- */ " + cols},
      {"hint that nests", 0x20, 1, 0, 1, "a /* b", "Select  /* a / * b */ " + cols},
      {"hint of slashes and stars", 0x20, 1, 0, 1, "/*/**/", "Select  /* / * / ** / */ " + cols},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(head(c.flags, c.key, c.desc, 0, c.hint, c.rows), c.text);
  }
}

TEST_F(OraDialect, OptionNamesTheSchemaOrAsksForNestedLoops) {
  int other = open_items();
  ASSERT_GT(other, 0);
  SqlLink lk{};
  lk.n = 1;
  lk.handle[0] = static_cast<uint8_t>(other);
  st_->links[1] = &lk;
  {
    testkit::EnvGuard opt("TMRORAOPT", "1");
    plain();
    EXPECT_EQ(head(0, 1), "Select /*+ INDEX(ORA.ITEMS ITEMS_K1) */ ORA.ITEMS.ROWID, ORA.ITEMS.*"
                          "\nFrom ORA.ITEMS");
  }
  ora_opt_reset();
  testkit::EnvGuard opt("TMRORAOPT", "2");
  st_->flags |= kStAlias;
  EXPECT_EQ(head(0, 1, 0, 1),
            "Select /*+ ORDERED USE_NL(ITM_) INDEX(ITM_ ITEMS_K1) */ ITM_.ROWID, ITM_.*, ITM_.*"
            "\nFrom ORA.ITEMS ITM_, ITEMS ITM_");
  // Read once a process: a later change is not seen.
  testkit::EnvGuard later("TMRORAOPT", "0");
  EXPECT_EQ(head(0, 1, 0, 1).rfind("Select /*+ ORDERED ", 0), 0u);
}

// The join of a link: per linked table its key's parts equal to the
// values of its node in the link formula (fields of the main table bound
// as columns, constants as markers), "(+)" on the linked side of an outer
// link; a Where clause already open is continued.
TEST_F(OraDialect, JoinsOfALink) {
  plain();
  int other = open_items();  // ITEMS again, alias ITM_
  ASSERT_GT(other, 0);
  Unit u;
  auto chain = [&](std::initializer_list<int> values) {
    int first = 0, prev = 0;
    for (int v : values) {
      if (prev != 0) gtep(&u.u, prev)->next = static_cast<uint16_t>(v);
      else first = v;
      prev = v;
    }
    return first;
  };
  // Key K2 (QTY, NAME) of the other table joined on CODE and a text; key
  // K1 (CODE) on QTY + 1.
  int k2 = chain({u.fld(h_, 0), u.txt("ab")});
  int k1 = chain({u.op(258, u.fld(h_, 4), u.num(1), VT_INT)});
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> joins;  // key, values, outer marker
    const char* before;
    const char* text;
    int markers;
  } cases[] = {
      {"outer link on two parts", {{2, k2, 1}}, "",
       "\nWhere ((ITM_.QTY_0(+) = ORA.ITEMS.CODE_0) AND (ITM_.NAME_0(+) =  :1))", 1},
      {"inner link, an expression", {{1, k1, 0}}, "", "\nWhere ((ITM_.CODE_0 = (ORA.ITEMS.QTY_0 +  :1)))", 1},
      {"two tables, a Where open", {{1, k1, 0}, {2, k2, 1}}, "\nWhere X",
       "\nWhere X\nAnd ((ITM_.CODE_0 = (ORA.ITEMS.QTY_0 +  :1))) AND"
       " ((ITM_.QTY_0(+) = ORA.ITEMS.CODE_0) AND (ITM_.NAME_0(+) =  :2))",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SqlLink lk{};
    lk.unit = &u.u;
    for (const auto& j : c.joins) {
      lk.handle[lk.n] = static_cast<uint8_t>(other);
      lk.key[lk.n] = static_cast<uint8_t>(j[0]);
      lk.root[lk.n] = static_cast<uint8_t>(newep(&u.u, 0, j[2], j[1], 0, 0, 0));
      ++lk.n;
    }
    st_->links[1] = &lk;
    TextBuf t{};
    ASSERT_EQ(varinit(st_->zone, &t, 255), 0);
    ASSERT_GE(varcat(&t, c.before), 0);
    SqlBinds b{};
    int markers = 0;
    EXPECT_EQ(ora_from(&t, &b, st_, 1, &markers), c.markers);
    EXPECT_EQ(markers, c.markers);
    EXPECT_EQ(b.n, c.markers);
    EXPECT_STREQ(t.text, c.text);
    var_freetext(&t);
  }
  // No link: nothing; a value with no SQL form: error 4 with its keyword.
  TextBuf t{};
  ASSERT_EQ(varinit(st_->zone, &t, 255), 0);
  SqlBinds b{};
  int markers = 0;
  EXPECT_EQ(ora_from(&t, &b, st_, 0, &markers), 0);
  EXPECT_EQ(t.len, 0);
  sql_dialect()->fname[SF_UPPER] = nullptr;
  int up = u.fn(95, {u.fld(h_, 8, VT_TEXT8, 8)}, VT_LONGTEXT);
  SqlLink lk{};
  lk.unit = &u.u;
  lk.n = 1;
  lk.handle[0] = static_cast<uint8_t>(other);
  lk.key[0] = 1;
  lk.root[0] = static_cast<uint8_t>(newep(&u.u, 0, 0, up, 0, 0, 0));
  st_->links[1] = &lk;
  EXPECT_EQ(ora_from(&t, &b, st_, 1, &markers), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), kw_name(KW_FUNCTION, 95));
  raz_err();
  // A key the linked table does not have: no join on nothing.
  lk.key[0] = 3;
  lk.root[0] = static_cast<uint8_t>(newep(&u.u, 0, 0, k1, 0, 0, 0));
  var_clr(&t);
  EXPECT_EQ(ora_from(&t, &b, st_, 1, &markers), -E_NOKEY);
  raz_err();
  var_freetext(&t);
}

TEST_F(OraDialect, NoRowidWhenTheOpenSaysSo) {
  st_->oflags |= kOpnNoRowid;
  EXPECT_EQ(head(0x20, 1), "Select ITM_.*\nFrom ITEMS ITM_");
}

TEST_F(OraDialect, KeyComparisonsAndLockClauses) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{-2, "C < :4"}, {-1, "C <= :4"}, {0, "C = :4"}, {1, "C >= :4"}, {2, "C > :4"}};
  for (const Case& c : cases) {
    TextBuf t{};
    ASSERT_EQ(varinit(st_->zone, &t, 64), 0);
    EXPECT_EQ(ora_keycmp(&t, "C", c.code, 3), 1);
    EXPECT_STREQ(t.text, c.text);
    var_freetext(&t);
  }
  struct Lock {
    int code;
    const char* text;
  } locks[] = {{kLockScan, "\nFor Update nowait"}, {kLockRead, "\nFor Update nowait"},
               {kLockSel, "\nFor Update"}, {4, ""}};
  for (const Lock& l : locks) {
    TextBuf t{};
    ASSERT_EQ(varinit(st_->zone, &t, 64), 0);
    EXPECT_EQ(ora_forupdate(&t, l.code), 1);
    EXPECT_STREQ(t.text, l.text);
    var_freetext(&t);
  }
}

TEST_F(OraDialect, ColumnDefinitions) {
  FldDesc f[3]{};
  f[0].type = VT_INT;
  f[0].dim = 1;
  std::strcpy(f[0].name, "CODE");
  f[1].type = VT_TEXT8;
  f[1].size = 20;
  f[1].dim = 2;
  std::strcpy(f[1].name, "NAME");
  f[2].type = VT_DECIMAL;
  f[2].size = 17;
  f[2].dim = 1;
  std::strcpy(f[2].name, "PRICE");
  TextBuf t{};
  ASSERT_EQ(varinit(st_->zone, &t, 255), 0);
  ora_set_stusize(2);
  EXPECT_EQ(cd_ora(&t, f, 3, 3), 3);
  ora_set_stusize(1);
  EXPECT_STREQ(t.text,
               "\n(\nCODE_0 number(10) not NULL,\nNAME_0 varchar2(40) not NULL,"
               "\nNAME_1 varchar2(40) not NULL,\nPRICE_0 number not NULL\n)\n");
  var_clr(&t);
  f[0].type = 399;
  EXPECT_EQ(cd_ora(&t, f, 1, 1), -E_INVALID);
  raz_err();
  var_freetext(&t);
}

}  // namespace
}  // namespace tmr::sqltest
