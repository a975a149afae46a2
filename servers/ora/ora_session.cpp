// ora_session.cpp - the connection of stmora: DRV_CONNECT (connection
// file, logon), the trace and log files and their switches, the error map,
// and the end of the session (CUR_END).
//
//   DRV_CONNECT -> local user -> folder table -> connection file "tmrora"
//   (unless TMRSDC) -> ORACLE_SID -> logon (trace on, environment,
//   handles) -> the folder's schema -> statement buffer, folder entry 0
//   -> ready
//   CUR_END -> empty trace / log file removed -> statements freed -> logoff
//
// NOTES
// - The trace names the user, never the password.
// - There is no built-in password: without one in the connection file the
//   logon gives none, and the database decides (peer or trust
//   authentication, a password file of the client library).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err/error.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/values/values.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

struct LogFile {
  int slot = -1;
  char path[256] = "";
};
LogFile g_trace, g_log;


void put_line(LogFile& f, const char* text) {
  if (f.slot < 0) return;
  tmf_fwrite(f.slot, text, static_cast<int>(std::strlen(text)));
  tmf_fflush(f.slot);
}

// Closes the file; removes it when nothing was written to it.
void close_file(LogFile& f) {
  if (f.slot < 0) return;
  bool empty = tmf_ftell(f.slot) == 0;
  tmf_close(f.slot);
  f.slot = -1;
  if (empty && f.path[0] != '\0') sys_remove_file(f.path);
  f.path[0] = '\0';
  raz_err();
}

// Opens "ora<pid>.<ext>" in dir, which must lie in the installation's
// folder `area`, for appending; an empty dir closes.
void switch_file(LogFile& f, const char* dir, const char* area, const char* ext) {
  close_file(f);
  int fd = sql_switch_open(dir, area, "ora", ext, f.path);
  if (fd < 0) return;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int slot = z == 0 ? -1 : tmf_sopen(z, fd, "a", f.path);
  if (z == 0) sys_close(fd);
  if (slot < 0) {
    f.path[0] = '\0';
    raz_err();
    return;
  }
  f.slot = slot;
}

// The connection file of folder: the values it gives (each 256 bytes,
// the password 9). 0 also when the folder has none; the file's error
// otherwise.
int read_cnx(const char* folder, char* db, char* user, char* password, char* datats, char* idxts) {
  static SqlCnx cnx;
  int r = sql_cnxread(folder, kCnxOraName, kCnxOraFields, kCnxOraFields, &cnx);
  if (r > 0) {
    cpyn(db, cnx.field[0], 256);
    cpyn(user, cnx.field[1], 256);
    std::memcpy(password, cnx.password, kCnxBlock + 1);
    cpyn(datats, cnx.field[3], 256);
    cpyn(idxts, cnx.field[4], 256);
  }
  std::memset(&cnx, 0, sizeof cnx);
  return r < 0 ? r : 0;
}

int logon(const char* user, const char* password, const char* folder) {
  OraSession& s = ora();
  const char* tra = sys_getenv("TMRTRA");
  switch_file(g_trace, tra != nullptr ? tra : "!tra", "tra", "tra");
  if (g_trace.slot < 0) {
    const char* log = sys_getenv("TMRLOG");
    switch_file(g_log, log != nullptr ? log : "!log", "log", "log");
  }
  for (const char* v : {"ORACLE_SID", "ORACLE_HOME", "NLS_LANG", "PATH"})
    if (const char* x = sys_getenv(v)) ora_trace("%s : %s\n", v, x);
  ora_trace("Volume : %s\n", folder);
  ora_trace("Connection usr %s\n", user);
  void* h = nullptr;
  if (!oci_ok(OCIInitialize(0)) || !oci_ok(OCIEnvInit(&s.env, 0))) return seterr(E_DATABASE, "OCIEnvInit");
  if (!oci_ok(OCIHandleAlloc(s.env, &h, kOciHtError))) return seterr(E_DATABASE, "OCIHandleAlloc");
  s.err = static_cast<OciError*>(h);
  if (!oci_ok(OCILogon(s.env, s.err, &s.svc, user, static_cast<int>(std::strlen(user)), password,
                   static_cast<int>(std::strlen(password)), "", 0)))
    return ora_err(0);
  if (!oci_ok(OCIHandleAlloc(s.env, &h, kOciHtStmt))) return ora_err(0);
  s.link = static_cast<OciStmt*>(h);
  if (!oci_ok(OCIHandleAlloc(s.env, &h, kOciHtStmt))) return ora_err(0);
  s.imm = static_cast<OciStmt*>(h);
  cpyn(s.user, user, sizeof s.user);
  ora_schema_clear();
  int r = ora_schema("");
  if (r < 0) return r;
  const char* stu = sys_getenv("STUSIZE");
  ora_set_stusize(stu != nullptr ? std::atoi(stu) : 1);
  return 0;
}

// The index tablespace is kept only when the database knows it; a failing
// question leaves it as it is.
void check_idxts() {
  OraSession& s = ora();
  if (s.idxts[0] == '\0') return;
  static SqlBinds b;
  sql_binds_clear(&b);
  char up[256];
  uppcpy(up, s.idxts);
  TypedValue v{};
  val_settext8(&v, up);
  int r = sql_bindval(&b, &v, VT_TEXTZ, 255);
  if (v.text != nullptr) tmg_free(v.text->zone);
  int32_t n = 0;
  if (r >= 0) r = ora_readint("Select count(*) from User_Tablespaces Where Tablespace_Name = :1", 0, &b, &n);
  if (r < 0 || r == kTabNotFound) {
    raz_err();
    return;
  }
  if (n == 0) s.idxts[0] = '\0';
}

