// pqbench.cpp - the plain libpq side of bench/sql_table.sh, and the
// description of the table the runtime's side reads and writes.
//
// Usage: pqbench fde FILE          writes the description of ART (kind 2:
//                                  CODE integer, NOM text of 20, QTE
//                                  integer; key ARTK unique on CODE)
//        pqbench loop CONNINFO N   N inserts into art_pq (one prepared
//                                  statement, one transaction), then every
//                                  row read back, then every row read by
//                                  its key (one prepared select), then N
//                                  more inserts each under its savepoint
//                                  (savepoint, insert, release in one
//                                  pipeline); prints "insert <rows/s> read
//                                  <rows/s> bykey <rows/s> savepoint <rows/s>"
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/tables/tables.h"
#include "data/table_open/fde_testkit.h"

using namespace tmr;

namespace {

int usage(std::FILE* out, int status) {
  std::fprintf(out, "usage: pqbench fde FILE | pqbench loop CONNINFO N\n");
  return status;
}

bool command(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) std::fprintf(stderr, "pqbench: %s: %s", sql, PQerrorMessage(c));
  PQclear(r);
  return ok;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int loop(const char* conninfo, long n) {
  PGconn* c = PQconnectdb(conninfo);
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "pqbench: connect: %s", PQerrorMessage(c));
    PQfinish(c);
    return 1;
  }
  PGresult* p = PQprepare(c, "ins", "insert into art_pq (code_0, nom_0, qte_0) values ($1, $2, $3)", 3, nullptr);
  bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
  PQclear(p);
  auto t0 = std::chrono::steady_clock::now();
  ok = ok && command(c, "BEGIN");
  for (long i = 1; ok && i <= n; ++i) {
    std::string code = std::to_string(i), nom = "article", qte = std::to_string(i % 97);
    const char* v[3] = {code.c_str(), nom.c_str(), qte.c_str()};
    PGresult* r = PQexecPrepared(c, "ins", 3, v, nullptr, nullptr, 0);
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) std::fprintf(stderr, "pqbench: insert: %s", PQerrorMessage(c));
    PQclear(r);
  }
  ok = ok && command(c, "COMMIT");
  double ins = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  PGresult* r = PQexec(c, "select code_0, nom_0, qte_0 from art_pq order by code_0");
  long rows = 0, bytes = 0;
  if (ok && PQresultStatus(r) == PGRES_TUPLES_OK) {
    rows = PQntuples(r);
    for (long i = 0; i < rows; ++i)
      for (int f = 0; f < 3; ++f) bytes += static_cast<long>(std::strlen(PQgetvalue(r, static_cast<int>(i), f)));
  } else {
    ok = false;
  }
  PQclear(r);
  double rd = seconds_since(t0);
  p = PQprepare(c, "key", "select code_0, nom_0, qte_0 from art_pq where code_0 = $1", 1, nullptr);
  ok = ok && PQresultStatus(p) == PGRES_COMMAND_OK;
  PQclear(p);
  t0 = std::chrono::steady_clock::now();
  long found = 0;
  for (long i = 1; ok && i <= n; ++i) {
    std::string code = std::to_string(i);
    const char* v[1] = {code.c_str()};
    r = PQexecPrepared(c, "key", 1, v, nullptr, nullptr, 0);
    ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok && PQntuples(r) == 1 && PQgetvalue(r, 0, 1)[0] != 0) ++found;
    PQclear(r);
  }
  double key = seconds_since(t0);
  // N more inserts in the form stmora sends a statement of a transaction:
  // its savepoint, the prepared insert and the release in one pipeline,
  // one round trip and one answer read a row.
  t0 = std::chrono::steady_clock::now();
  ok = ok && command(c, "BEGIN");
  for (long i = n + 1; ok && i <= 2 * n; ++i) {
    std::string code = std::to_string(i), nom = "article", qte = std::to_string(i % 97);
    const char* v[3] = {code.c_str(), nom.c_str(), qte.c_str()};
    ok = PQenterPipelineMode(c) == 1 &&
         PQsendQueryParams(c, "SAVEPOINT s", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
         PQsendQueryPrepared(c, "ins", 3, v, nullptr, nullptr, 0) == 1 &&
         PQsendQueryParams(c, "RELEASE SAVEPOINT s", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
         PQpipelineSync(c) == 1;
    for (bool sync = false; ok && !sync;) {
      r = PQgetResult(c);
      if (r == nullptr) continue;  // the end of one command's results
      ExecStatusType t = PQresultStatus(r);
      sync = t == PGRES_PIPELINE_SYNC;
      ok = sync || t == PGRES_COMMAND_OK;
      if (!ok) std::fprintf(stderr, "pqbench: pipelined insert: %s", PQerrorMessage(c));
      PQclear(r);
    }
    ok = ok && PQexitPipelineMode(c) == 1;
  }
  ok = ok && command(c, "COMMIT");
  double sp = seconds_since(t0);
  PQfinish(c);
  if (!ok || rows != n || bytes == 0 || found != n) return 1;
  std::printf("insert %.0f read %.0f bykey %.0f savepoint %.0f\n", n / (ins > 0 ? ins : 1e-9),
              n / (rd > 0 ? rd : 1e-9), n / (key > 0 ? key : 1e-9), n / (sp > 0 ? sp : 1e-9));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-?") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage(stdout, 0);
  if (argc == 3 && std::strcmp(argv[1], "fde") == 0) {
    FdeFixture f;
    f.abbr = "ART";
    f.kind = TK_ORACLE;
    f.path = "";
    f.fields = {{"CODE", 302, 0, 1}, {"NOM", 306, 20, 1}, {"QTE", 302, 0, 1}};
    f.reclen = 4 + 20 + 4;
    f.keys = {{"ARTK", 1, {{1}}}};
    std::ofstream out(argv[2], std::ios::binary);
    out << f.bytes();
    return out.good() ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "loop") == 0) return loop(argv[2], std::strtol(argv[3], nullptr, 10));
  if (argc >= 2 && argv[1][0] == '-') std::fprintf(stderr, "pqbench: unknown option %s\n", argv[1]);
  return usage(stderr, 1);
}
