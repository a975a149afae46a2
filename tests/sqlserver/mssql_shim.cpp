// mssql_shim.cpp - the test stand-in for SQL Server: an ODBC driver that
// sits in front of psqlODBC and makes a PostgreSQL cluster answer what
// stmodbc says to SQL Server. Test-only; never installed.
//
//   stmodbc --ODBC--> unixODBC --> this library --> psqlodbcw.so --> PostgreSQL
//
// Every ODBC entry psqlODBC has is exported here. Most jump straight to
// psqlODBC's own (an assembler trampoline: the handles are psqlODBC's, the
// arguments untouched); the few that differ between the two servers are
// written out below:
// - statement texts (SQLPrepare, SQLExecDirect and their wide forms) go
//   through `rewrite`, which turns the fixed T-SQL shapes of the driver into
//   PostgreSQL (lock hints, row-count options, lock time-outs, type words,
//   identity columns, sp_rename, index names, the lock-table statement,
//   the qualified targets of an UPDATE's SET list);
// - diagnostics carry SQL Server's native numbers for the states the
//   driver tells apart (unique violation 2627, lock time-out 1222,
//   deadlock 1205);
// - the connection attribute 1204 (cursor preservation) and the statement
//   attribute 1230 (fast forward-only cursors) are accepted and ignored;
// - SQLTables compares names without case (SQL Server's collation);
// - other databases of the server (TMR_SHIM_DATABASES, a list such as
//   "master,db2"): a name DB.OWNER.OBJECT (or .COLUMN after it) becomes
//   the schema "db$owner" of the one PostgreSQL database, and SQLTables'
//   catalog DB likewise;
// - an older server (TMR_SHIM_DBMS_VER, such as "08.00.2039"): the DBMS
//   version SQLGetInfo gives;
// - a statement given lock concurrency (SQL_CONCUR_LOCK) locks the rows
//   its select reads (FOR UPDATE), as SQL Server's locking cursors do.
//
// The catalog views and functions the driver queries (dbo.syscolumns,
// dbo.sysindexes, dbo.SS_NOCOL, dbo.SS_SEQUENCE, object_id, index_col, ...)
// come from fixture.sql, loaded into the test database.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// ---- the entries passed through unchanged ----

#define SHIM_PASS_LIST(X)                                                                            \
  X(SQLAllocHandle) X(SQLBindCol) X(SQLBindParam) X(SQLBindParameter) X(SQLBrowseConnect)             \
  X(SQLBrowseConnectW) X(SQLBulkOperations) X(SQLCancel) X(SQLCloseCursor) X(SQLColAttribute)          \
  X(SQLColAttributeW) X(SQLColumnPrivileges) X(SQLColumnPrivilegesW) X(SQLColumns) X(SQLColumnsW)      \
  X(SQLConnect) X(SQLConnectW) X(SQLCopyDesc) X(SQLDataSources) X(SQLDataSourcesW) X(SQLDescribeCol)   \
  X(SQLDescribeColW) X(SQLDescribeParam) X(SQLDisconnect) X(SQLDriverConnect) X(SQLDriverConnectW)     \
  X(SQLEndTran) X(SQLExecute) X(SQLExtendedFetch) X(SQLFetch) X(SQLFetchScroll) X(SQLForeignKeys)                    \
  X(SQLForeignKeysW) X(SQLFreeStmt) X(SQLGetConnectAttr) X(SQLGetConnectAttrW) X(SQLGetCursorName)     \
  X(SQLGetCursorNameW) X(SQLGetData) X(SQLGetDescField) X(SQLGetDescFieldW) X(SQLGetDescRec)           \
  X(SQLGetDescRecW) X(SQLGetEnvAttr) X(SQLGetFunctions)                                               \
  X(SQLGetStmtAttr) X(SQLGetStmtAttrW) X(SQLGetTypeInfo) X(SQLGetTypeInfoW) X(SQLMoreResults)          \
  X(SQLNativeSql) X(SQLNativeSqlW) X(SQLNumParams) X(SQLNumResultCols) X(SQLParamData) X(SQLPrimaryKeys) \
  X(SQLPrimaryKeysW) X(SQLProcedureColumns) X(SQLProcedureColumnsW) X(SQLProcedures) X(SQLProceduresW) \
  X(SQLPutData) X(SQLRowCount) X(SQLSetCursorName) X(SQLSetCursorNameW) X(SQLSetDescField)             \
  X(SQLSetDescFieldW) X(SQLSetDescRec) X(SQLSetDescRecW) X(SQLSetEnvAttr) X(SQLSetParam) X(SQLSetPos)  \
  X(SQLSpecialColumns) X(SQLSpecialColumnsW) X(SQLStatistics) X(SQLStatisticsW) X(SQLTablePrivileges)   \
  X(SQLTablePrivilegesW) X(SQLTablesW)

