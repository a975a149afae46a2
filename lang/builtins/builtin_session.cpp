// builtin_session.cpp - nbruser, tmrmac, tmruid and tmrtcp.
//
// NOTES
// tmrmac(-2) and tmrmac(-1) are the hosts of server slots 0 and 1; tmrtcp
// is the connection service's port (core/connect), its failure named by
// the keyword.
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_session.h"

namespace tmr {

int nbruser_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  int r = nbrusr(2);
  return r < 0 ? r : val_setint(v, r);
}

int tmrmac_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t k;
  int r = bi_int(u, &call, 1, &k);
  if (r < 0) return r;
  if (k < -2 || k > 8) return bi_err(E_BOUNDS, &call);
  if (k < 0) {
    char host[256] = "";
    srvhost(k + 2, host, sizeof host);
    return val_settext8(v, host);
  }
  return val_settext8(v, fld_server(k));
}

int tmruid_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t k;
  int r = bi_int(u, &call, 1, &k);
  if (r < 0) return r;
  if (k != 1 && k != 2) return bi_err(E_BOUNDS, &call);
  return val_setint(v, usrrec(k));
}

int tmrtcp_f(TypedValue* v, CodeUnit*, const ExprNode* n) {
  int port = get_port();
  if (port < 0) {
    raz_err();
    return bi_err(-port, n);
  }
  return val_setint(v, port);
}

}  // namespace tmr
