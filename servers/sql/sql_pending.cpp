// sql_pending.cpp - handlers not served yet: each answers error 4 named by
// its operation, so a request is never reported as done.
#include "servers/sql/sql_internal.h"

namespace tmr {

int sql_copy(int, int32_t, int32_t*) { return seterr(E_NOTAVAIL, "Copy"); }
int sql_dupchk(int, CodeUnit*, int, int) { return seterr(E_NOTAVAIL, "Dupchk"); }
int sql_link(int, CodeUnit*, int, const uint8_t*, const uint8_t*, const uint8_t*) { return seterr(E_NOTAVAIL, "Link"); }
int sql_unlink(int, int) { return seterr(E_NOTAVAIL, "Unlink"); }
int sql_cresel(int, CodeUnit*, int, int, int) { return seterr(E_NOTAVAIL, "Select"); }
int sql_delsel(int, int) { return seterr(E_NOTAVAIL, "Select"); }
int sql_keydcl(int, CodeUnit*, const uint8_t*, int, int, uint8_t*) { return seterr(E_NOTAVAIL, "Key"); }
int sql_keyrel(int, int) { return seterr(E_NOTAVAIL, "Key"); }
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