// ---- the entries written out here (psqlODBC's own kept to call) ----

#define SHIM_OWN_LIST(X)                                                                  \
  X(SQLPrepare) X(SQLPrepareW) X(SQLExecDirect) X(SQLExecDirectW)            \
  X(SQLGetDiagRec) X(SQLGetDiagRecW) X(SQLGetDiagField) X(SQLGetDiagFieldW)               \
  X(SQLSetConnectAttr) X(SQLSetConnectAttrW) X(SQLSetStmtAttr) X(SQLSetStmtAttrW)         \
  X(SQLTables) X(SQLGetInfo) X(SQLGetInfoW) X(SQLFreeHandle)

#define SHIM_PTR(name) extern "C" __attribute__((visibility("hidden"))) void* shim_##name;
SHIM_PASS_LIST(SHIM_PTR)
SHIM_OWN_LIST(SHIM_PTR)
#undef SHIM_PTR

#define SHIM_DEF(name) void* shim_##name = nullptr;
SHIM_PASS_LIST(SHIM_DEF)
SHIM_OWN_LIST(SHIM_DEF)
#undef SHIM_DEF

#define SHIM_TRAMPOLINE(name)                                   \
  asm(".text\n.globl " #name "\n.type " #name ",@function\n" #name \
      ":\n\tjmp *shim_" #name "(%rip)\n.size " #name ",.-" #name "\n");
SHIM_PASS_LIST(SHIM_TRAMPOLINE)
#undef SHIM_TRAMPOLINE

namespace {

constexpr const char* kTarget = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

__attribute__((constructor)) void shim_load() {
  const char* path = std::getenv("TMR_SHIM_TARGET");
  void* lib = dlopen(path != nullptr && *path != '\0' ? path : kTarget, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return;
#define SHIM_LOAD(name) shim_##name = dlsym(lib, #name);
  SHIM_PASS_LIST(SHIM_LOAD)
  SHIM_OWN_LIST(SHIM_LOAD)
#undef SHIM_LOAD
}

template <class F>
F real(void* p) {
  return reinterpret_cast<F>(p);
}

// ---- statement texts ----

const auto kI = std::regex::icase | std::regex::ECMAScript;

// The column types of a definition list, in PostgreSQL's words.
std::string types(std::string s) {
  static const std::regex tiny("\\btinyint\\b", kI), dt("\\bdatetime\\b", kI), img("\\bimage\\b", kI),
      ntext("\\bntext\\b", kI), nvar("\\bnvarchar\\(", kI), ident("\\bint identity\\b", kI),
      ncl("\\bprimary key nonclustered\\b", kI), flt("\\bfloat\\b", kI);
  s = std::regex_replace(s, tiny, "smallint");
  s = std::regex_replace(s, dt, "timestamp");
  s = std::regex_replace(s, img, "bytea");
  s = std::regex_replace(s, ntext, "text");
  s = std::regex_replace(s, nvar, "varchar(");
  s = std::regex_replace(s, ident, "int generated by default as identity");
  s = std::regex_replace(s, ncl, "primary key");
  s = std::regex_replace(s, flt, "double precision");
  return s;
}

// Splits a column list at its top-level commas.
std::vector<std::string> items(const std::string& s) {
  std::vector<std::string> out;
  int depth = 0;
  std::string cur;
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The targets of an UPDATE's SET list without their qualifier: SQL Server
// takes "Set T.A_0 = ..." (the table's name or alias in front), PostgreSQL
// only the column's name. The list ends at the Where clause.
std::string set_targets(const std::string& in) {
  static const std::regex head("^(\\s*Update\\s+[\\s\\S]*?\\s+Set\\b)", kI);
  std::smatch m;
  if (!std::regex_search(in, m, head)) return in;
  std::string out = m[1];
  std::string rest = m.suffix();
  static const std::regex where("\\sWhere\\s", kI);
  std::smatch w;
  std::string tail;
  if (std::regex_search(rest, w, where)) {
    tail = rest.substr(static_cast<size_t>(w.position(0)));
    rest = rest.substr(0, static_cast<size_t>(w.position(0)));
  }
  static const std::regex target("^(\\s*)(?:[\\w$#]+\\.)+(\\w+\\s*=)");
  int n = 0;
  for (const std::string& it : items(rest)) out += (n++ ? "," : "") + std::regex_replace(it, target, "$1$2");
  return out + tail;
}

std::string lower(std::string v) {
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

// The other databases of the server (lower case).
std::set<std::string> databases() {
  std::set<std::string> out;
  const char* e = std::getenv("TMR_SHIM_DATABASES");
  std::stringstream in(e != nullptr ? e : "");
  std::string one;
  while (std::getline(in, one, ','))
    if (!one.empty()) out.insert(lower(one));
  return out;
}

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// DB.OWNER.NAME[.COLUMN] of another database -> db$owner.NAME[.COLUMN];
// quoted texts are left as they are.
std::string other_dbs(const std::string& in) {
  const std::set<std::string> dbs = databases();
  if (dbs.empty()) return in;
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c == '\'') {
      size_t j = in.find('\'', i + 1);
      j = j == std::string::npos ? in.size() : j + 1;
      out.append(in, i, j - i);
      i = j;
    } else if (ident_start(c) && (i == 0 || !(ident_char(in[i - 1]) || in[i - 1] == '.'))) {
      std::vector<std::string> parts;
      size_t j = i;
      for (;;) {
        size_t k = j;
        while (k < in.size() && ident_char(in[k])) ++k;
        parts.push_back(in.substr(j, k - j));
        if (k + 1 < in.size() && in[k] == '.' && ident_start(in[k + 1])) {
          j = k + 1;
        } else {
          j = k;
          break;
        }
      }
      if (parts.size() >= 3 && dbs.count(lower(parts[0])) != 0) {
        out += lower(parts[0]) + "$" + parts[1];
        for (size_t p = 2; p < parts.size(); ++p) out += "." + parts[p];
      } else {
        out.append(in, i, j - i);
      }
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Statements given lock concurrency, until freed or given another.
std::mutex g_lock_mutex;
std::set<SQLHSTMT> g_locking;

bool locking(SQLHSTMT s) {
  std::lock_guard<std::mutex> g(g_lock_mutex);
  return g_locking.count(s) != 0;
}

void set_locking(SQLHSTMT s, bool on) {
  std::lock_guard<std::mutex> g(g_lock_mutex);
  if (on) g_locking.insert(s);
  else g_locking.erase(s);
}

std::string rewrite(const std::string& given) {
  const std::string in = other_dbs(given);
  std::smatch m;
  static const std::regex lockto("^\\s*set\\s+LOCK_TIMEOUT\\s+(-?\\d+)\\s*$", kI);
  if (std::regex_match(in, m, lockto))
    return m[1] == "-1" ? "SET lock_timeout = 0" : m[1] == "0" ? "SET lock_timeout = 1" : "SET lock_timeout = " + m[1].str();
  static const std::regex locktab("^\\s*select TOP 0 'lock table clause' from (\\S+) with \\(TABLOCKX HOLDLOCK\\)\\s*$", kI);
  if (std::regex_match(in, m, locktab)) return "LOCK TABLE " + m[1].str() + " IN EXCLUSIVE MODE";
  static const std::regex rename("^\\s*sp_rename\\s+'([^']*)'\\s*,\\s*'([^']*)'\\s*$", kI);
  if (std::regex_match(in, m, rename)) {
    std::string old = m[1], to = m[2];
    size_t p1 = old.find('.'), p2 = p1 == std::string::npos ? p1 : old.find('.', p1 + 1);
    if (p2 != std::string::npos)  // owner.table.index
      return "ALTER INDEX " + old.substr(0, p1) + "." + old.substr(p2 + 1) + " RENAME TO " + to;
    return "ALTER TABLE " + old + " RENAME TO " + to;
  }
  static const std::regex dropix3("^\\s*Drop Index (\\w+)\\.(\\w+)\\.(\\w+)\\s*$", kI),
      dropix2("^\\s*Drop Index (\\w+)\\.(\\w+)\\s*$", kI);
  if (std::regex_match(in, m, dropix3)) return "DROP INDEX " + m[1].str() + "." + m[3].str();
  if (std::regex_match(in, m, dropix2)) return "DROP INDEX " + m[2].str();
  static const std::regex altcol("^\\s*Alter Table (\\S+) Alter Column\\s+(\\w+)\\s+(.*?)(\\s+not NULL)?\\s*$", kI);
  if (std::regex_match(in, m, altcol)) {
    std::string col = m[2], type = types(m[3]);
    std::string s = "ALTER TABLE " + m[1].str() + " ALTER COLUMN " + col + " TYPE " + type + " USING " + col +
                    "::" + type;
    if (m[4].matched) s += ", ALTER COLUMN " + col + " SET NOT NULL";
    return s;
  }
  static const std::regex addcol("^\\s*Alter table (\\S+)\\s+Add\\b([\\s\\S]*)$", kI);
  if (std::regex_match(in, m, addcol)) {
    std::string s = "ALTER TABLE " + m[1].str();
    std::string body = m[2];
    static const std::regex cons("^\\s*constraint\\b", kI);
    if (std::regex_search(body, cons)) return types(s + " ADD" + body);
    int n = 0;
    for (const std::string& it : items(body)) s += std::string(n++ ? "," : "") + " ADD COLUMN " + it;
    return types(s);
  }
  static const std::regex create("^\\s*Create Table\\b", kI);
  if (std::regex_search(in, create)) return types(in);
  static const std::regex view("^(\\s*Create View\\s+\\S+\\s+)(?!as\\b)", kI);
  if (std::regex_search(in, m, view)) return m[1].str() + "AS " + m.suffix().str();

  std::string s = set_targets(in);
  bool lock = false;
  static const std::regex upd("\\s*with\\s*\\(\\s*UPDLOCK\\s+HOLDLOCK\\s*\\)\\s*", kI);
  if (std::regex_search(s, upd)) {
    lock = true;
    s = std::regex_replace(s, upd, " ");
  }
  static const std::regex fast("\\s*Option\\s*\\(FAST\\s+\\d+\\)", kI), hint("\\((NOLOCK|READCOMMITTED)\\)", kI),
      conv("\\bconvert\\(smallint,", kI), len("\\bLEN\\(", kI), chr("\\bCHAR\\(", kI);
  s = std::regex_replace(s, fast, "");
  s = std::regex_replace(s, hint, "");
  s = std::regex_replace(s, conv, "dbo.convert_smallint(");
  s = std::regex_replace(s, len, "length(");
  s = std::regex_replace(s, chr, "chr(");
  if (lock) s += " FOR UPDATE";
  return s;
}

std::string narrow(const SQLWCHAR* w, SQLINTEGER n) {
  std::string s;
  for (SQLINTEGER i = 0; n == SQL_NTS ? w[i] != 0 : i < n; ++i) {
    unsigned c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && (n == SQL_NTS ? w[i + 1] != 0 : i + 1 < n)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

std::basic_string<SQLWCHAR> widen(const std::string& s) {
  std::basic_string<SQLWCHAR> w;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    unsigned c = b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (more > 0) c = b & (0x3F >> more);
    ++i;
    for (int k = 0; k < more && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      w += static_cast<SQLWCHAR>(0xD800 + (c >> 10));
      w += static_cast<SQLWCHAR>(0xDC00 + (c & 0x3FF));
    } else {
      w += static_cast<SQLWCHAR>(c);
    }
  }
  return w;
}

std::string text_of(SQLCHAR* t, SQLINTEGER n) {
  return n == SQL_NTS ? std::string(reinterpret_cast<char*>(t)) : std::string(reinterpret_cast<char*>(t), n);
}

// ---- native numbers ----

SQLINTEGER native_of(const char* state, SQLINTEGER native) {
  if (std::strncmp(state, "23505", 5) == 0) return 2627;
  if (std::strncmp(state, "55P03", 5) == 0) return 1222;
  if (std::strncmp(state, "40P01", 5) == 0) return 1205;
  return native;
}

// The text of statement s as PostgreSQL takes it: a select of a locking
// statement locks its rows.
std::string stmt_text(SQLHSTMT s, const std::string& text) {
  std::string t = rewrite(text);
  static const std::regex sel("^\\s*select\\b", std::regex::icase);
  if (locking(s) && std::regex_search(t, sel)) t += " FOR UPDATE";
  return t;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLPrepare(SQLHSTMT s, SQLCHAR* text, SQLINTEGER n) {
  std::string t = stmt_text(s, text_of(text, n));
  return real<SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER)>(shim_SQLPrepare)(
      s, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT s, SQLCHAR* text, SQLINTEGER n) {
  std::string t = rewrite(text_of(text, n));
  return real<SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER)>(shim_SQLExecDirect)(
      s, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT s, SQLWCHAR* text, SQLINTEGER n) {
  std::basic_string<SQLWCHAR> w = widen(stmt_text(s, narrow(text, n)));
  return real<SQLRETURN (*)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)>(shim_SQLPrepareW)(s, w.data(), SQL_NTS);
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT s, SQLWCHAR* text, SQLINTEGER n) {
  std::basic_string<SQLWCHAR> w = widen(rewrite(narrow(text, n)));
  return real<SQLRETURN (*)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)>(shim_SQLExecDirectW)(s, w.data(), SQL_NTS);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* msg, SQLSMALLINT room, SQLSMALLINT* len) {
  SQLCHAR st[6] = {};
  SQLINTEGER nat = 0;
  SQLRETURN r = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                                   SQLSMALLINT, SQLSMALLINT*)>(shim_SQLGetDiagRec)(type, h, rec, st, &nat, msg,
                                                                                   room, len);
  if (state != nullptr) std::memcpy(state, st, 6);
  if (native != nullptr) *native = native_of(reinterpret_cast<char*>(st), nat);
  return r;
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* msg, SQLSMALLINT room, SQLSMALLINT* len) {
  SQLWCHAR st[6] = {};
  SQLINTEGER nat = 0;
  SQLRETURN r = real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR*, SQLINTEGER*, SQLWCHAR*,
                                   SQLSMALLINT, SQLSMALLINT*)>(shim_SQLGetDiagRecW)(type, h, rec, st, &nat, msg,
                                                                                    room, len);
  if (state != nullptr) std::memcpy(state, st, sizeof st);
  char a[6] = {};
  for (int i = 0; i < 5; ++i) a[i] = static_cast<char>(st[i]);
  if (native != nullptr) *native = native_of(a, nat);
  return r;
}

// The native number asked alone: taken with the state of the same record.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLSMALLINT id, SQLPOINTER info,
                                  SQLSMALLINT room, SQLSMALLINT* len) {
  if (id == SQL_DIAG_NATIVE && info != nullptr)
    return SQLGetDiagRec(type, h, rec, nullptr, static_cast<SQLINTEGER*>(info), nullptr, 0, nullptr);
  return real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                            SQLSMALLINT*)>(shim_SQLGetDiagField)(type, h, rec, id, info, room, len);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLSMALLINT id, SQLPOINTER info,
                                   SQLSMALLINT room, SQLSMALLINT* len) {
  if (id == SQL_DIAG_NATIVE && info != nullptr)
    return SQLGetDiagRec(type, h, rec, nullptr, static_cast<SQLINTEGER*>(info), nullptr, 0, nullptr);
  return real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                            SQLSMALLINT*)>(shim_SQLGetDiagFieldW)(type, h, rec, id, info, room, len);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC c, SQLINTEGER attr, SQLPOINTER v, SQLINTEGER n) {
  if (attr == 1204) return SQL_SUCCESS;
  return real<SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(shim_SQLSetConnectAttr)(c, attr, v, n);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC c, SQLINTEGER attr, SQLPOINTER v, SQLINTEGER n) {
  if (attr == 1204) return SQL_SUCCESS;
  return real<SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(shim_SQLSetConnectAttrW)(c, attr, v, n);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT s, SQLINTEGER attr, SQLPOINTER v, SQLINTEGER n) {
  if (attr == 1230) return SQL_SUCCESS;
  if (attr == SQL_ATTR_CONCURRENCY) {
    set_locking(s, reinterpret_cast<intptr_t>(v) == SQL_CONCUR_LOCK);
    return SQL_SUCCESS;
  }
  return real<SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(shim_SQLSetStmtAttr)(s, attr, v, n);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT s, SQLINTEGER attr, SQLPOINTER v, SQLINTEGER n) {
  if (attr == 1230) return SQL_SUCCESS;
  if (attr == SQL_ATTR_CONCURRENCY) {
    set_locking(s, reinterpret_cast<intptr_t>(v) == SQL_CONCUR_LOCK);
    return SQL_SUCCESS;
  }
  return real<SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(shim_SQLSetStmtAttrW)(s, attr, v, n);
}

// SQL Server compares names without case; PostgreSQL keeps the folded
// names of unquoted identifiers. The catalog is the connection's database
// or another one of the list (its owners are schemas "db$owner").
SQLRETURN SQL_API SQLTables(SQLHSTMT s, SQLCHAR* cat, SQLSMALLINT ncat, SQLCHAR* sch, SQLSMALLINT nsch, SQLCHAR* tab,
                            SQLSMALLINT ntab, SQLCHAR* type, SQLSMALLINT ntype) {
  auto folded = [](SQLCHAR* t, SQLSMALLINT n) { return lower(t == nullptr ? std::string() : text_of(t, n)); };
  std::string a = folded(sch, nsch), b = folded(tab, ntab), db = folded(cat, ncat);
  if (!db.empty() && databases().count(db) != 0) a = db + "$" + a;
  return real<SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                            SQLSMALLINT)>(shim_SQLTables)(s, nullptr, 0,
                                                          sch != nullptr ? reinterpret_cast<SQLCHAR*>(a.data()) : nullptr,
                                                          SQL_NTS,
                                                          tab != nullptr ? reinterpret_cast<SQLCHAR*>(b.data()) : nullptr,
                                                          SQL_NTS, type, ntype);
}

