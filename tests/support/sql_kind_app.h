// sql_kind_app.h - the application of a test whose tables are on one of
// the SQL data servers: of kind 2, the built stmora logged on as app to
// the database appdb of a PostgreSQL cluster (pg_cluster.h); of kind 4,
// the built stmodbc through the data source appdsn of the SQL Server
// stand-in (mssql_standin.h) as APP. The folder's connection file is
// written by the real tmrora or tmrodbc.
//
//   testkit::RunResult logon;
//   auto a = testkit::sql_kind_app(TK_ORACLE, programs, {TMR_STMORA, TMR_STMODBC,
//                                  TMR_TMRORA, TMR_TMRODBC}, pg, db, &logon);
//   EXPECT_EQ(logon.status, 0);
//
// NOTES
// - The cluster needs the role app (password secret) owning appdb; the
//   stand-in the user APP and the data source appdsn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/tables/tables.h"
#include "tests/support/mssql_standin.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/runtime_app.h"

namespace tmr::testkit {

// The built programs of both servers and of their connection tools.
struct SqlKindPrograms {
  std::string stmora, stmodbc, tmrora, tmrodbc;
};

inline std::unique_ptr<RuntimeApp> sql_kind_app(int kind, const RuntimePrograms& p, const SqlKindPrograms& s,
                                                const PgCluster& pg, const MssqlStandIn& db, RunResult* logon) {
  std::unique_ptr<RuntimeApp> a;
  if (kind == TK_ORACLE) {
    a = std::make_unique<RuntimeApp>(p, "stmora", s.stmora, std::vector<std::string>{"PGHOST=" + pg.socket_dir()});
    *logon = run({s.tmrora, "-b", "appdb", "-u", "app", "-p", "secret", "APP"}, a->env(), 1, "", 30000);
  } else {
    std::vector<std::string> env = {"DATASOURCE"};
    for (const std::string& e : db.env()) env.push_back(e);
    a = std::make_unique<RuntimeApp>(p, "stmodbc", s.stmodbc, env);
    *logon = run({s.tmrodbc, "-u", "APP", "-p", "secret", "-d", "appdsn", "APP"}, a->env(), 1, "", 30000);
  }
  return a;
}

}  // namespace tmr::testkit
