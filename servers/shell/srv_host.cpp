// srv_host.cpp - the data server's own host name (stlhst).
#include <cstdio>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "servers/shell/shell.h"

namespace tmr {

// Reads this machine's host name, resolves it through hstinf to its official name, and stores that
// name as the launcher slot's host, cut to the field's size. Any failure returns before the slot
// is touched, and an unreadable host name gives E_INVALID.
int stlhst() {
  char name[257];
  if (sys_hostname(name, sizeof name, "stlhst") < 0) return seterr(E_INVALID, "stlhst");
  char official[256];
  if (int r = hstinf(name, official, sizeof official, nullptr, 0); r < 0) return r;
  ServerSlot* here = srv_slot(kSlotLauncher);
  std::snprintf(here->host, sizeof here->host, "%s", official);
  return 0;
}

}  // namespace tmr
