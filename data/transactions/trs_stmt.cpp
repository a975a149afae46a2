// trs_stmt.cpp - the executors of Trbegin, Commit, Rollback and Storpro.
#include <vector>

#include "core/mem/mem.h"
#include "data/server_formula/server_formula.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/transactions/transactions.h"
#include "data/transactions/trs_internal.h"
#include "lang/calls/calls.h"
#include "lang/vars/vars.h"

namespace tmr {

// Trs_enter comes first, so any failure up to and including the broadcast is undone by trs_leave
// alone; after the broadcast has succeeded, failures need a rollback.
int trbegin_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int r = trs_enter("Trbegin");
  if (r < 0) return r;
  std::vector<FilOpen> reqs(kSlots);
  std::vector<int> where(kSlots), order(kSlots);
  int n = 0;
  if (ins.op1 != 0) {
    // With a table list, n is the number of open requests and r takes it, so a negative n skips
    // the steps below.
    n = file_i(u, ins.op1, reqs.data(), kSlots, 0, where.data(), order.data());
    r = n;
  }
  if (r >= 0) r = lib_fils(0, 1, call_lvl() + 1, -1);
  if (r >= 0) r = trs_broadcast();
  if (r < 0) {
    trs_leave();
    return r;
  }
  if (n > 0) {
    // Opened at transaction level + 1, so cl_lev(level + 1) at commit or rollback closes them.
    r = opifnot(reqs.data(), n, trs_level() + 1);
    if (r < 0) {
      trs_rol(1);  // what began and opened goes; the open's error is kept
      return r;
    }
  }
  symgen_inc();
  if (n > 0) {
    std::vector<uint16_t> list;
    // The default list is the opened slots followed by a 0 terminator.
    for (int k = 0; k < n; ++k) list.push_back(reqs[static_cast<size_t>(k)].slot);
    list.push_back(0);
    st_dftl(kKindF, list.data());
  }
  return ins.next;
}

int commit_i(CodeUnit* u, int i) {
  if (!in_trans()) return seterr(E_NOTRANS, "Commit");
  int next = gtins(u, i)->next;
  // Trs_com still refuses with error 32 when the call level is not the transaction's.
  int r = trs_com(1);
  return r < 0 ? r : next;
}

int rollback_i(CodeUnit* u, int i) {
  if (!in_trans()) return seterr(E_NOTRANS, "Rollback");
  int next = gtins(u, i)->next;
  int r = trs_rol(1);
  return r < 0 ? r : next;
}

int storpro_i(CodeUnit* u, int i) {
  if (!fsrbsy()) return seterr(E_NOTAVAIL, "Storpro");
  return gtins(u, i)->next;
}

}  // namespace tmr
