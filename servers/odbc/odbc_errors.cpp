// odbc_errors.cpp - the error map of the SQL Server driver: an ODBC
// diagnostic becomes a status of the request protocol (1 locked, 3
// duplicate) or error 76 with the server's message.
//
//   native 605 606 624 625 1113 1205 1222  -> 1 (lock, deadlock, time-out)
//   native 2601 2626 2627                  -> 3 (duplicate key)
//   native 0 with state S1T00 / HYT00      -> 1 (time-out)
//   anything else                          -> error 76, the message
#include <cstring>

#include "servers/odbc/odbc_internal.h"

namespace tmr {

int odbc_err(SQLSMALLINT type, SQLHANDLE h, char* state) {
  SQLCHAR st[6] = {}, msg[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLRETURN r = SQLGetDiagRec(type, h, 1, st, &native, msg, sizeof msg, &len);
  otrace("resultat catch error : %i avec no %i et state :%s\n", static_cast<int>(r), static_cast<int>(native),
         reinterpret_cast<char*>(st));
  if (!ok(r)) return seterr(kOdbcError, "");
  if (state != nullptr) std::memcpy(state, st, 6);
  static const int locked[] = {605, 606, 624, 625, 1113, 1205, 1222};
  static const int dup[] = {2601, 2626, 2627};
  for (int n : locked)
    if (native == n) {
      otrace("\nClassic Error ERLOCK with Error No %i\n", static_cast<int>(native));
      return kTabLocked;
    }
  for (int n : dup)
    if (native == n) {
      otrace("\nClassic Error ERDUPCL with Error No %i\n", static_cast<int>(native));
      return kTabDup;
    }
  const char* s = reinterpret_cast<char*>(st);
  if (native == 0 && (std::strcmp(s, "S1T00") == 0 || std::strcmp(s, "HYT00") == 0)) {
    otrace("\nClassic Error ERLOCK by state\n");
    return kTabLocked;
  }
  // The message without the line ends the drivers add.
  char* m = reinterpret_cast<char*>(msg);
  for (char* p = m; *p != '\0'; ++p)
    if (*p == '\n' || *p == '\r') *p = ' ';
  if (odbc().trace >= 0) otrace("%s\nErreur No %i\nState %s\n", m, static_cast<int>(native), s);
  else olog("%s\n", m);
  return seterr(kOdbcError, m);
}

}  // namespace tmr
