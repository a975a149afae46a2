// fsr_fork_test.cpp - the in-process drivers served by a forked child
// over a socket pair: the connection made by a connector, the error text
// fetched after a failure status, a record answered with status 1, and
// the disconnect at session end that ends the child's loop.
#include <cstring>
#include <string>

#include "core/sys/sys.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"

namespace tmr {
namespace {

constexpr int kBodyMax = 32767;

int g_srv = -1;  // the child's end
int g_cli = -1;  // the parent's end

// A table of kind 2 whose server answers every read with status 1 (the
// record locked by another session, sent all the same) and mode 3 with an
// error of its own.
FsrTable g_locked;
int ora_open(int, DrvOpenBlock* blk) {
  std::memset(&g_locked, 0, sizeof g_locked);
  g_locked.zone = blk->zone;
  g_locked.reclen = blk->reclen;
  static uint8_t rec[16] = {'L', 'O', 'C', 'K'};
  g_locked.rec = rec;
  return tblreg(&g_locked);
}
int ora_read(int h, int, int, int mode, const uint8_t*, DrvAnsList* ans, int, const char*) {
  if ((mode & kModeMask) == RM_PREV) return seterr(E_TYPE, "ORA-01722 invalid number");
  ans->t[ans->n++] = tbl_ptr(h);
  return kTabLocked;
}
int ora_errtext(int, char* area) {
  errnam(area);
  return 0;
}

int serve(void*) {
  int c = chnrsv((3 * 256 + 9) * 65536);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (c < 0 || crechn(c, (3 * 256 + 9) * 65536, z, kChanSocket, g_srv, g_srv, g_srv, g_srv, 0, nullptr) < 0)
    return 2;
  tab_setchn(c);
  static uint8_t body[kBodyMax + 1];
  for (;;) {
    int code = 0, len = 0;
    if (r_msg(c, &code, &len, body, sizeof body) < 0) return 3;
    // Each request's error text is its own: the state is cleared before
    // every request but the fetch of that text.
    if (!(code == 0 && len >= 2 && body[1] == TC_ERRTEXT)) raz_err();
    if (tab_dsp(code, body, len) == -1) return 0;
  }
}

// The connector of the session: every server kind on server "srv" is the
// socket to the child, under the ident of that server kind.
int connect(int srvkind, const char* server, int* fresh) {
  if (std::strcmp(server, "srv") != 0) return seterr(E_NOTFOUND, server);
  int32_t ident = (srvkind * 256 + 9) * 65536;
  int c = chnfind(ident);
  if (c >= 0) return c;
  *fresh = 1;
  c = chnrsv(ident);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (c < 0 || z == 0) return -E_NOMEM;
  return crechn(c, ident, z, kChanSocket, g_cli, g_cli, g_cli, g_cli, 0, nullptr);
}

using ForkedServer = ClientTest;

TEST_F(ForkedServer, DriversAnswerOverASocketPair) {
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_OPEN>(ops, ora_open);
  drv_put<DRV_READ>(ops, ora_read);
  drv_put<DRV_ERRTEXT>(ops, ora_errtext);
  fsrreg(TK_ORACLE, ops);
  FdeFixture art;
  art.kind = 1;
  art.fields = {{"NOM", 306, 10, 1}};
  art.reclen = 10;
  write("ART.fde", art.bytes());
  write("ART.dat", std::string(4, '\0'));

  int sv[2];
  ASSERT_EQ(sys_socketpair(sv, 0), 0);
  g_cli = sv[0];
  g_srv = sv[1];
  int pid = sys_fork_call(serve, nullptr);
  ASSERT_GT(pid, 0);
  fsr_set_connector(connect);

  // A binary table served by the child: insert, then read it back.
  FilDesc d;
  ASSERT_EQ(rd_fde(&d, "ART", zone_), 0);
  d.conn = static_cast<int16_t>(fsrcon(d.kind, "srv"));
  ASSERT_GE(d.conn, 0) << err_name();
  uint8_t rec[16] = {'A', 'B'};
  d.recbuf = rec;
  int h = fsropn(&d, 12, nullptr);
  ASSERT_GE(h, 1) << err_name();
  ASSERT_EQ(wr_rec(&d, h, 12), 0);
  ASSERT_EQ(cls_rec(&d, h), 0);
  h = fsropn(&d, 8, nullptr);
  ASSERT_GE(h, 1);
  std::memset(rec, 0, sizeof rec);
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(rec), "AB");
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
  raz_err();
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_LAST, nullptr, 0, 0), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "rd_tiv");  // the child's own text
  cls_rec(&d, h);

  // A table whose server answers status 1 and then an error of its own.
  FilDesc o{};
  o.kind = TK_ORACLE;
  std::snprintf(o.name, sizeof o.name, "T");
  FldDesc f[1] = {};
  f[0].type = VT_TEXT8;
  f[0].size = 4;
  f[0].dim = 1;
  o.fields = f;
  o.nfields = 1;
  o.reclen = 4;
  uint8_t orec[4] = {};
  o.recbuf = orec;
  o.conn = static_cast<int16_t>(fsrcon(TK_ORACLE, "srv"));
  ASSERT_GE(o.conn, 0) << err_name();
  int oh = fsropn(&o, 0, nullptr);
  ASSERT_GE(oh, 1) << err_name();
  EXPECT_EQ(rd_rec(&o, oh, 0, 0, 0, RM_FIRST, nullptr, 0, 0), kTabLocked);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(orec), 4), "LOCK");
  raz_err();
  EXPECT_EQ(rd_rec(&o, oh, 0, 0, 0, RM_PREV, nullptr, 0, 0), -E_TYPE);
  EXPECT_STREQ(err_name(), "ORA-01722 invalid number");

  // Session end: the disconnect ends the child's loop.
  fsrfin();
  int status = -1;
  ASSERT_EQ(sys_wait(pid, 5000, &status), 1);
  EXPECT_EQ(status, 0);
  fsr_set_connector(nullptr);
  drv_clear();
}

}  // namespace
}  // namespace tmr
