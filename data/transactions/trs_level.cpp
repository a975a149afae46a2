// trs_level.cpp - the transaction of the session and its call level:
// begin, commit and rollback at that level, and the tables' closer of a
// call level.
//
// NOTES
// - The saved state is one LevelSave: transactions do not nest.
// - A begin broadcast that fails part way has already begun the
//   connections before the failing one: they get rollback (without
//   releasing the session's symbol locks, which the begin did not take).
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/transactions/transactions.h"
#include "data/transactions/trs_internal.h"
#include "lang/calls/calls.h"
#include "lang/exec/exec.h"

namespace tmr {

namespace {

int g_level = 0;        // call level of the transaction, 0 none
LevelSave g_save;       // the call-level state saved at the begin
bool g_saved = false;   // g_save holds a state to put back

constexpr int kMessCommit = 34;
constexpr int kMessRollback = 35;

// The end of the transaction: commit (cmd 1) or rollback (cmd 0).
int trs_end(int silent, int commit, const char* who) {
  if (g_level != 0 && call_lvl() != g_level) return seterr(E_STACK, who);
  int r = 0;
  if (g_level != 0) {
    r = cl_lev(g_level + 1);
    if (g_saved) rs_lev(&g_save);
  }
  g_level = 0;
  g_saved = false;
  int rb = commit ? fsrcom() : fsrrol();
  if (r >= 0 && rb < 0) r = rb;
  if (r >= 0 && !silent) {
    const ExecClient& c = exec_client();
    if (c.cli_errtxt != nullptr)
      c.cli_errtxt(get_mess(0, kMessChapterSignal, commit ? kMessCommit : kMessRollback));
  }
  return r < 0 ? r : 0;
}

}  // namespace

int trs_level() { return g_level; }
int trs_open() { return in_trans(); }

int trs_enter(const char* who) {
  if (g_level > 0 || in_trans()) return seterr(E_INTRANS, who);
  int r = sv_lev(&g_save);
  if (r < 0) return r;
  g_saved = true;
  set_call_lvl(call_lvl() + 1);
  g_level = call_lvl();
  return 0;
}

void trs_leave() {
  if (g_saved) rs_lev(&g_save);
  g_saved = false;
  g_level = 0;
}

int trs_broadcast() {
  int r = fsrtrb();
  if (r >= 0) return 0;
  if (!in_trans()) {
    uint8_t body[2] = {0, TC_ROLLBACK};
    fsrall(body, 2);  // its own failure adds nothing to the begin's
  }
  return r;
}

int trs_beg() {
  int r = trs_enter("trs_beg");
  if (r < 0) return r;
  r = trs_broadcast();
  if (r < 0) trs_leave();
  return r;
}

int trs_com(int silent) { return trs_end(silent, 1, "trs_com"); }
int trs_rol(int silent) { return trs_end(silent, 0, "trs_rol"); }

void trs_tables(ExecTables* t) {
  t->trs_open = trs_open;
  t->trs_rol = trs_rol;
}

int tbl_cl_lev(int level) { return lib_fils(0, 0, level, -1); }

void trs_test_reset() {
  if (g_saved) dft_drop(&g_save.mark.dft);
  g_level = 0;
  g_saved = false;
}

}  // namespace tmr
