// pg_cluster.h - a throwaway PostgreSQL cluster for tests: initdb into a
// private temporary folder, the server started on a Unix socket in that
// folder (no TCP port), stopped and removed at the end.
//
// The server programs refuse to run as root, so when the test runs as root
// initdb, pg_ctl and postgres run as the `postgres` account that Debian's
// postgresql package creates (through runuser), in a folder that account
// owns. Every role connects without a password (trust) through the
// socket: clients use host=socket_dir() (libpq, psqlODBC's Servername).
//
//   PgCluster pg;                         // initdb, start (pg_ctl -w)
//   if (!pg.ok()) GTEST_SKIP();
//   pg.psql("create role app login");     // as the superuser postgres
//   ... host=pg.socket_dir() ...
//   // ~PgCluster: pg_ctl stop -m fast, folder removed
//
// NOTES
// - The folder (and the socket in it) is readable by every account, so a
//   server program the test starts as another user (a session's user under
//   the listener daemon) reaches the cluster too.
// - ok() is false when the server programs are not installed or the
//   cluster could not start; log() then tells why.
#pragma once

#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace tmr::testkit {

class PgCluster {
 public:
  PgCluster();
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  bool ok() const { return running_; }
  // The folder of the Unix socket (libpq's host).
  const std::string& socket_dir() const { return sock_; }
  // The port number in the socket's name (.s.PGSQL.PORT).
  int port() const { return 5432; }
  // The server's log and the output of the set-up steps.
  std::string log() const;

  // Runs psql -X -A -t -v ON_ERROR_STOP=1 with `sql` on its standard input,
  // as `user` on database `db`. status 0 and the rows (fields separated by
  // '|', one line each) in out when every statement ran.
  RunResult psql(const std::string& sql, const std::string& db = "postgres",
                 const std::string& user = "postgres") const;

 private:
  // Runs a server program of the cluster's bin folder as the account that
  // owns the cluster.
  RunResult as_owner(const std::vector<std::string>& words) const;

  TempDir dir_{"tmrpg"};
  std::string bin_;
  std::string sock_;
  std::string data_;
  std::string setup_log_;
  bool root_ = false;
  bool running_ = false;
};

}  // namespace tmr::testkit
