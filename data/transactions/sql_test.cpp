// sql_test.cpp - connection texts, and Execsql and Anasql against a test
// server of Oracle tables served in this process.
#include <cstring>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_loops/table_loops.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/transactions/transactions.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

TEST(SqlCnx, ConnectionTexts) {
  struct Case {
    const char* text;
    int result;
    int kind;
    const char* folder;
  } cases[] = {
      {"O", 0, kSqlOracle, ""},       {"3", 0, kSqlOracle, ""},
      {"dir:s", 0, kSqlServer, "dir"}, {"h2:D", 0, kSqlDb2, "h2"},
      {":6", 0, kSqlDb2, ""},          {"OO", -E_FORMAT, 0, nullptr},
      {"x", -E_FORMAT, 0, nullptr},    {"", -E_FORMAT, 0, nullptr},
      {"dir:", -E_FORMAT, 0, nullptr}, {"dir:x", -E_FORMAT, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    raz_err();
    SqlReq req{};
    EXPECT_EQ(sql_cnx(c.text, &req), c.result);
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), c.text);  // the error names the text
      continue;
    }
    EXPECT_EQ(req.kind, c.kind);
    EXPECT_STREQ(req.folder, c.folder);
  }
  // Without a folder before ":", the server of TMRHSD when it is set.
  set_hsd("hsd1");
  SqlReq req{};
  EXPECT_EQ(sql_cnx("o", &req), 0);
  EXPECT_STREQ(req.folder, "hsd1");
  EXPECT_EQ(sql_cnx("dir:o", &req), 0);
  EXPECT_STREQ(req.folder, "dir");
  set_hsd(nullptr);
}

// ---- the test server: Oracle tables served in this process -------------

std::vector<std::u16string> g_texts;  // the texts executed or described
int ora_exec(ZoneHandle, const char16_t* text) {
  g_texts.emplace_back(text);
  if (std::u16string(text) == u"bad") return seterr(E_TYPE, "ORA-00900 invalid SQL statement");
  return 0;
}
int ora_desc(ZoneHandle, const char16_t* text, uint16_t* out) {
  g_texts.emplace_back(text);
  out[0] = 2;  // three columns: the values a server chooses
  out[1] = 14;
  out[2] = 7;
  return 3;
}
// The result table: its SQL text and its rows ("none" gives no row).
FsrTable g_result;
uint8_t g_row[64];
std::u16string g_query;
std::vector<std::string> g_rows;
size_t g_next = 0;
int g_closes = 0;
int ora_open(int, DrvOpenBlock* blk) {
  g_query = blk->sql != nullptr ? blk->sql : u"";
  g_rows.clear();
  if (g_query != u"none") g_rows = {"a", "b"};
  g_next = 0;
  std::memset(&g_result, 0, sizeof g_result);
  g_result.zone = blk->zone;
  g_result.reclen = blk->reclen;
  g_result.rec = g_row;
  return tblreg(&g_result);
}
// Each read answers the next row (its one text column) or "not found".
int ora_row(int h, DrvAnsList* ans) {
  if (g_next >= g_rows.size()) return kTabNotFound;
  std::memset(g_row, 0, sizeof g_row);
  std::memcpy(g_row, g_rows[g_next].data(), g_rows[g_next].size());
  ++g_next;
  ans->t[ans->n++] = tbl_ptr(h);
  return 0;
}
int ora_select(int h, int, int, const uint8_t*, const uint8_t*, int, int, DrvAnsList* ans, int32_t,
               const char*) {
  g_next = 0;
  return ora_row(h, ans);
}
int ora_read(int h, int, int, int, const uint8_t*, DrvAnsList* ans, int, const char*) {
  return ora_row(h, ans);
}
int ora_close(int h, int) {
  ++g_closes;
  return tblunr(tbl_ptr(h));
}
int ora_errtext(int, char* area) {
  errnam(area);
  return 0;
}

// Server "srv" of table kind 2: a memory channel over the in-process
// server's buffers.
int connect(int srvkind, const char* server, int* fresh) {
  if (std::string(server) != "srv") return seterr(E_NOTFOUND, server);
  int32_t ident = (srvkind * 256 + 9) * 65536;
  int c = chnfind(ident);
  if (c >= 0) return c;
  const ComChannel* local = chnptr(chnfind((2 * 256 + 1) * 65536));
  if (local == nullptr) return seterr(E_INVALID, "connect");
  c = chnrsv(ident);
  if (c < 0) return c;
  *fresh = 1;
  return crechn(c, ident, local->zone, kChanMemory, local->reply_w, local->reply_r, local->req_w,
                local->req_r, 0, srv_cb);
}

class SqlTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_EQ(ini_nodes(), 0);
    ASSERT_EQ(ini_exec(nullptr), 0);  // the loop stack
    fil_hooks();                      // closing a slot closes its table
    g_texts.clear();
    DrvFn ops[kDrvSlots] = {};
    drv_put<DRV_EXECSQL>(ops, ora_exec);
    drv_put<DRV_DESCSQL>(ops, ora_desc);
    drv_put<DRV_ERRTEXT>(ops, ora_errtext);
    drv_put<DRV_OPEN>(ops, ora_open);
    drv_put<DRV_SELECT>(ops, ora_select);
    drv_put<DRV_READ>(ops, ora_read);
    drv_put<DRV_CLOSE>(ops, ora_close);
    fsrreg(TK_ORACLE, ops);
    g_closes = 0;
    fsr_set_connector(connect);
    int32_t two = 2;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, "S", VT_TEXT8, 40, &two, &one, 1, nullptr), 0);
    int_array(v_, "T", 5, 1);
    put_text(1, "select a ");
    put_text(2, "from t");
  }
  void TearDown() override {
    fsr_set_connector(nullptr);
    for3_reset();
    while (pop_for() >= 0) {
    }
    raz_err();
    drv_clear();
    ClientTest::TearDown();
  }

  void put_text(int16_t i, const char* s) {
    TypedValue v{};
    v.type = VT_LONGTEXT;
    v.text = wst_new(0, 64);
    wst_seta(v.text, s, 0);
    EXPECT_EQ(st_var(var("S"), &i, 1, &v), 0);
    tmg_free(v.text->zone);
  }

  // The SQL node: connection text, then the SQL text node.
  int sql(UnitAssembler& a, const char* cnx, int text) { return a.node(0, 0, a.text(cnx), text, ST_SQL); }
  // NAME(first..last).
  int range(UnitAssembler& a, const char* name, int first, int last) {
    return a.bounds(a.var(name, {a.integer(first)}), {a.integer(last)});
  }

  int run(UnitAssembler& a, int i) {
    a.finish();
    raz_err();
    int r = gtins(a.unit(), i)->opcode == ST_EXECSQL ? execsql_i(a.unit(), i) : anasql_i(a.unit(), i);
    return r < 0 ? r : 0;
  }

  // Found again at each use: a declaration may move the descriptors.
  VarDesc* var(const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  }
};

TEST_F(SqlTest, ExecsqlSendsTheTextToTheServer) {
  struct Case {
    const char* cnx;
    const char* text;   // null: the array S(1..2)
    int result;
    const char* name;   // the error's name
    const char16_t* sent;  // null: nothing reached the server
  } cases[] = {
      {"srv:O", "delete from t", 0, "", u"delete from t"},
      {"srv:3", nullptr, 0, "", u"select a from t"},
      {"srv:o", "bad", -E_TYPE, "ORA-00900 invalid SQL statement", u"bad"},
      {"srv:x", "x", -E_FORMAT, "srv:x", nullptr},
      {"elsewhere:O", "x", -E_NOTFOUND, "elsewhere", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnx);
    g_texts.clear();
    UnitAssembler a;
    int text = c.text != nullptr ? a.text(c.text) : range(a, "S", 1, 2);
    int i = a.ins(ST_EXECSQL, 0, sql(a, c.cnx, text));
    EXPECT_EQ(run(a, i), c.result);
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), c.name);
    }
    std::vector<std::u16string> want;
    if (c.sent != nullptr) want.emplace_back(c.sent);
    EXPECT_EQ(g_texts, want);
  }
}

TEST_F(SqlTest, ExecsqlRefusesWhatItCannotSendWhole) {
  UnitAssembler a;
  int i = a.ins(ST_EXECSQL, 0, sql(a, "srv:O", a.text(std::string(256, 'x').c_str())));
  EXPECT_EQ(run(a, i), -E_BOUNDS);
  UnitAssembler b;
  int j = b.ins(ST_EXECSQL, 0, b.node(0, 0, b.integer(3), b.text("x"), ST_SQL));
  EXPECT_EQ(run(b, j), -E_TYPE);  // the connection is not a text
  EXPECT_TRUE(g_texts.empty());
}

