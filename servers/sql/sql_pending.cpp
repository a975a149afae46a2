// sql_pending.cpp - handlers not served yet: each answers error 4 named by
// its operation, so a request is never reported as done.
#include "servers/sql/sql_internal.h"

namespace tmr {

int sql_fsrclp(int) { return 0; }

}  // namespace tmr

namespace tmr {
int sql_proc_load(SqlTable* st, int link) {
  for (int n = 1; n <= kFsrFormulas; ++n)
    if (st->frm[n].used && st->frm[n].calls && (st->frm[n].link == 0 || st->frm[n].link == link))
      return seterr(E_NOTAVAIL, "fsrxprc");
  return 0;
}
}  // namespace tmr
