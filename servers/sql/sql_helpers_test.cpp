// sql_helpers_test.cpp - the registration of the shared SQL layer, the
// statement text buffers and the connect-string split.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/text/textbuf.h"
#include "servers/sql/sql.h"

namespace tmr {
namespace {

class SqlHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(16 * 1024, kZoneBackSystem), 0);
    raz_err();
  }
  void TearDown() override {
    drv_clear();
    tmg_test_end();
  }
};

int g_connects = 0;
int my_connect(int, int, int32_t, const char*) { return ++g_connects; }
int my_open(int, int, int, int, int) { return 7; }

TEST_F(SqlHelpers, RegistrationFillsEverySlotAndKeepsTheDriversOwn) {
  g_connects = 0;
  SqlDriver d{TK_ORACLE, [](DrvFn* ops) { drv_put<DRV_CONNECT>(ops, my_connect); },
              [](CurHooks* h) { h->open = my_open; }, nullptr};
  ASSERT_EQ(sqlreg(&d), 0);
  // The driver's hook is kept, the ones it left empty answer 0.
  EXPECT_EQ(sql_hooks()->open(1, 0, 0, 0, 0), 7);
  EXPECT_EQ(sql_hooks()->afterread(1), 0);
  EXPECT_EQ(sql_hooks()->opened(1), 0);
  EXPECT_EQ(sql_dialect()->celinit(1), 0);
  EXPECT_EQ(sql_dialect()->savepoint, nullptr);
  EXPECT_EQ(drv_get<DRV_CONNECT>(TK_ORACLE)(0, 0, 0, ""), 1);
  // A kind other than 2 or 4 is refused.
  SqlDriver bad{TK_SYSCMD, nullptr, nullptr, nullptr};
  EXPECT_EQ(sqlreg(&bad), -E_INVALID);
}

TEST_F(SqlHelpers, TextBufferGrowsByAtLeast255) {
  TextBuf* b = var_new(0, 100);
  ASSERT_NE(b, nullptr);
  std::string hundred(100, 'x');
  ASSERT_EQ(varcat(b, hundred.c_str()), 0);
  EXPECT_EQ(b->cap, 100);
  ASSERT_EQ(varcat(b, "y"), 0);
  EXPECT_EQ(b->cap, 355);  // capacity + 255, not the exact need
  std::string big(600, 'z');
  ASSERT_EQ(varcat(b, big.c_str()), 0);
  EXPECT_EQ(b->cap, 701);  // length + n when that is larger
  EXPECT_EQ(b->len, 701);
  EXPECT_EQ(varext(b, 0x8000), -E_NOMEM);
  EXPECT_EQ(b->len, 701);
  ASSERT_EQ(var_clr(b), 0);
  EXPECT_STREQ(b->text, "");
  EXPECT_EQ(varcat(nullptr, "abc"), 0);  // no buffer: nothing, 0
  EXPECT_EQ(var_new(0, 0x8000), nullptr);
  var_freezone(b);
}

TEST_F(SqlHelpers, ConnectTextSplit) {
  set_svc("tmrsvc");
  struct Case {
    const char* text;
    const char* service;
    const char* database;
    const char* server;
  } cases[] = {
      {"PROD", "", "@PROD", "PROD"},
      {"scott@dbhost", "tmrsvc", "scott@dbhost", "dbhost"},
      {"scott:1521@dbhost", "1521", "scott@dbhost", "dbhost"},
      {"#x@dbhost", "tmrsvc", "@dbhost", "dbhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char svc[256], db[256], srv[256];
    ASSERT_EQ(sql_cnxsplit(c.text, svc, db, srv), 0);
    EXPECT_STREQ(svc, c.service);
    EXPECT_STREQ(db, c.database);
    EXPECT_STREQ(srv, c.server);
  }
  std::string long_text(300, 'a');
  char svc[256], db[256], srv[256];
  EXPECT_EQ(sql_cnxsplit(long_text.c_str(), svc, db, srv), -E_BOUNDS);
  set_svc("");
}

// The client's machine is reached as this process's user without a
// password, whatever was registered for it before; the designation's
// service replaces the client's, an empty one keeps it.
TEST_F(SqlHelpers, LocalUserReachesTheClientsMachineWithoutPassword) {
  char me[256] = "";
  ASSERT_GT(sys_user_name(me, sizeof me), 0);
  struct Case {
    const char* service;
    const char* kept;
  } cases[] = {{"1521", "1521"}, {"", "tmrsvc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    set_svc("tmrsvc");
    ASSERT_EQ(srvusr("#", "someone", "secret"), 0);
    EXPECT_EQ(sql_localuser(c.service), 0);
    const ServerSlot* s = srv_slot(srvslt("#"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->user, me);
    EXPECT_STREQ(s->password, "");
    EXPECT_STREQ(get_svc(), c.kept);
  }
  set_svc("");
}

TEST_F(SqlHelpers, BigEndianWordsBothWays) {
  uint16_t v[2] = {0x0102, 0xA0B0};
  uint8_t b[4];
  ASSERT_EQ(gulliver(v, b, 2, 1), 0);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 0xB0);
  uint16_t back[2];
  ASSERT_EQ(gulliver(back, b, 2, 2), 0);
  EXPECT_EQ(back[1], 0xA0B0);
  EXPECT_EQ(gulliver(v, b, 2, 3), -E_INVALID);
}

}  // namespace
}  // namespace tmr