// The DBMS version of an older server when the test asks for one.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC c, SQLUSMALLINT type, SQLPOINTER info, SQLSMALLINT room, SQLSMALLINT* len) {
  const char* ver = std::getenv("TMR_SHIM_DBMS_VER");
  if (type == SQL_DBMS_VER && ver != nullptr && *ver != '\0' && info != nullptr && room > 0) {
    std::snprintf(static_cast<char*>(info), static_cast<size_t>(room), "%s", ver);
    if (len != nullptr) *len = static_cast<SQLSMALLINT>(std::strlen(ver));
    return SQL_SUCCESS;
  }
  return real<SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)>(shim_SQLGetInfo)(
      c, type, info, room, len);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC c, SQLUSMALLINT type, SQLPOINTER info, SQLSMALLINT room, SQLSMALLINT* len) {
  const char* ver = std::getenv("TMR_SHIM_DBMS_VER");
  if (type == SQL_DBMS_VER && ver != nullptr && *ver != '\0' && info != nullptr && room > 0) {
    std::basic_string<SQLWCHAR> w = widen(ver);
    size_t n = std::min(w.size(), static_cast<size_t>(room) / sizeof(SQLWCHAR) - 1);
    std::memcpy(info, w.data(), n * sizeof(SQLWCHAR));
    static_cast<SQLWCHAR*>(info)[n] = 0;
    if (len != nullptr) *len = static_cast<SQLSMALLINT>(w.size() * sizeof(SQLWCHAR));
    return SQL_SUCCESS;
  }
  return real<SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)>(shim_SQLGetInfoW)(
      c, type, info, room, len);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE h) {
  if (type == SQL_HANDLE_STMT) set_locking(h, false);
  return real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE)>(shim_SQLFreeHandle)(type, h);
}

}  // extern "C"
