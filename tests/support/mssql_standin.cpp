// mssql_standin.cpp - the SQL Server stand-in of stmodbc's tests
// (mssql_standin.h).
#include "tests/support/mssql_standin.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tmr::testkit {

// pg_ is built before this body, so the cluster has already started or failed; each step stops at
// its first failure with why_ set and ok_ left false.
MssqlStandIn::MssqlStandIn(const std::vector<std::string>& users, const std::string& dsn,
                           const std::string& database)
    : db_(database), users_(users) {
  if (!pg_.ok()) {
    why_ = "no PostgreSQL cluster";
    return;
  }
  // A missing and an empty fixture file both leave the text empty.
  std::ifstream f(TMR_MSSQL_FIXTURE);
  std::stringstream fixture;
  fixture << f.rdbuf();
  if (fixture.str().empty()) {
    why_ = "no fixture " TMR_MSSQL_FIXTURE;
    return;
  }
  // The database must exist before the fixture can run inside it, so it is made in its own psql
  // run on the default database.
  RunResult r = pg_.psql("create database " + db_ + ";\n");
  if (r.status != 0) {
    why_ = "create database: " + r.err;
    return;
  }
  std::string setup = fixture.str();
  // "$user" resolves to the connected role's name, so a role finds its own schema before dbo.
  setup += "alter database " + db_ + " set search_path = \"$user\", dbo, public;\n";
  // Role names are quoted and keep their case; schema names are not and get folded: user APP gives
  // role "APP", schema app, search path app, dbo, public.
  for (const std::string& u : users)
    setup += "create role \"" + u + "\" login;\ncreate schema " + u + " authorization \"" + u +
             "\";\nalter role \"" + u + "\" in database " + db_ + " set search_path = " + u + ", dbo, public;\n";
  r = pg_.psql(setup, db_);
  if (r.status != 0) {
    why_ = "fixture: " + r.err;
    return;
  }
  std::error_code ec;
  // The folder opens to every account; the two files below become owner read-write, group and
  // others read.
  std::filesystem::permissions(ini_.path(), std::filesystem::perms::all, ec);
  ini_.write("odbcinst.ini", "[MssqlShim]\nDescription = SQL Server stand-in (tests)\nDriver = " TMR_MSSQL_SHIM
                             "\nUsageCount = 1\n");
  ini_.write("odbc.ini", "[" + dsn + "]\nDriver = MssqlShim\nServername = " + pg_.socket_dir() +
                             "\nPort = " + std::to_string(pg_.port()) + "\nDatabase = " + db_ +
                             "\nProtocol = 7.4-2\nByteaAsLongVarBinary = 1\nUseServerSidePrepare = 1\n"
                             "UseDeclareFetch = 0\nMaxVarcharSize = 8000\n");
  for (const char* name : {"odbcinst.ini", "odbc.ini"})
    std::filesystem::permissions(ini_.file(name),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
  ok_ = true;
}

std::vector<std::string> MssqlStandIn::env(const std::string& version) const {
  std::string dbs;
  // dbs_ starts with master, so after add_database("sales") the value is master,sales.
  for (const std::string& d : dbs_) dbs += (dbs.empty() ? "" : ",") + d;
  std::vector<std::string> e = {"ODBCSYSINI=" + sysini(), "ODBCINI=" + odbcini(), "TMR_SHIM_DATABASES=" + dbs};
  if (!version.empty()) e.push_back("TMR_SHIM_DBMS_VER=" + version);
  return e;
}

bool MssqlStandIn::add_database(const std::string& name) {
  std::string setup = "create schema \"" + name + "$dbo\";\ngrant usage on schema \"" + name +
                      "$dbo\" to public;\nselect dbo.tmr_catalog('" + name + "$dbo', '" + name + "');\n" +
                      "create view \"" + name + "$dbo\".SS_NOCOL as select nocol from dbo.SS_NOCOL;\n" +
                      "grant select on \"" + name + "$dbo\".SS_NOCOL to public;\n";
  for (const std::string& u : users_) {
    std::string lc;
    // Folded by hand to match the user schemas: user APP and database sales give schema
    // "sales$app" owned by role "APP".
    for (char c : u) lc += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    setup += "create schema \"" + name + "$" + lc + "\" authorization \"" + u + "\";\n";
  }
  std::string err;
  // Failure shows only through err, which sql sets to "" on success.
  sql(setup, &err);
  if (!err.empty()) {
    why_ = "database " + name + ": " + err;
    return false;
  }
  // Recorded only on success, so env lists only databases whose schemas exist.
  dbs_.push_back(name);
  return true;
}

std::string MssqlStandIn::sql(const std::string& text, std::string* err) const {
  RunResult r = pg_.psql(text, db_);
  // The returned text is "" on failure, so only err tells a failure from no rows.
  if (err != nullptr) *err = r.status == 0 ? "" : r.err + r.out;
  return r.status == 0 ? r.out : "";
}

}  // namespace tmr::testkit
