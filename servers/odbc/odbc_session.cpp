// odbc_session.cpp - the SQL Server driver's connection and session: the
// connect (DRV_CONNECT), the connection file "tmrodbc", the two
// connections, the server version, the type precisions, the trace and
// log files (DRV_TRACE, DRV_LOG), the transactions (DRV_BEGIN, DRV_COMMIT,
// DRV_ROLLBACK, CUR_ROLLBACK, odbcTranShar) and the end (CUR_END).
//
//   connect: folder table -> connection file -> data source, user,
//     password -> env, main + read connections -> version -> autocommit,
//     isolation -> database name -> precisions -> file groups -> folder
//     entered -> sequence statements
//
// NOTES
// - From server version 9 on both connections run with autocommit on;
//   begin turns it off on both until the commit or rollback. Below 9 both
//   run in manual commit all the time.
// - The trace never holds the password. There is no built-in password: a
//   connection file without one connects without one.
// - CUR_END rolls back a transaction the client began and did not end
//   (a session that dies in mid-transaction leaves nothing half done).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/files/cnx_file_format.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

OdbcSession* g_session = nullptr;

void stamp(char* out, size_t n) {
  int64_t ms = sys_now_ms();
  time_t secs = static_cast<time_t>(ms / 1000);
  char t[32];
  struct tm tmv;
  localtime_r(&secs, &tmv);
  strftime(t, sizeof t, "%a %b %d %H:%M:%S %Y", &tmv);
  snprintf(out, n, " %.19s.%03d %s\n", t, static_cast<int>(ms % 1000), t + 20);
}

void vwrite(int fn, const char* fmt, va_list ap) {
  if (fn < 0) return;
  char buf[2048];
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
  loc_fwrite(fn, buf, n);
  loc_fflush(fn);
}

// Opens "odbc<pid>.<ext>" in dir, which must lie in the installation's
// folder `area`, for appending; an empty dir or a refused one leaves the
// file off.
int open_switch(int* fn, char path[256], const char* dir, const char* area, const char* ext) {
  if (*fn >= 0) loc_close(*fn);
  *fn = -1;
  int fd = sql_switch_open(dir, area, "odbc", ext, path);
  if (fd < 0) return 0;
  int f = loc_fdopen(path, fd, "a");
  if (f < 0) {
    raz_err();
    path[0] = '\0';
    return 0;
  }
  *fn = f;
  return 0;
}

// Closes a switch's file; removes it when nothing was written to it.
void close_switch(int* fn, char path[256]) {
  if (*fn < 0) return;
  int64_t pos = -1;
  loc_ftell(*fn, &pos);
  loc_close(*fn);
  *fn = -1;
  if (pos == 0 && path[0] != '\0') sys_remove_file(path);
  raz_err();
  path[0] = '\0';
}

// A warning (success with information) to the trace or the log.
void warn(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {}, msg[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (!ok(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len))) return;
  OdbcSession& s = odbc();
  if (s.trace >= 0) otrace("%s\nWARNING No %d\nSTATE No %s\n", msg, static_cast<int>(native), state);
  else olog("%s\n", msg);
}

// Checks a call of the session opening: a warning is written, a failure
// mapped.
int check(SQLRETURN r, SQLSMALLINT type, SQLHANDLE h) {
  if (r == SQL_SUCCESS) return 0;
  if (r == SQL_SUCCESS_WITH_INFO) {
    warn(type, h);
    return 0;
  }
  return odbc_err(type, h);
}

int set_autocommit(SQLHDBC c, int on) {
  return check(SQLSetConnectAttr(c, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(on ? SQL_AUTOCOMMIT_ON
                                                                                      : SQL_AUTOCOMMIT_OFF)),
                                 SQL_IS_UINTEGER),
               SQL_HANDLE_DBC, c);
}

