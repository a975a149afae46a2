// builtin_session.cpp - nbruser, tmrmac, tmruid and tmrtcp.
//
// NOTES
// The server slots (their host names) and the platform's TCP service port
// are not part of this runtime yet: tmrmac(-2), tmrmac(-1) and tmrtcp fail
// with error 4 named by the keyword instead of answering something made up.
#include "core/mem/error.h"
#include "core/files/sessions_file.h"
#include "core/files/volume.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_session.h"

namespace tmr {

int nbruser_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  int r = nbrusr(2);
  return r < 0 ? r : bi_setint(v, r);
}

int tmrmac_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t k;
  int r = bi_int(u, &call, 1, &k);
  if (r < 0) return r;
  if (k < -2 || k > 8) return bi_err(E_BOUNDS, &call);
  if (k < 0) return bi_err(E_NOTAVAIL, &call);
  return bi_settext8(v, fld_server(k));
}

int tmruid_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t k;
  int r = bi_int(u, &call, 1, &k);
  if (r < 0) return r;
  if (k != 1 && k != 2) return bi_err(E_BOUNDS, &call);
  return bi_setint(v, usrrec(k));
}

int tmrtcp_f(TypedValue*, CodeUnit*, const ExprNode* n) { return bi_err(E_NOTAVAIL, n); }

}  // namespace tmr
