// cnx_answer.cpp - the answer that ends a connection's handshake, and the
// record of a started server in the session's sessions-file record.
#include <cstdio>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"

namespace tmr {

int r_cnx(int c, int slot, int kind) {
  CnxAnswer a;
  int r = r_cnx_answer(c, &a);
  if (r < 0) return r;
  if (r == 0) {
    if (kind != kKindQ5 && kind != kKindLp && kind != kKindTamrol) logsrv(slot, kind, a.pid);
    return 0;
  }
  // The launcher's code is a system error code of its host (an errno
  // value): mapped as ours are, and named by the launcher's text.
  int n = -errsys(a.code);
  return seterr(n, a.text);
}

int logsrv(int slot, int kind, int32_t pid) {
  char host[256];
  if (srvhost(slot, host, sizeof host) == 0) host[0] = '\0';
  char text[300];
  snprintf(text, sizeof text, "%s(%s)", srvknd_name(kind), host);
  int r = usrrec(1) > 0 ? usrapr(1, pid, text) : usrpnd(pid, text);
  if (r < 0) raz_err();
  return 0;
}

}  // namespace tmr