int end_tran(SQLHDBC c, int commit) {
  return check(SQLEndTran(SQL_HANDLE_DBC, c, commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC, c);
}

// Column size of SQL type t from the server's type list into *out (left
// as it is when the server gives none or no positive size).
int type_size(SQLSMALLINT t, int* out) {
  OdbcSession& s = odbc();
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, &h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  int r = check(SQLGetTypeInfo(h, t), SQL_HANDLE_STMT, h);
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  if (r >= 0) {
    SQLRETURN f = SQLFetch(h);
    if (ok(f)) {
      if (!ok(SQLGetData(h, 3, SQL_C_SLONG, &v, 0, &ind)) || ind == SQL_NULL_DATA) v = 0;
    } else if (f != SQL_NO_DATA) {
      r = odbc_err(SQL_HANDLE_STMT, h);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  if (r >= 0 && v > 0) *out = static_cast<int>(v);
  return r < 0 ? r : 0;
}

// Runs `text` on a new statement of the main connection with `name` bound
// to its one marker (a text of `size`) and fetches its first row: 1 a row
// (the statement left in *h for its columns, the caller frees it), 0 none,
// or the mapped error.
int ask_by_name(const char* text, const char* name, int size, SQLHSTMT* h) {
  OdbcSession& s = odbc();
  *h = SQL_NULL_HSTMT;
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  SQLLEN ind = SQL_NTS;
  int r = check(SQLPrepare(*h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS), SQL_HANDLE_STMT, *h);
  if (r >= 0)
    r = check(SQLBindParameter(*h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, static_cast<SQLULEN>(size), 0,
                               const_cast<char*>(name), 0, &ind),
              SQL_HANDLE_STMT, *h);
  if (r >= 0) r = check(SQLExecute(*h), SQL_HANDLE_STMT, *h);
  if (r >= 0) {
    SQLRETURN f = SQLFetch(*h);
    r = ok(f) ? 1 : f == SQL_NO_DATA ? 0 : odbc_err(SQL_HANDLE_STMT, *h);
  }
  return r;
}

// The precision (and scale) of type `name` in an older server's type list
// (master.dbo.spt_datatype_info), kept in *prec (*scale) when the list
// gives one. `odbc2`: the rows of ODBC 2, asked with their scale.
int old_type_size(const char* name, bool odbc2, int* prec, int* scale) {
  const char* text = odbc2 ? "select data_precision, numeric_scale\n\tfrom master.dbo.spt_datatype_info\n"
                             "\twhere ODBCVer = 2\n\tand TYPE_NAME = ?"
                           : "select data_precision\n\tfrom master.dbo.spt_datatype_info\n\twhere TYPE_NAME = ?";
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = ask_by_name(text, name, 30, &h);
  SQLINTEGER v = 0;
  SQLLEN vi = 0;
  if (r == 1) {
    r = check(SQLGetData(h, 1, SQL_C_SLONG, &v, 0, &vi), SQL_HANDLE_STMT, h);
    if (r >= 0 && vi != SQL_NULL_DATA && v > 0) *prec = static_cast<int>(v);
    if (r >= 0 && scale != nullptr) {
      r = check(SQLGetData(h, 2, SQL_C_SLONG, &v, 0, &vi), SQL_HANDLE_STMT, h);
      if (r >= 0 && vi != SQL_NULL_DATA) *scale = static_cast<int>(v);
    }
  }
  if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r < 0 ? r : 0;
}

// 1 when the database knows file group `name`, 0 when not.
int filegroup(const char* name) {
  otrace("Test groupe de fichier %s...\n", name);
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = ask_by_name("Select * from dbo.sysfilegroups Where groupname = ?", name, 32, &h);
  if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
  if (r == 1) otrace("Groupe de fichier %s OK\n", name);
  if (r == 0) otrace("Groupe de fichier %s INCONNU\n", name);
  return r;
}

int open_session(const char* source, const char* user, const char* password) {
  OdbcSession& s = odbc();
  const char* tra = sys_getenv("TMRTRA");
  odbc_trace(0, tra != nullptr ? tra : "!tra");
  if (s.trace < 0) {
    const char* lg = sys_getenv("TMRLOG");
    odbc_log(0, lg != nullptr ? lg : "!log");
  }
  otrace("AllocEnv \n");
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &s.env))) return seterr(kOdbcError, "SQLAllocHandle");
  int r = check(SQLSetEnvAttr(s.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                              SQL_IS_INTEGER),
                SQL_HANDLE_ENV, s.env);
  if (r < 0) return r;
  if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, s.env, &s.main)) || !ok(SQLAllocHandle(SQL_HANDLE_DBC, s.env, &s.read)))
    return odbc_err(SQL_HANDLE_ENV, s.env);
  for (SQLHDBC c : {s.main, s.read}) {
    r = check(SQLSetConnectAttr(c, 1204, reinterpret_cast<SQLPOINTER>(1), SQL_IS_INTEGER), SQL_HANDLE_DBC, c);
    if (r < 0) return r;
  }
  otrace("usr: %s datasource: %s \n", user, source);
  otrace("Connections...\n ");
  char ts[64];
  for (SQLHDBC c : {s.main, s.read}) {
    r = check(SQLConnect(c, reinterpret_cast<SQLCHAR*>(const_cast<char*>(source)), SQL_NTS,
                         reinterpret_cast<SQLCHAR*>(const_cast<char*>(user)), SQL_NTS,
                         reinterpret_cast<SQLCHAR*>(const_cast<char*>(password)), SQL_NTS),
              SQL_HANDLE_DBC, c);
    if (r < 0) return r;
    stamp(ts, sizeof ts);
    otrace("Connect %d OK at%s", c == s.main ? 1 : 2, ts);
  }
  s.connected = 1;
  otrace("Recuperation version SQL Server...\n");
  char ver[64] = "";
  SQLSMALLINT len = 0;
  r = check(SQLGetInfo(s.main, SQL_DBMS_VER, ver, sizeof ver, &len), SQL_HANDLE_DBC, s.main);
  if (r < 0) return r;
  int major = 0, minor = 0, build = 0;
  sscanf(ver, "%2d.%2d.%4d", &major, &minor, &build);
  s.version = major;
  otrace("Version retenue : %d\n", s.version);
  r = check(SQLGetInfo(s.main, SQL_DRIVER_VER, ver, sizeof ver, &len), SQL_HANDLE_DBC, s.main);
  if (r < 0) return r;
  s.level = 6;
  otrace("Version retenue : %d\n", s.level);
  const int autoc = s.version >= 9;
  if ((r = set_autocommit(s.main, autoc)) < 0) return r;
  r = check(SQLSetConnectAttr(s.main, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED),
                              SQL_IS_INTEGER),
            SQL_HANDLE_DBC, s.main);
  if (r >= 0)
    r = check(SQLSetConnectAttr(s.read, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), SQL_IS_INTEGER),
              SQL_HANDLE_DBC, s.read);
  if (r >= 0) r = set_autocommit(s.read, autoc);
  if (r < 0) return r;
  r = check(SQLGetInfo(s.main, SQL_DATABASE_NAME, s.dbs[0], sizeof s.dbs[0], &len), SQL_HANDLE_DBC, s.main);
  if (r < 0) return r;
  otrace("Recup valeur de type real et float...\n");
  if (s.version < 9) {
    // An older server's own type list; ntext's size there is in bytes.
    r = old_type_size("real", true, &s.prec_real, nullptr);
    if (r >= 0) r = old_type_size("float", true, &s.prec_float, nullptr);
    if (r >= 0) r = old_type_size("datetime", true, &s.prec_date, &s.scale_date);
    if (r >= 0) r = old_type_size("image", false, &s.size_image, nullptr);
    int ntext = 0;
    if (r >= 0) r = old_type_size("ntext", false, &ntext, nullptr);
    if (r < 0) return r;
    if (ntext > 0) s.size_ntext = ntext / 2;
  } else {
    struct {
      SQLSMALLINT type;
      int* out;
    } precs[] = {{SQL_REAL, &s.prec_real},         {SQL_FLOAT, &s.prec_float},
                 {SQL_LONGVARBINARY, &s.size_image}, {SQL_WLONGVARCHAR, &s.size_ntext},
                 {SQL_TYPE_TIMESTAMP, &s.prec_date}};
    for (auto& p : precs) {
      if (int v = type_size(p.type, p.out); v < 0) return v;
    }
    s.scale_date = 0;
  }
  otrace("float : %i\ndouble : %i\ndate : %i,%i\nntexte : %i\nimage : %i\n", s.prec_real, s.prec_float,
         s.prec_date, s.scale_date, s.size_ntext, s.size_image);
  otrace("Database retournée par la datasource: %s\n", s.dbs[0]);
  return 0;
}

}  // namespace

