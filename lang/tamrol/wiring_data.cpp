// wiring_data.cpp - the data room's session state and statements, handed
// to the start-up.
#include "data/common_areas/common_areas.h"
#include "data/seq_channel.h"
#include "data/seq_channel_builtins.h"
#include "data/seq_channel_exec.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_links/table_links.h"
#include "data/table_loops/table_loops.h"
#include "data/table_stmts/table_stmts.h"
#include "data/where/where.h"
#include "data/transactions/transactions.h"
#include "lang/exec/exec_loop.h"
#include "data/xml_parse/xml_parse.h"
#include "lang/tamrol/wiring.h"

namespace tmr {

int seq_rooms() {
  int r = ini_chan();
  if (r >= 0) r = seq_exec_reg();
  if (r >= 0) r = seq_builtins_reg();
  if (r >= 0) r = tbl_exec_reg();
  if (r >= 0) r = whr_nodes_reg();
  if (r >= 0) r = trs_exec_reg();
  if (r >= 0) r = xml_exec_reg();
  if (r >= 0) r = lnk_exec_reg();
  if (r >= 0) r = com_rooms();
  return r < 0 ? r : tbl_builtins_reg();
}

void tables_wire() {
  ExecTables t{};
  // For loops over tables.
  t.for3 = for3;
  t.next3 = next3;
  t.brk3 = brk3;
  t.unw_for3 = unw_for3;
  t.nb_for3 = nb_for3;
  // Transactions: trs_open, trs_rol.
  trs_tables(&t);
  exec_set_tables(&t);
  // Where conditions, Order By keys and hint keys of the table statements.
  static const TabWhere where = {snd_wher, del_wher, fil_wher, fnd_dkey, tr_upd};
  tab_set_where(&where);
}

}  // namespace tmr
