// tab_reg.cpp - storing the table statements' executors in the executor
// table, and the table loops in the execution loop's services.
#include "data/table_stmts/table_stmts.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"

namespace tmr {

int tbl_exec_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {
      {ST_DELETE, delete_i},   {ST_READ, read_i},     {ST_WRITE, write_i},
      {ST_REWRITE, rewrite_i}, {ST_LOOK, look_i},     {ST_FILE, opfil_i},
      {ST_READLOCK, read_i},   {ST_DEFAULT, default_i}, {ST_FILTER, filter_i},
      {ST_UPDATE, update_i},
  };
  for (const auto& row : kRows) {
    int rc = exec_reg(row.opcode, row.fn);
    if (rc < 0) return rc;
  }
  return 0;
}

}  // namespace tmr
