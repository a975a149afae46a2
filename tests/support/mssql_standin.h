// mssql_standin.h - the stand-in for SQL Server that stmodbc's tests run
// against: a throwaway PostgreSQL cluster (pg_cluster.h) with a database
// holding the catalog fixture of tests/sqlserver/fixture.sql, login roles
// each with a schema of its name, and an ODBC data source whose driver is
// the test shim of tests/sqlserver (it turns the driver's T-SQL into
// PostgreSQL and forwards to psqlODBC). Test-only; nothing of it is
// installed.
//
//   MssqlStandIn db({"APP"}, "secret");   // cluster, database, roles, DSN
//   if (!db.ok()) GTEST_SKIP() << db.why();
//   EnvGuard a("ODBCSYSINI", db.sysini()), b("ODBCINI", db.odbcini());
//   ... SQLConnect(dsn "tmr", "APP", "secret") ...
//
// NOTES
// - The data source is named "tmr" (the driver's default) unless another
//   name is given; env() gives ODBCSYSINI and ODBCINI for a child program.
// - psqlODBC runs with statement-level rollback (a failed statement leaves
//   the transaction open, as on SQL Server).
// - A role keeps the case of its name (SQL Server compares names without
//   case; PostgreSQL folds unquoted names to lower case), its schema is
//   the folded name, first on its search path.
// - Roles log in without checking the password (trust over the socket):
//   the password only travels through the driver.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pg_cluster.h"

namespace tmr::testkit {

class MssqlStandIn {
 public:
  MssqlStandIn(const std::vector<std::string>& users, const std::string& dsn = "tmr",
               const std::string& database = "tmr");

  bool ok() const { return ok_; }
  std::string why() const { return why_ + "\n" + pg_.log(); }
  const PgCluster& pg() const { return pg_; }
  const std::string& database() const { return db_; }
  // Folders and files of the ODBC configuration.
  std::string sysini() const { return ini_.path(); }
  std::string odbcini() const { return ini_.file("odbc.ini"); }
  // ODBCSYSINI and ODBCINI as an environment's changes.
  std::vector<std::string> env() const;
  // psql on the test database as its superuser; the rows it printed
  // ("" and the error text in *err on failure when err is given).
  std::string sql(const std::string& text, std::string* err = nullptr) const;

 private:
  PgCluster pg_;
  TempDir ini_{"tmrodbcini"};
  std::string db_;
  std::string why_;
  bool ok_ = false;
};

}  // namespace tmr::testkit