OdbcSession& odbc() {
  if (g_session == nullptr) {
    g_session = new OdbcSession();
    std::memset(g_session->dbs, 0, sizeof g_session->dbs);
    for (OdbcTab& t : g_session->tabs) {
      t.state[0] = t.state[1] = 0;
      t.rowid = t.kept = 0;
    }
  }
  return *g_session;
}

OdbcTab& otab(int t) { return odbc().tabs[t >= 0 && t < kSqlTables ? t : 0]; }

void otrace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(odbc().trace, fmt, ap);
  va_end(ap);
}

void olog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(odbc().log, fmt, ap);
  va_end(ap);
}

int odbc_trace(int, const char* dir) {
  OdbcSession& s = odbc();
  close_switch(&s.trace, s.tracepath);
  open_switch(&s.trace, s.tracepath, dir, "tra", "tra");
  if (s.trace >= 0) otrace("**** trace started ****\n");
  return 0;
}

int odbc_log(int, const char* dir) {
  OdbcSession& s = odbc();
  close_switch(&s.log, s.logpath);
  return open_switch(&s.log, s.logpath, dir, "log", "log");
}

int odbc_cnxread(const char* folder, OdbcCnx* out) {
  std::memset(out, 0, sizeof *out);
  static SqlCnx cnx;
  // The fixed form has four fields: base, user, password, data source.
  int r = sql_cnxread(folder, kCnxOdbcName, kCnxOdbcFields, 4, &cnx);
  if (r > 0) {
    snprintf(out->base, sizeof out->base, "%s", cnx.field[0]);
    snprintf(out->user, sizeof out->user, "%s", cnx.field[1]);
    std::memcpy(out->password, cnx.password, sizeof out->password);
    snprintf(out->source, sizeof out->source, "%s", cnx.field[3]);
    snprintf(out->datafg, sizeof out->datafg, "%s", cnx.field[4]);
    snprintf(out->indexfg, sizeof out->indexfg, "%s", cnx.field[5]);
  }
  std::memset(&cnx, 0, sizeof cnx);
  return r < 0 ? r : 0;
}

