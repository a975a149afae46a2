// odbcbench.cpp - stmodbc through the runtime beside a plain ODBC loop on
// the same data source: N rows read by a 4GL For loop (tamrol, its
// launcher and the built stmodbc) against the same rows fetched by an ODBC
// fetch loop, and M rows written in one transaction by the 4GL Write
// against prepared inserts in one transaction; the runtime's side with
// the servers' trace of the installation and with it switched off. Then,
// trace off, a For loop with a condition the database evaluates against
// the same select, and reads by key against one prepared select. Both go through unixODBC,
// the SQL Server stand-in of tests/sqlserver and psqlODBC to a throwaway
// PostgreSQL cluster. The runtime's side runs on the rings (the
// launcher's default) and on the pipes (TMRPIPES=1). Prints the rows/s of
// both sides and their ratios.
//
//   odbcbench [N [M [only]]]   (default 100000 and 10000)
//
// `only` (for, key or write) runs that part alone on the rings, trace off,
// its table filled by the direct loop: a run to profile (perf record -g).
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "data/table_open/fde_testkit.h"
#include "tests/support/mssql_standin.h"
#include "tests/support/program_run.h"
#include "tests/support/runtime_app.h"

namespace {

using tmr::testkit::RunResult;

constexpr int kWaitMs = 600000;

double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int fail(const std::string& what) {
  std::fprintf(stderr, "odbcbench: %s\n", what.c_str());
  return 1;
}

using tmr::FdeFixture;

// The direct side: the same data source through unixODBC, in this process.
struct Direct {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string error;
  ~Direct() {
    if (dbc != SQL_NULL_HDBC) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  bool check(SQLRETURN r, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (SQL_SUCCEEDED(r)) return true;
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    error = std::string(what) + ": " + reinterpret_cast<char*>(state) + " " + reinterpret_cast<char*>(text);
    return false;
  }
  bool connect(const char* dsn) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string cs = std::string("DSN=") + dsn + ";UID=APP;PWD=secret";
    return check(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT),
                 SQL_HANDLE_DBC, dbc, "connect");
  }
  // Every row of the table fetched into bound columns. Returns the rows.
  long read() { return query("select code_0, nom_0, qte_0 from app.bench order by code_0"); }
  // The rows of `q` fetched into bound columns. Returns the rows.
  long query(const char* q) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
    if (!check(SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(q)), SQL_NTS), SQL_HANDLE_STMT, h,
               "select")) {
      SQLFreeHandle(SQL_HANDLE_STMT, h);
      return -1;
    }
    SQLINTEGER code = 0, qte = 0;
    char nom[32] = {};
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindCol(h, 1, SQL_C_SLONG, &code, 0, &i1);
    SQLBindCol(h, 2, SQL_C_CHAR, nom, sizeof nom, &i2);
    SQLBindCol(h, 3, SQL_C_SLONG, &qte, 0, &i3);
    long n = 0;
    SQLRETURN r;
    while ((r = SQLFetch(h)) == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) ++n;
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return n;
  }
  // k rows read by key (codes 1..k) with one prepared select. Returns the
  // rows found.
  long bykey(long k) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
    const char* q = "select code_0, nom_0, qte_0 from app.bench where code_0 = ?";
    if (!check(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(q)), SQL_NTS), SQL_HANDLE_STMT, h,
               "prepare")) {
      SQLFreeHandle(SQL_HANDLE_STMT, h);
      return -1;
    }
    SQLINTEGER key = 0, code = 0, qte = 0;
    char nom[32] = {};
    SQLLEN i1 = 0, i2 = 0, i3 = 0;
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr);
    SQLBindCol(h, 1, SQL_C_SLONG, &code, 0, &i1);
    SQLBindCol(h, 2, SQL_C_CHAR, nom, sizeof nom, &i2);
    SQLBindCol(h, 3, SQL_C_SLONG, &qte, 0, &i3);
    long n = 0;
    for (long i = 1; i <= k; ++i) {
      key = static_cast<SQLINTEGER>(i);
      if (!check(SQLExecute(h), SQL_HANDLE_STMT, h, "select by key")) break;
      if (SQL_SUCCEEDED(SQLFetch(h))) ++n;
      SQLFreeStmt(h, SQL_CLOSE);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return n;
  }
  // m rows inserted by one prepared insert in one transaction.
  bool insert(long m, long from) {
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLHSTMT h = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
    const char* q = "insert into app.bench (code_0, nom_0, qte_0) values (?, ?, ?)";
    bool ok = check(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(q)), SQL_NTS), SQL_HANDLE_STMT, h,
                    "prepare");
    SQLINTEGER code = 0, qte = 0;
    char nom[32] = {};
    SQLLEN inom = SQL_NTS;
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &code, 0, nullptr);
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, nom, sizeof nom, &inom);
    SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &qte, 0, nullptr);
    for (long i = 0; ok && i < m; ++i) {
      code = static_cast<SQLINTEGER>(from + i);
      qte = static_cast<SQLINTEGER>(i % 97);
      std::snprintf(nom, sizeof nom, "article %ld", from + i);
      ok = check(SQLExecute(h), SQL_HANDLE_STMT, h, "insert");
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    ok = ok && check(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc, "commit");
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0)) {
    std::printf("usage: odbcbench [rows read [rows written [for|key|write]]]\n");
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-') {
    std::fprintf(stderr, "odbcbench: unknown option %s\n", argv[1]);
    return 1;
  }
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const long m = argc > 2 ? std::atol(argv[2]) : 10000;
  const std::string only = argc > 3 ? argv[3] : "";
  if (n < 1 || m < 1) return fail("the row counts must be positive");
  if (!only.empty() && only != "for" && only != "key" && only != "write")
    return fail("the part to run alone is for, key or write");
  tmr::testkit::MssqlStandIn db({"APP"}, "benchdsn");
  if (!db.ok()) return fail(db.why());
  std::string err;
  db.sql("set role \"APP\";\n"
         "create table app.bench (code_0 int not null, nom_0 varchar(20) not null, qte_0 int not null,"
         " rowid int generated by default as identity, constraint bench_rowid primary key (rowid));\n"
         "create unique index bench_bk on app.bench (code_0);\n"
         "reset role;\n"
         "insert into dbo.SS_SEQUENCE values ('BENCH', 'APP', 1);\n",
         &err);
  if (!err.empty()) return fail(err);
  std::vector<std::string> env = {"DATASOURCE"};
  for (const std::string& e : db.env()) env.push_back(e);
  tmr::testkit::RuntimeApp app({TMR_BINARY_DIR, TMR_INSTALL_TREE, TMR_PRCOMP, TMR_TAMROL}, "stmodbc", TMR_STMODBC,
                               env);
  if (!app.why().empty()) return fail(app.why());
  FdeFixture f;
  f.abbr = "BEN";
  f.kind = tmr::TK_ODBC;
  f.path = "";
  f.fields = {{"CODE", 302, 0, 1}, {"NOM", 306, 20, 1}, {"QTE", 302, 0, 1}};
  f.reclen = 4 + 20 + 4;
  f.keys = {{"BK", 1, {{1}}}};
  app.put("APP/FIL/BENCH.fde", f.bytes());
  RunResult r = tmr::testkit::run({TMR_TMRODBC, "-u", "APP", "-p", "secret", "-d", "benchdsn", "APP"}, app.env(), 1,
                                  "", kWaitMs);
  if (r.status != 0) return fail("tmrodbc: " + r.out + r.err);
  for (const std::string& e : db.env()) putenv(strdup(e.c_str()));

  // The runtime's side runs with the servers' trace of the installation
  // (the default: every request writes its lines) and with it switched off
  // (TMRTRA set empty), on the rings and on the pipes; the direct loop has
  // none.
  const std::vector<std::string> traced = {"TMRTRA", "TMRPIPES"}, quiet = {"TMRTRA=", "TMRPIPES"},
                                 piped = {"TMRTRA=", "TMRPIPES=1"};
  auto timed = [&](const std::vector<std::string>& how, RunResult* out) {
    double t = now_s();
    *out = app.run(how);
    return now_s() - t;
  };
  // One program compiled, then run once per way; each run must write
  // `want` (empty: anything) to OUT. The seconds of each run.
  auto runs = [&](const std::string& src, const std::vector<std::vector<std::string>>& ways, const std::string& want,
                  const char* what, std::vector<double>* secs, std::string* got) {
    if ((r = app.menu(src)).status != 0) return fail(std::string("prcomp: ") + r.out);
    for (const auto& how : ways) {
      secs->push_back(timed(how, &r));
      if (r.status != 0 || app.output().empty() || (!want.empty() && app.output() != want))
        return fail(std::string("tamrol (") + what + "): " + r.err + app.output() + app.traces());
      if (got != nullptr) *got = app.output();
    }
    return 0;
  };
  Direct d;
  if (!d.connect("benchdsn")) return fail(d.error);

  // Writes: the 4GL in one transaction, once per way (codes 1..m, m+1..2m,
  // 2m+1..3m), then the direct loop (3m+1..4m).
  auto writes = [&](long from) {
    return "#<TmrTL> @(#) 1.0.0.0 Bench\nInteger i\nTrbegin \"BENCH\" [B]\nFor i = " + std::to_string(from) +
           " To " + std::to_string(from + m - 1) +
           "\n  [B]CODE = i\n  [B]NOM = \"article \" + num$(i)\n  [B]QTE = mod(i, 97)\n  Write [B]\nNext i\n"
           "Commit\nFile \"BENCH\" [B]\nOpeno \"OUT\", 0\nWrseq nbrecord([B])\nOpeno \"\"\nEnd\n";
  };
  const std::vector<std::vector<std::string>> wways =
      only.empty() ? std::vector<std::vector<std::string>>{traced, quiet, piped}
                   : std::vector<std::vector<std::string>>{quiet};
  std::vector<double> tw, tr;
  double dw = 0, dr = 0;
  if (only.empty() || only == "write") {
    for (size_t w = 0; w < wways.size(); ++w) {
      long from = static_cast<long>(w) * m + 1;
      if (runs(writes(from), {wways[w]}, std::to_string(from + m - 1) + "\n", "writes", &tw, nullptr) != 0) return 1;
    }
    if (only == "write") return std::printf("write: %.0f rows/s\n", m / tw[0]) < 0;
    double t0 = now_s();
    if (!d.insert(m, 3 * m + 1)) return fail(d.error);
    dw = now_s() - t0;
  }

  // Reads: up to n rows in the table, then both sides read them all.
  long have = 0;
  if (only.empty()) have = 4 * m;
  if (n > have && !d.insert(n - have, have + 1)) return fail(d.error);
  const long rows = n > have ? n : have;
  std::string rd = "#<TmrTL> @(#) 1.0.0.0 Bench\nInteger k, s\nFile \"BENCH\" [B]\nFor [B]\n  k = k + 1\n"
                   "  s = s + [B]QTE\nNext\nOpeno \"OUT\", 0\nWrseq k\nOpeno \"\"\nEnd\n";
  if (only.empty() || only == "for") {
    if (runs(rd, only.empty() ? std::vector<std::vector<std::string>>{traced, quiet, piped}
                              : std::vector<std::vector<std::string>>{quiet},
             std::to_string(rows) + "\n", "reads", &tr, nullptr) != 0)
      return 1;
    if (only == "for") return std::printf("for: %.0f rows/s\n", rows / tr[0]) < 0;
    double t0 = now_s();
    long got = d.read();
    dr = now_s() - t0;
    if (got != rows) return fail("direct read: " + std::to_string(got) + " rows " + d.error);
  }

  // Reads by key: each of the first k codes read with Read ... = key.
  const long k = rows < 5000 ? rows : 5000;
  std::string bk = "#<TmrTL> @(#) 1.0.0.0 Bench\nInteger i, s\nFile \"BENCH\" [B]\nFor i = 1 To " +
                   std::to_string(k) + "\n  Read [B]BK = i\n  If fstat = 0 Then\n    s = s + 1\n  Endif\nNext i\n"
                   "Openo \"OUT\", 0\nWrseq s\nOpeno \"\"\nEnd\n";
  std::vector<double> tk;
  if (runs(bk, only.empty() ? std::vector<std::vector<std::string>>{quiet, piped}
                            : std::vector<std::vector<std::string>>{quiet},
           std::to_string(k) + "\n", "by key", &tk, nullptr) != 0)
    return 1;
  if (only == "key") return std::printf("by key: %.0f rows/s\n", k / tk[0]) < 0;
  double t0 = now_s();
  long got = d.bykey(k);
  double dk = now_s() - t0;
  if (got != k) return fail("direct by key: " + std::to_string(got) + " rows " + d.error);

  // A read with a condition the database evaluates: about half the rows.
  std::string wh = "#<TmrTL> @(#) 1.0.0.0 Bench\nInteger k\nFile \"BENCH\" [B]\nFor [B] Where [B]QTE < 48\n"
                   "  k = k + 1\nNext\nOpeno \"OUT\", 0\nWrseq k\nOpeno \"\"\nEnd\n";
  std::vector<double> tc;
  std::string hits;
  if (runs(wh, {quiet, piped}, "", "where", &tc, &hits) != 0) return 1;
  t0 = now_s();
  got = d.query("select code_0, nom_0, qte_0 from app.bench where qte_0 < 48 order by code_0");
  double dc = now_s() - t0;
  if (std::to_string(got) + "\n" != hits) return fail("direct where: " + std::to_string(got) + " rows, 4GL " + hits);

  // The runtime's start: a session that opens the table and reads one row
  // (logon, launcher, stmodbc's connection), taken off for the second ratio.
  std::string st = "#<TmrTL> @(#) 1.0.0.0 Bench\nFile \"BENCH\" [B]\nRead [B] First\nOpeno \"OUT\", 0\n"
                   "Wrseq fstat\nOpeno \"\"\nEnd\n";
  std::vector<double> ts;
  if (runs(st, {quiet}, "0\n", "start", &ts, nullptr) != 0) return 1;
  const double start = ts[0];
  std::printf("tamrol start, open and one read: %.3f s (taken off in the ratios in brackets)\n", start);
  std::printf("%-24s %-30s %-30s %-19s %s\n", "", "rings: rows/s  ratio", "pipes: rows/s  ratio",
              "ODBC loop: rows/s", "aim");
  auto line = [start](const char* what, double count, double rings, double pipes, double theirs, const char* aim) {
    auto side = [&](double mine) {
      char b[64];
      if (mine < 0) return std::string("");
      double rest = mine - start > 0 ? mine - start : mine;
      std::snprintf(b, sizeof b, "%9.0f  %5.2fx (%5.2fx)", count / mine, theirs / mine, theirs / rest);
      return std::string(b);
    };
    std::printf("%-24s %-30s %-30s %9.0f           %s\n", what, side(rings).c_str(), side(pipes).c_str(),
                count / theirs, aim);
  };
  line("stmodbc read, trace:", rows, tr[0], -1, dr, "aim >= 0.2");
  line("stmodbc read:", rows, tr[1], tr[2], dr, "aim >= 0.2");
  line("stmodbc insert, trace:", m, tw[0], -1, dw, "aim >= 0.5");
  line("stmodbc insert:", m, tw[1], tw[2], dw, "aim >= 0.5");
  line("read where:", static_cast<double>(std::atol(hits.c_str())), tc[0], tc[1], dc, "(QTE < 48)");
  line("read by key:", k, tk[0], tk[1], dk, "");
  return 0;
}
