// sql_kind_app.h - the application of a test whose tables are on one of
// the SQL data servers: of kind 2, the built stmora logged on as app to
// the database appdb of a PostgreSQL cluster (pg_cluster.h); of kind 4,
// the built stmodbc through the data source appdsn of the SQL Server
// stand-in (mssql_standin.h) as APP. The folder's connection file is
// written by the real tmrora or tmrodbc.
//
//   static SqlPeers* peers_;                   // a test suite's, made once
//   peers_ = new testkit::SqlPeers(true);      // both kinds; false: kind 2 alone
//   if (std::string why = peers_->why(); !why.empty()) GTEST_SKIP() << why;
//   testkit::RunResult logon;
//   auto a = testkit::sql_kind_app(TK_ORACLE, programs, {TMR_STMORA, TMR_STMODBC,
//                                  TMR_TMRORA, TMR_TMRODBC}, *peers_, &logon);
//   EXPECT_EQ(logon.status, 0);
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

// The servers of both kinds: a cluster with the role app (password
// secret) owning the database appdb, and, when asked, the stand-in with the
// user APP and the data source appdsn.
struct SqlPeers {
  explicit SqlPeers(bool odbc) {
    if (pg.ok()) pg.psql("create role app login password 'secret'; create database appdb owner app;");
    if (odbc) db = std::make_unique<MssqlStandIn>(std::vector<std::string>{"APP"}, "appdsn");
  }
  // Why a test cannot run on them; "" when it can.
  std::string why() const {
    if (!pg.ok()) return pg.log();
    if (db != nullptr && !db->ok()) return db->why();
    return "";
  }

  PgCluster pg;
  std::unique_ptr<MssqlStandIn> db;
};

inline std::unique_ptr<RuntimeApp> sql_kind_app(int kind, const RuntimePrograms& p, const SqlKindPrograms& s,
                                                const SqlPeers& peers, RunResult* logon) {
  std::unique_ptr<RuntimeApp> a;
  if (kind == TK_ORACLE) {
    a = std::make_unique<RuntimeApp>(p, "stmora", s.stmora,
                                     std::vector<std::string>{"PGHOST=" + peers.pg.socket_dir()});
    *logon = run({s.tmrora, "-b", "appdb", "-u", "app", "-p", "secret", "APP"}, a->env(), 1, "", 30000);
  } else {
    std::vector<std::string> env = {"DATASOURCE"};
    for (const std::string& e : peers.db->env()) env.push_back(e);
    a = std::make_unique<RuntimeApp>(p, "stmodbc", s.stmodbc, env);
    *logon = run({s.tmrodbc, "-u", "APP", "-p", "secret", "-d", "appdsn", "APP"}, a->env(), 1, "", 30000);
  }
  return a;
}

}  // namespace tmr::testkit
