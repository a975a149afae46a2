// lnk_reg.cpp - storing the Link and Columns executors in the executor
// table.
#include "data/table_links/table_links.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"

namespace tmr {

int lnk_exec_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {
      {ST_LINK, link_i},
      {ST_COLUMNS, columns_i},
  };
  for (const auto& row : kRows) {
    int rc = exec_reg(row.opcode, row.fn);
    if (rc < 0) return rc;
  }
  return 0;
}

}  // namespace tmr
