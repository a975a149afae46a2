// fsr_update_test.cpp - updates against a server that finds another
// record than the one asked, and an update with assignments that meets a
// locked record.
#include <cstring>
#include <string>

#include "core/wire/wire.h"
#include "data/table_client/table_client_testkit.h"

namespace tmr {
namespace {

// Counts the driver's update calls; each case resets it, so a count of 0 shows that rw_rec stopped
// before the update reached the server.
int g_updates = 0;
// The status read_op answers with, set per case: 0 for the record asked, kTabNear for a different
// record, kTabNotFound for none.
int g_read_status = 0;
FsrTable g_t;
uint8_t g_rec[8];

int open_op(int, DrvOpenBlock* blk) {
  std::memset(&g_t, 0, sizeof g_t);
  g_t.zone = blk->zone;
  g_t.reclen = 8;
  g_t.rec = g_rec;
  return tblreg(&g_t);
}
// Always overwrites the server's record with "OTHERREC" and lists the table in the answer, so any
// case that let this image reach the client would break the check that rec_ still holds
// "MINEMINE".
int read_op(int h, int, int, int, const uint8_t*, DrvAnsList* ans, int, const char*) {
  std::memcpy(g_rec, "OTHERREC", 8);
  ans->t[ans->n++] = tbl_ptr(h);
  return g_read_status;
}
int update_op(int) { return ++g_updates, 0; }
// Reports five records updated together with the status kTabLocked, so the test can see that both
// the count and the positive status come back.
int writef_op(int, CodeUnit*, int, int32_t* out) {
  *out = 5;
  return kTabLocked;  // five records updated, one was locked
}
int close_op(int h, int) {
  tblunr(tbl_ptr(h));
  return 0;
}

// Ident is (server kind x 256 + 9) x 65536, slot 9. An open channel of that ident is given again.
// Only the name "srv" gets a new memory channel, built on the zone and buffers of the channel of
// server kind 2, slot 1, with srv_cb dispatching. Any other name is E_NOTFOUND named by the
// server.
int update_connect(int srvkind, const char* server, int* fresh) {
  int32_t ident = (srvkind * 256 + 9) * 65536;
  int c = chnfind(ident);
  if (c >= 0 || std::string(server) != "srv") return c >= 0 ? c : seterr(E_NOTFOUND, server);
  const ComChannel* local = chnptr(chnfind((2 * 256 + 1) * 65536));
  c = chnrsv(ident);
  *fresh = 1;
  return crechn(c, ident, local->zone, kChanMemory, local->reply_w, local->reply_r, local->req_w,
                local->req_r, 0, srv_cb);
}

class Updates : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    DrvFn ops[kDrvSlots] = {};
    drv_put<DRV_OPEN>(ops, open_op);
    drv_put<DRV_READ>(ops, read_op);
    drv_put<DRV_UPDATE>(ops, update_op);
    drv_put<DRV_WRITEF>(ops, writef_op);
    drv_put<DRV_CLOSE>(ops, close_op);
    fsrreg(TK_ODBC, ops);
    fsr_set_connector(update_connect);
    d_.kind = TK_ODBC;
    std::snprintf(d_.name, sizeof d_.name, "T");
    f_[0].type = VT_TEXT8;
    f_[0].size = 8;
    f_[0].dim = 1;
    d_.fields = f_;
    d_.nfields = 1;
    d_.reclen = 8;
    d_.recbuf = rec_;
    // TK_ODBC is not served in process, so fsrcon reaches the server through update_connect.
    d_.conn = static_cast<int16_t>(fsrcon(TK_ODBC, "srv"));
    ASSERT_GE(d_.conn, 0) << err_name();
    h_ = fsropn(&d_, 0, nullptr);
    ASSERT_GE(h_, 1) << err_name();
    g_updates = 0;
  }
  void TearDown() override {
    cls_rec(&d_, h_);
    fsr_set_connector(nullptr);
    ClientTest::TearDown();
  }
  FilDesc d_{};
  FldDesc f_[1] = {};
  uint8_t rec_[8] = {};
  int h_ = 0;
};

TEST_F(Updates, ADifferentRecordIsNeverOverwritten) {
  uint8_t kv[kKeyValSize] = {1};
  struct Case {
    int read_status;
    int mode;
    int want;
    int updates;
  } cases[] = {
      {0, RM_EQ, 0, 1},                // the record asked: updated
      {kTabNear, RM_EQ, kTabNear, 0},  // another record: status 2, nothing written
      {kTabNear, RM_GE, 0, 1},         // a mode that does not need an equal key
      {kTabNotFound, RM_EQ, kTabNotFound, 0},
  };
  for (const auto& c : cases) {
    g_read_status = c.read_status;
    g_updates = 0;
    std::memcpy(rec_, "MINEMINE", 8);
    // Key 0, parts 0, so the record is read again with mode c.mode before any update. Only status
    // 0, or kTabNear with RM_GE, lets the update through.
    EXPECT_EQ(rw_rec(&d_, h_, 0, 0, 0, c.mode, kv, 0), c.want) << c.read_status;
    EXPECT_EQ(g_updates, c.updates) << c.read_status;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec_), 8), "MINEMINE");  // the image kept
  }
}

TEST_F(Updates, AssignmentsMeetingALockedRecordAreNotSuccess) {
  CodeUnit u{};
  u.zone = zone_;
  ini_ctx(&u);
  int32_t updated = 0;
  // A locked record must surface as kTabLocked and not as 0, while the count of 5 is still handed
  // back.
  EXPECT_EQ(upd_frm(&d_, h_, 0, &u, 0, &updated), kTabLocked);
  EXPECT_EQ(updated, 5);
}

}  // namespace
}  // namespace tmr