TEST_F(SqlTest, WithoutADatabaseServerTheStatementsFail) {
  fsr_set_connector(nullptr);
  UnitAssembler a;
  int i = a.ins(ST_EXECSQL, 0, sql(a, "O", a.text("select 1")));
  EXPECT_EQ(run(a, i), -E_SYSTEM);
  EXPECT_STREQ(err_name(), "stmora");
  UnitAssembler b;
  int j = b.ins(ST_ANASQL, 0, sql(b, "dir:S", b.text("select 1")), range(b, "T", 1, 5));
  EXPECT_EQ(run(b, j), -E_SYSTEM);
  EXPECT_STREQ(err_name(), "stmodbc");
}

TEST_F(SqlTest, AnasqlFillsTheCountThenTheColumns) {
  struct Case {
    int first, last;
    int result;
    std::vector<int32_t> t;  // T(1..5) afterwards
  } cases[] = {
      {1, 5, 0, {3, 2, 14, 7, 0}},   // 3 columns fill 4 elements
      {2, 5, 0, {0, 3, 2, 14, 7}},
      {1, 3, -E_NINDEX, {0, 0, 0, 0, 0}},  // too short: nothing stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    for (int16_t k = 1; k <= 5; ++k) put_int(var("T"), {k}, 0);
    UnitAssembler a;
    int i = a.ins(ST_ANASQL, 0, sql(a, "srv:O", a.text("select a, b, c from t")),
                  range(a, "T", c.first, c.last));
    EXPECT_EQ(run(a, i), c.result);
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), "T");
    }
    std::vector<int32_t> got;
    for (int16_t k = 1; k <= 5; ++k) got.push_back(get_int(var("T"), {k}));
    EXPECT_EQ(got, c.t);
  }
  // A destination that is not a range of an array.
  UnitAssembler a;
  int i = a.ins(ST_ANASQL, 0, sql(a, "srv:O", a.text("select a")), a.var("T", {a.integer(1)}));
  EXPECT_EQ(run(a, i), -E_INVALID);
  EXPECT_STREQ(err_name(), "Anasql");
}

// Sql over its result: the rows in the loop's body, then the table
// closed; no row goes on at the exit index with nothing left open.
TEST_F(SqlTest, SqlLoopsOverTheResultRows) {
  struct Case {
    const char* query;
    std::vector<std::string> seen;  // the column in the body, row by row
  } cases[] = {
      {"select nom from t", {"a", "b"}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    g_closes = 0;
    UnitAssembler a;
    int col = a.node(0, 0, 0, a.var("NOM"), VT_TEXT8);
    int sql_ins = a.ins(ST_SQL, sql(a, "srv:O", a.text(c.query)), col, 0, a.clref(0, "Q"));
    int next_ins = a.ins(ST_NEXT, 0, 0, 0, 0);
    int end_ins = a.ins(ST_END);
    a.finish();
    a.at(sql_ins).op2 = static_cast<uint16_t>(end_ins);
    a.at(next_ins).op3 = static_cast<uint16_t>(next_ins);
    raz_err();
    int at = sql_i(a.unit(), sql_ins);
    std::vector<std::string> seen;
    while (at == next_ins) {
      int slot = fnd_abr("Q");
      ASSERT_GT(slot, 0);
      seen.emplace_back(reinterpret_cast<const char*>(gt_fil(slot)->recbuf));
      at = next3(a.unit(), next_ins);
    }
    // After the last row: the instruction after Next; without a row: the
    // exit index.
    EXPECT_EQ(at, c.seen.empty() ? end_ins : gtins(a.unit(), next_ins)->next) << err_name();
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(g_query, std::u16string(c.query, c.query + std::strlen(c.query)));
    EXPECT_EQ(nb_for3(), 0);
    EXPECT_EQ(fnd_abr("Q"), 0);  // the result table is closed
    for (int s = 1; s <= gt_maxfile(); ++s) EXPECT_EQ(fil_zon(s), 0) << s;
    EXPECT_EQ(g_closes, 1);
  }
}

}  // namespace
}  // namespace tmr
