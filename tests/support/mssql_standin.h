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
// - Other databases of the server (add_database): the owner OWN of
//   database DB is the schema "db$own" of the one PostgreSQL database, with
//   DB's catalog in "db$dbo"; the shim turns DB.OWN.T into db$own.T. The
//   database "master" holds the type list older servers are asked
//   (master.dbo.spt_datatype_info).
// - An older server: env("08.00.2039") makes the shim report that DBMS
//   version to the driver.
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
  // ODBCSYSINI, ODBCINI and the shim's settings (the other databases;
  // with `version`, the DBMS version it reports) as an environment's
  // changes.
  std::vector<std::string> env(const std::string& version = "") const;
  // Another database `name` of the server (lower-case letters and digits)
  // with a schema for each user; false with why() when it fails.
  bool add_database(const std::string& name);
  // psql on the test database as its superuser; the rows it printed
  // ("" and the error text in *err on failure when err is given).
  std::string sql(const std::string& text, std::string* err = nullptr) const;

 private:
  PgCluster pg_;
  TempDir ini_{"tmrodbcini"};
  std::string db_;
  std::vector<std::string> users_;
  std::vector<std::string> dbs_{"master"};
  std::string why_;
  bool ok_ = false;
};

}  // namespace tmr::testkit
