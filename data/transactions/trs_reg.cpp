// trs_reg.cpp - storing the transaction and SQL executors in the executor
// table, and the tables' closer of a call level.
#include "data/table_slots/table_slots.h"
#include "data/transactions/transactions.h"
#include "lang/calls/calls.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"

namespace tmr {

int trs_exec_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {
      {ST_TRBEGIN, trbegin_i}, {ST_COMMIT, commit_i},   {ST_ROLLBACK, rollback_i},
      {ST_STORPRO, storpro_i}, {ST_ANASQL, anasql_i},   {ST_EXECSQL, execsql_i},
      {ST_SQL, sql_i},
  };
  for (const auto& row : kRows) {
    int rc = exec_reg(row.opcode, row.fn);
    if (rc < 0) return rc;
  }
  return add_cl_lev(tbl_cl_lev, slots_top());
}

}  // namespace tmr
