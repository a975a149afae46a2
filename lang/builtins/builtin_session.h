// builtin_session.h - built-ins of the session's identity: nbruser,
// tmrmac, tmruid and tmrtcp.
//
//   nbruser (88)  live sessions of the application's sessions file
//   tmrmac (138)  tmrmac(n), n from -2 to 8: -2 and -1 the host names of
//                 server slots 0 and 1, 0 to 8 the server of folder-table
//                 entry n (0 the current folder's)
//   tmruid (139)  tmruid(n), n 1 or 2: the session's record number in
//                 sessions file n
//   tmrtcp (140)  the port of the platform's TCP service
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

int nbruser_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrmac_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmruid_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrtcp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
