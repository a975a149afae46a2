// trs_test.cpp - transactions over the in-process servers and a forked
// server: begin, commit and rollback reach every connection, the call
// level and its state follow the transaction, and every failure leaves the
// session able to begin again.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_slots/table_slots.h"
#include "data/transactions/transactions.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// ---- the forked server ------------------------------------------------------
//
// Serves table kinds 2 and 4 on one socket; each begin, commit and
// rollback is written as a line "kind:command" to a log file. A begin
// fails while the file FAILBEGIN exists beside it, a commit of kind K
// while FAILCOMMITK does.

std::string g_dir;    // the test's folder (the child has its copy)
int g_srv = -1;
int g_cli = -1;

bool exists(const std::string& name) { return std::ifstream(g_dir + "/" + name).good(); }

int log_op(int kind, const char* op, const char* fail_file) {
  bool fail = fail_file != nullptr && exists(fail_file);
  std::ofstream(g_dir + "/server.log", std::ios::app)
      << kind << ":" << op << (fail ? "-refused" : "") << "\n";
  return fail ? seterr(E_LOCKED, "refused by the server") : 0;
}
template <int K>
int srv_begin(int) { return log_op(K, "begin", "FAILBEGIN"); }
template <int K>
int srv_commit(int) { return log_op(K, "commit", ("FAILCOMMIT" + std::to_string(K)).c_str()); }
template <int K>
int srv_rollback(int) { return log_op(K, "rollback", nullptr); }
FsrTable g_table;
int srv_open(int, DrvOpenBlock* blk) {
  log_op(TK_ODBC, "open", nullptr);
  std::memset(&g_table, 0, sizeof g_table);
  g_table.zone = blk->zone;
  g_table.reclen = blk->reclen;
  return tblreg(&g_table);
}
int srv_close(int, int) { return log_op(TK_ODBC, "close", nullptr); }
int srv_errtext(int, char* area) {
  errnam(area);
  return 0;
}

template <int K>
void srv_kind() {
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_BEGIN>(ops, srv_begin<K>);
  drv_put<DRV_COMMIT>(ops, srv_commit<K>);
  drv_put<DRV_ROLLBACK>(ops, srv_rollback<K>);
  drv_put<DRV_ERRTEXT>(ops, srv_errtext);
  if (K == TK_ODBC) {
    drv_put<DRV_OPEN>(ops, srv_open);
    drv_put<DRV_CLOSE>(ops, srv_close);
  }
  fsrreg(K, ops);
}

int serve(void*) {
  srv_kind<TK_ORACLE>();
  srv_kind<TK_ODBC>();
  int c = chnrsv((3 * 256 + 9) * 65536);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (c < 0 || crechn(c, (3 * 256 + 9) * 65536, z, kChanSocket, g_srv, g_srv, g_srv, g_srv, 0, nullptr) < 0)
    return 2;
  tab_setchn(c);
  static uint8_t body[4096];
  for (;;) {
    int code = 0, len = 0;
    if (r_msg(c, &code, &len, body, sizeof body) < 0) return 3;
    if (!(code == 0 && len >= 2 && body[1] == TC_ERRTEXT)) raz_err();
    if (tab_dsp(code, body, len) == -1) return 0;
  }
}

// Every server kind on server "srv" is the socket to the child.
int trs_connect(int srvkind, const char* server, int* fresh) {
  if (std::string(server) != "srv") return seterr(E_NOTFOUND, server);
  int32_t ident = (srvkind * 256 + 9) * 65536;
  int c = chnfind(ident);
  if (c >= 0) return c;
  *fresh = 1;
  c = chnrsv(ident);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (c < 0 || z == 0) return -E_NOMEM;
  return crechn(c, ident, z, kChanSocket, g_cli, g_cli, g_cli, g_cli, 0, nullptr);
}

// ---- the in-process binary tables' server, counting -------------------------

std::map<std::string, int> g_local;
int loc_begin(int) { return ++g_local["begin"], 0; }
int loc_commit(int) { return ++g_local["commit"], 0; }
int loc_rollback(int) { return ++g_local["rollback"], 0; }

// What the session showed in error boxes.
std::vector<std::string> g_boxes;
int box_text(const char* t) { return g_boxes.emplace_back(t), 0; }

class TrsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_EQ(ini_nodes(), 0);
    fil_hooks();  // closing a slot closes its table on its server
    lab_test_reset();
    trs_test_reset();
    g_local.clear();
    g_boxes.clear();
    DrvFn ops[kDrvSlots] = {};
    drv_put<DRV_BEGIN>(ops, loc_begin);
    drv_put<DRV_COMMIT>(ops, loc_commit);
    drv_put<DRV_ROLLBACK>(ops, loc_rollback);
    fsrreg(TK_BINARY, ops);
    ExecClient c{};
    c.cli_errtxt = box_text;
    exec_set_client(&c);
    // One instruction of each statement.
    trbegin_ = a_.ins(ST_TRBEGIN);
    commit_ = a_.ins(ST_COMMIT);
    rollback_ = a_.ins(ST_ROLLBACK);
    a_.finish();
  }
  void TearDown() override {
    if (pid_ > 0) {
      fsrfin();  // the disconnect ends the child's loop
      int status = -1;
      EXPECT_EQ(sys_wait(pid_, 5000, &status), 1);
      EXPECT_EQ(status, 0);
    }
    exec_set_client(nullptr);
    fsr_set_connector(nullptr);
    trs_test_reset();
    lab_test_reset();
    drv_clear();
    ClientTest::TearDown();
  }

  int run(int i) {
    raz_err();
    int r = 0;
    switch (gtins(a_.unit(), i)->opcode) {
      case ST_TRBEGIN: r = trbegin_i(a_.unit(), i); break;
      case ST_COMMIT: r = commit_i(a_.unit(), i); break;
      default: r = rollback_i(a_.unit(), i); break;
    }
    return r < 0 ? r : 0;
  }

  // Where a transaction stands: transaction flag, its level, call level.
  static std::string state() {
    return std::to_string(in_trans()) + "/" + std::to_string(trs_level()) + "/" +
           std::to_string(call_lvl());
  }

  // Forks the server and installs the connector that reaches it.
  void start_server() {
    g_dir = root_;
    int sv[2];
    ASSERT_EQ(sys_socketpair(sv, 0), 0);
    g_cli = sv[0];
    g_srv = sv[1];
    pid_ = sys_fork_call(serve, nullptr);
    ASSERT_GT(pid_, 0);
    fsr_set_connector(trs_connect);
  }
  // The server's log so far.
  std::string server_log() const {
    std::ifstream in(root_ + "/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  UnitAssembler a_;
  int trbegin_ = 0, commit_ = 0, rollback_ = 0;
  int pid_ = 0;
};

TEST_F(TrsTest, BeginCommitRollbackOverTwoConnections) {
  start_server();
  ASSERT_GE(fsrcon(TK_ORACLE, "srv"), 0) << err_name();

  // The call-level state saved by the begin comes back at the end.
  std::snprintf(exec_state.onerr_lab, sizeof exec_state.onerr_lab, "OUTSIDE");

  // A begin refused by the forked server: the in-process server that had
  // begun is rolled back, and nothing of the transaction stays.
  std::ofstream(root_ + "/FAILBEGIN") << "";
  EXPECT_EQ(run(trbegin_), -E_LOCKED);
  EXPECT_EQ(state(), "0/0/0");
  EXPECT_STREQ(exec_state.onerr_lab, "OUTSIDE");
  EXPECT_EQ(g_local["begin"], 1);
  EXPECT_EQ(g_local["rollback"], 1);
  std::filesystem::remove(root_ + "/FAILBEGIN");

  // The session can begin again.
  ASSERT_EQ(run(trbegin_), 0) << err_name();
  EXPECT_EQ(state(), "1/1/1");
  std::snprintf(exec_state.onerr_lab, sizeof exec_state.onerr_lab, "INSIDE");
  EXPECT_EQ(run(trbegin_), -E_INTRANS);
  EXPECT_EQ(state(), "1/1/1");

  // A connection made inside the transaction is in it.
  ASSERT_GE(fsrcon(TK_ODBC, "srv"), 0) << err_name();

  // Commit from a deeper call level: refused, the transaction stays.
  set_call_lvl(2);
  EXPECT_EQ(run(commit_), -E_STACK);
  EXPECT_EQ(run(rollback_), -E_STACK);
  EXPECT_EQ(state(), "1/1/2");
  set_call_lvl(1);

  ASSERT_EQ(run(commit_), 0) << err_name();
  EXPECT_EQ(state(), "0/0/0");
  EXPECT_STREQ(exec_state.onerr_lab, "OUTSIDE");
  EXPECT_EQ(run(commit_), -E_NOTRANS);
  EXPECT_EQ(run(rollback_), -E_NOTRANS);

  ASSERT_EQ(run(trbegin_), 0);
  ASSERT_EQ(run(rollback_), 0);
  EXPECT_EQ(state(), "0/0/0");

  // A commit the server refuses still ends the transaction and puts the
  // call level back.
  ASSERT_EQ(run(trbegin_), 0);
  std::ofstream(root_ + "/FAILCOMMIT2") << "";
  EXPECT_EQ(run(commit_), -E_LOCKED);
  EXPECT_STREQ(err_name(), "refused by the server");
  EXPECT_EQ(state(), "0/0/0");
  EXPECT_STREQ(exec_state.onerr_lab, "OUTSIDE");
  std::filesystem::remove(root_ + "/FAILCOMMIT2");
  ASSERT_EQ(run(trbegin_), 0);
  ASSERT_EQ(run(commit_), 0);
  EXPECT_TRUE(g_boxes.empty());  // the statements are silent

  fsrfin();
  std::string log = server_log();
  // The refused commit of one server does not keep the other from
  // committing.
  EXPECT_EQ(log,
            "2:begin-refused\n2:rollback\n"
            "2:begin\n4:begin\n2:commit\n4:commit\n"
            "2:begin\n4:begin\n2:rollback\n4:rollback\n"
            "2:begin\n4:begin\n2:commit-refused\n4:commit\n"
            "2:begin\n4:begin\n2:commit\n4:commit\n");
  std::map<std::string, int> want_local = {{"begin", 5}, {"commit", 3}, {"rollback", 2}};
  EXPECT_EQ(g_local, want_local);
}

TEST_F(TrsTest, TrbeginOpensItsTablesInsideTheTransaction) {
  start_server();
  ASSERT_EQ(add_cl_lev(tbl_cl_lev), 0);
  FdeFixture art;
  art.kind = TK_ODBC;
  art.path = "srv!ART";
  art.fields = {{"NOM", 306, 10, 1}};
  art.reclen = 10;
  write("ART.fde", art.bytes());
  FdeFixture nope = art;
  nope.abbr = "NOP";
  nope.path = "elsewhere!NOPE";
  write("NOPE.fde", nope.bytes());

  UnitAssembler a;
  int art_tb = a.ins(ST_TRBEGIN, 0, a.node(315, a.text("ART")));
  int nope_tb = a.ins(ST_TRBEGIN, 0, a.node(315, a.text("NOPE")));
  a.finish();

  // The connection the open makes is already inside the transaction.
  raz_err();
  ASSERT_GE(trbegin_i(a.unit(), art_tb), 0) << err_name();
  EXPECT_EQ(state(), "1/1/1");
  int slot = fnd_abr("ART");
  ASSERT_GT(slot, 0);
  EXPECT_EQ(gt_filprop(slot, 9), 2);  // named at the transaction level + 1
  EXPECT_EQ(cur_dft(kKindF), slot);   // the current table
  ASSERT_EQ(run(commit_), 0) << err_name();
  EXPECT_EQ(state(), "0/0/0");
  EXPECT_EQ(fnd_abr("ART"), 0);  // no longer named once the level ended
  EXPECT_EQ(server_log(), "4:begin\n4:open\n4:commit\n");

  // An open that fails: the transaction is rolled back and undone (the
  // begin first closed the tables no longer named).
  raz_err();
  EXPECT_EQ(trbegin_i(a.unit(), nope_tb), -E_NOTFOUND);
  EXPECT_EQ(state(), "0/0/0");
  EXPECT_EQ(fnd_abr("NOP"), 0);
  EXPECT_EQ(server_log(), "4:begin\n4:open\n4:commit\n4:close\n4:begin\n4:rollback\n");
  raz_err();
  ASSERT_GE(trbegin_i(a.unit(), art_tb), 0) << err_name();
  EXPECT_EQ(state(), "1/1/1");
  ASSERT_EQ(run(rollback_), 0);
}

TEST_F(TrsTest, NonSilentEndShowsItsMessage) {
  ASSERT_EQ(trs_beg(), 0) << err_name();
  EXPECT_EQ(state(), "1/1/1");
  EXPECT_EQ(trs_beg(), -E_INTRANS);
  ASSERT_EQ(trs_com(0), 0);
  EXPECT_EQ(g_boxes.size(), 1u);
  ASSERT_EQ(trs_beg(), 0);
  ASSERT_EQ(trs_rol(1), 0);
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(state(), "0/0/0");
}

TEST_F(TrsTest, StorproOnlyInsideAServerProcessCall) {
  UnitAssembler a;
  int i = a.ins(ST_STORPRO);
  a.finish();
  EXPECT_EQ(storpro_i(a.unit(), i), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "Storpro");
}

}  // namespace
}  // namespace tmr