namespace {

int odbc_connect(int, int srvno, int32_t memkb, const char* desig) {
  OdbcSession& s = odbc();
  const char* nbd = sys_getenv("TMRNBD");
  int folders = nbd != nullptr ? atoi(nbd) : 0;
  int r = sql_session_open(folders > kSqlFolderMin ? folders : kSqlFolderMin, srvno);
  if (r < 0) return r;
  std::memset(s.dbs, 0, sizeof s.dbs);
  if (tmrmsz(memkb) < 0) raz_err();
  FileRef ref;
  const char* base = fn_parse(ref, desig != nullptr ? desig : "");
  const char* folder = ref.folder != nullptr && ref.folder[0] != '\0' ? ref.folder
                       : base != nullptr                                ? base
                                                                        : "";
  snprintf(s.folder, sizeof s.folder, "%s", folder);
  OdbcCnx cnx{};
  // A folder that cannot be located has no connection file; one whose
  // file cannot be read or makes no sense ends the connect, named by it.
  if (sys_getenv("TMRSDC") == nullptr && fldusr(s.folder, nullptr) >= 0) {
    r = odbc_cnxread(s.folder, &cnx);
    if (r < 0) return r;
  }
  raz_err();
  char source[256];
  snprintf(source, sizeof source, "%s", cnx.source);
  if (cnx.user[0] == '\0') {
    const char* ds = sys_getenv("DATASOURCE");
    snprintf(source, sizeof source, "%s", ds != nullptr ? ds : "tmr");
    snprintf(cnx.user, sizeof cnx.user, "%s", s.folder);
  }
  snprintf(s.user, sizeof s.user, "%s", cnx.user);
  r = open_session(source, cnx.user, cnx.password);
  std::memset(cnx.password, 0, sizeof cnx.password);
  if (r < 0) return r;
  struct {
    const char* given;
    const char* suffix;
    char* out;
  } groups[] = {{cnx.indexfg, "IDX", s.indexfg}, {cnx.datafg, "DAT", s.datafg}};
  for (auto& g : groups) {
    if (g.given[0] != '\0') snprintf(g.out, 256, "%s", g.given);
    else snprintf(g.out, 256, "%.250s_%s", s.folder, g.suffix);
    int k = filegroup(g.out);
    if (k == 0) g.out[0] = '\0';
    if (k < 0) raz_err();
  }
  if (s.dbs[0][0] == '\0') snprintf(s.dbs[0], sizeof s.dbs[0], "tmr");
  // The connection's folder is the first of the folder table.
  char probe[kSqlNameRoom + 8], out[kSqlNameRoom];
  snprintf(probe, sizeof probe, "%.240s.X", s.folder);
  if (s.folder[0] != '\0' && sql_schema(probe, out) < 0) raz_err();
  otrace("Preparation des curseurs generiques...\n");
  r = odbc_seqprep();
  if (r < 0) return r;
  otrace("Preparation des curseurs generiques ok\n");
  return 0;
}

int odbc_begin(int) {
  OdbcSession& s = odbc();
  char ts[64];
  stamp(ts, sizeof ts);
  otrace("begin tran at%s", ts);
  int r = 0;
  if (s.version >= 9) r = set_autocommit(s.main, 0);
  if (r >= 0) r = end_tran(s.main, 1);
  if (r >= 0) r = odbcTranShar(0);
  if (r >= 0) s.intran = 1;
  return r;
}

int finish(int commit) {
  OdbcSession& s = odbc();
  if (!s.connected) return 0;
  char ts[64];
  stamp(ts, sizeof ts);
  otrace("%s tran at%s", commit ? "commit" : "rollback", ts);
  int r = end_tran(s.main, commit);
  if (s.version >= 9) {
    int a = set_autocommit(s.main, 1);
    if (r >= 0) r = a;
  }
  int t = odbcTranShar(1);
  if (r >= 0) r = t;
  s.intran = 0;
  return r;
}

int odbc_rollback(int) { return finish(0); }

int odbc_end() {
  OdbcSession& s = odbc();
  for (int t = 1; t < kSqlTables; ++t)
    for (OdbcStmt& st : s.tabs[t].stmt)
      if (st.h != SQL_NULL_HSTMT) {
        odbc_freeparams(st.h);
        SQLFreeHandle(SQL_HANDLE_STMT, st.h);
        st.h = SQL_NULL_HSTMT;
      }
  odbc_seqfree();
  if (s.connected) {
    finish(s.intran ? 0 : 1);
    for (SQLHDBC c : {s.main, s.read})
      if (!ok(SQLDisconnect(c))) {
        SQLCHAR state[6] = {}, msg[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLGetDiagRec(SQL_HANDLE_DBC, c, 1, state, &native, msg, sizeof msg, &len);
        if (s.trace >= 0) otrace("%s\n", msg);
        else olog("%s\n", msg);
      }
  }
  if (s.main != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, s.main);
  if (s.read != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, s.read);
  if (s.env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, s.env);
  s.main = s.read = SQL_NULL_HDBC;
  s.env = SQL_NULL_HENV;
  s.connected = 0;
  s.intran = 0;
  close_switch(&s.trace, s.tracepath);
  close_switch(&s.log, s.logpath);
  return 0;
}

void odbc_ops(DrvFn ops[kSqlOps]) {
  drv_put<DRV_CONNECT>(ops, odbc_connect);
  drv_put<DRV_BEGIN>(ops, odbc_begin);
  drv_put<DRV_COMMIT>(ops, odbc_commit);
  drv_put<DRV_ROLLBACK>(ops, odbc_rollback);
  drv_put<DRV_TRACE>(ops, odbc_trace);
  drv_put<DRV_LOG>(ops, odbc_log);
  drv_put<DRV_UPDATE>(ops, odbc_update);
  drv_put<DRV_LOCKTAB>(ops, odbc_locktab);
  drv_put<DRV_COUNT>(ops, odbc_count);
  odbc_ddl_ops(ops);
  odbc_desc_ops(ops);
}

void all_hooks(CurHooks* h) {
  odbc_hooks(h);
  h->end = odbc_end;
  h->rollback = odbc_rollback_hook;
}

}  // namespace

int odbc_commit(int) { return finish(1); }
int odbc_rollback_hook() { return finish(0); }

int odbcTranShar(int op) {
  OdbcSession& s = odbc();
  int r = 0;
  switch (op) {
    case 0:
      otrace("Commit (begin) sur read\n");
      if (s.version >= 9) r = set_autocommit(s.read, 0);
      if (r >= 0) r = end_tran(s.read, 1);
      return r;
    case 1:
    case 2:
      otrace(op == 1 ? "Commit (commit) sur read\n" : "Rollback sur read\n");
      r = end_tran(s.read, op == 1);
      if (s.version >= 9) {
        int a = set_autocommit(s.read, 1);
        if (r >= 0) r = a;
      }
      return r;
    default:
      return seterr(E_INVALID, "odbcTranShar");
  }
}

const SqlDriver kOdbcDriver{TK_ODBC, odbc_ops, all_hooks, odbc_dialect};

}  // namespace tmr