int ora_connect(int, int srvno, int32_t memkb, const char* designation) {
  OraSession& s = ora();
  const char* nbd = sys_getenv("TMRNBD");
  int folders = nbd != nullptr ? std::atoi(nbd) : 0;
  if (folders <= kSqlFolderMin) folders = kSqlFolderMin;
  char service[256], database[256], server[256];
  int r = sql_cnxsplit(designation, service, database, server);
  if (r < 0) return r;
  sql_localuser(service);
  if (tmrmsz(memkb) < 0) raz_err();
  // The folder: the designation's text before its "@", without "#".
  char folder[256];
  cpyn(folder, designation[0] == '#' ? designation + 1 : designation, sizeof folder);
  if (char* at = std::strchr(folder, '@')) *at = '\0';
  char db[256] = "", user[256] = "", password[kCnxBlock + 1] = "", datats[256] = "", idxts[256] = "";
  bool sdc = sys_getenv("TMRSDC") != nullptr;
  // A folder that cannot be located has no connection file; one whose
  // file cannot be read or makes no sense ends the connect, named by it.
  if (!sdc && fldusr(folder, nullptr) >= 0) {
    r = read_cnx(folder, db, user, password, datats, idxts);
    if (r < 0) return r;
  }
  raz_err();
  if (idxts[0] != '\0' && !sdc) cpyn(s.idxts, idxts, sizeof s.idxts);
  else snprintf(s.idxts, sizeof s.idxts, "%.200s_idx", folder);
  cpyn(s.datats, datats, sizeof s.datats);
  if (db[0] != '\0') sys_setenv("ORACLE_SID", db);
  if (user[0] == '\0') cpyn(user, folder, sizeof user);
  r = logon(user, password, folder);
  std::memset(password, 0, sizeof password);
  if (r < 0) return r;
  // The folder is the schema of its tables, whoever logs on: a name
  // without a schema is the folder's too.
  if (sql_plain_name(folder)) {
    r = ora_imm(std::string("Alter Session Set Current_Schema = ") + folder);
    if (r < 0) return r;
  }
  r = sql_session_open(folders, srvno);
  if (r < 0) return r;
  check_idxts();
  return 0;
}

void ora_trace_switch(int, const char* dir) { switch_file(g_trace, dir, "tra", "tra"); }
void ora_log_switch(int, const char* dir) { switch_file(g_log, dir, "log", "log"); }

}  // namespace

OraSession& ora() {
  static OraSession s;
  return s;
}

OraTable* ora_tab(int t) {
  SqlTable* st = sql_table(t);
  return st != nullptr ? static_cast<OraTable*>(st->drv) : nullptr;
}

void ora_trace(const char* fmt, ...) {
  if (g_trace.slot < 0) return;
  char line[1200];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  put_line(g_trace, line);
}

void ora_note(const char* text) {
  if (g_trace.slot >= 0) put_line(g_trace, text);
  else put_line(g_log, text);
}

int ora_err(int t) {
  OraSession& s = ora();
  int32_t code = 0;
  char text[257] = "";
  if (s.err == nullptr || OCIErrorGet(s.err, 1, &code, text, sizeof text) != kOciSuccess)
    return seterr(E_DATABASE, "database");
  switch (code) {
    case kOraUnique: case kOraUnique2: return kTabDup;
    case kOraBusy: case kOraDeadlock: return kTabLocked;
    case kOraNoData: return kTabNotFound;
    case kOraNull: return 0;
    case kOraNoTable: {
      SqlTable* st = t != 0 ? sql_table(t) : nullptr;
      return seterr(E_NOTABLE, st != nullptr ? st->name : "");
    }
    default: {
      char line[300];
      snprintf(line, sizeof line, "%s\n", text);
      ora_note(line);
      return seterr(E_DATABASE, text);
    }
  }
}

int ora_end() {
  OraSession& s = ora();
  close_file(g_trace);
  close_file(g_log);
  if (s.link != nullptr) OCIHandleFree(s.link, kOciHtStmt);
  if (s.imm != nullptr) OCIHandleFree(s.imm, kOciHtStmt);
  s.link = s.imm = nullptr;
  if (s.svc != nullptr) OCILogoff(s.svc, s.err);
  s.svc = nullptr;
  if (s.err != nullptr) OCIHandleFree(s.err, kOciHtError);
  s.err = nullptr;
  return 0;
}

int ora_cnxfile(const char* folder, char* db, char*, char* user) {
  char d[256] = "", u[256] = "", pw[kCnxBlock + 1] = "", ts1[256] = "", ts2[256] = "";
  int r = read_cnx(folder, d, u, pw, ts1, ts2);
  std::memset(pw, 0, sizeof pw);
  if (r < 0) return r;
  if (db != nullptr) cpyn(db, d, 256);
  cpyn(user, u, 256);
  return 0;
}

void ora_session_ops(DrvFn ops[kSqlOps]) {
  drv_put<DRV_CONNECT>(ops, ora_connect);
  drv_put<DRV_TRACE>(ops, +[](int h, const char* d) {
    ora_trace_switch(h, d);
    return 0;
  });
  drv_put<DRV_LOG>(ops, +[](int h, const char* d) {
    ora_log_switch(h, d);
    return 0;
  });
}

}  // namespace tmr
