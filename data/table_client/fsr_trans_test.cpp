// fsr_trans_test.cpp - transactions broadcast to every connection, a
// connection made inside a transaction, and the disconnects of the
// session end.
#include <map>
#include <string>

#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client_testkit.h"

namespace tmr {
namespace {

std::map<std::string, int> g_calls;  // "kind:command" -> count

template <int K>
int begin(int) { return ++g_calls[std::to_string(K) + ":begin"], 0; }
template <int K>
int commit(int) { return ++g_calls[std::to_string(K) + ":commit"], 0; }
template <int K>
int rollback(int) { return ++g_calls[std::to_string(K) + ":rollback"], 0; }
template <int K>
int disconnect(int) { return ++g_calls[std::to_string(K) + ":disconnect"], 0; }

template <int K>
void counting() {
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_BEGIN>(ops, begin<K>);
  drv_put<DRV_COMMIT>(ops, commit<K>);
  drv_put<DRV_ROLLBACK>(ops, rollback<K>);
  drv_put<DRV_DISCONNECT>(ops, disconnect<K>);
  fsrreg(K, ops);
}

// Server "srv" of server kind 3 (table kind 2) is served in this process:
// a memory channel over the in-process server's buffers.
int trans_connect(int srvkind, const char* server, int* fresh) {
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

using Transactions = ClientTest;

TEST_F(Transactions, BroadcastToEveryConnection) {
  g_calls.clear();
  counting<0>();
  counting<1>();
  counting<2>();
  fsr_set_connector(trans_connect);
  raz_err();
  EXPECT_EQ(fsrcom(), -E_NOTRANS);
  EXPECT_EQ(g_calls.size(), 0u);  // nothing sent
  ASSERT_EQ(fsrtrb(), 0);
  EXPECT_EQ(in_trans(), 1);
  EXPECT_EQ(fsrtrb(), -E_INTRANS);
  // A connection made inside the transaction is sent begin at once, so
  // that the commit reaches it too.
  ASSERT_GE(fsrcon(TK_ORACLE, "srv"), 0) << err_name();
  ASSERT_EQ(fsrcom(), 0);
  EXPECT_EQ(in_trans(), 0);
  ASSERT_EQ(fsrtrb(), 0);
  ASSERT_EQ(fsrrol(), 0);
  EXPECT_EQ(fsrrol(), -E_NOTRANS);
  fsrfin();
  // Kind 0 (text tables) is in no broadcast.
  std::map<std::string, int> want = {
      {"1:begin", 2}, {"1:commit", 1}, {"1:rollback", 1}, {"1:disconnect", 1},
      {"2:begin", 2}, {"2:commit", 1}, {"2:rollback", 1}, {"2:disconnect", 1},
  };
  EXPECT_EQ(g_calls, want);
  fsr_set_connector(nullptr);
}

// The interrupt's handling seen by the servers while a transaction ends.
int g_int_during = -1;
int note_int(int) {
  g_int_during = sig_ignored(kSigInt);
  return 0;
}
void no_signal(int, int) {}

TEST_F(Transactions, InterruptIgnoredWhileATransactionEnds) {
  SigHold outer;  // the test's own handling, put back at the end
  ASSERT_EQ(sig_hold(&outer, kSigInt), 0);
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_BEGIN>(ops, begin<1>);
  drv_put<DRV_COMMIT>(ops, note_int);
  drv_put<DRV_ROLLBACK>(ops, note_int);
  fsrreg(1, ops);
  int catching[kSigInt + 1] = {0, 0, kSigCatch};
  for (int before_ignored : {0, 1}) {
    for (int (*end)() : {fsrcom, fsrrol}) {
      if (before_ignored) {
        SigHold h;
        ASSERT_EQ(sig_hold(&h, kSigInt), 0);  // left ignored
      } else {
        sig_set(catching, nullptr, kSigInt + 1, no_signal);
      }
      g_int_during = -1;
      ASSERT_EQ(fsrtrb(), 0);
      ASSERT_EQ(end(), 0);
      EXPECT_EQ(g_int_during, 1);
      EXPECT_EQ(sig_ignored(kSigInt), before_ignored);
    }
  }
  EXPECT_EQ(sig_release(&outer), 0);
}

}  // namespace
}  // namespace tmr
