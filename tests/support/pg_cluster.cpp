// pg_cluster.cpp - the throwaway PostgreSQL cluster of the tests
// (pg_cluster.h).
#include "tests/support/pg_cluster.h"

#include <filesystem>
#include <system_error>

#include "core/err/error.h"
#include "core/sys/sys.h"

namespace tmr::testkit {

namespace {

namespace fs = std::filesystem;

// The bin folder of the newest PostgreSQL installed (Debian keeps each
// major version under /usr/lib/postgresql/N), or "".
std::string pg_bin() {
  std::error_code ec;
  int best = -1;
  std::string bin;
  // Only folders named by digits count; the highest whose bin holds both initdb and pg_ctl wins:
  // with 14 and 16 complete, 16 is chosen.
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string name = e.path().filename().string();
    // The empty check keeps stoi from seeing "".
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    int v = std::stoi(name);
    if (v > best && fs::exists(e.path() / "bin" / "initdb", ec) && fs::exists(e.path() / "bin" / "pg_ctl", ec)) {
      best = v;
      bin = (e.path() / "bin").string();
    }
  }
  return bin;
}

}  // namespace

PgCluster::PgCluster() {
  bin_ = pg_bin();
  // On each early return running_ stays false, so ok() is false and the destructor stops nothing.
  if (!dir_.ok() || bin_.empty()) {
    setup_log_ = "PostgreSQL server programs not found under /usr/lib/postgresql";
    return;
  }
  std::error_code ec;
  // The folder is traversable by every account (the socket lives in it).
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec, ec);
  sock_ = dir_.path();
  data_ = dir_.file("data");
  root_ = sys_euid() == 0;
  if (root_) {
    SysUser pg;
    if (sys_user_lookup("postgres", &pg) < 0) {
      raz_err();
      setup_log_ = "running as root and no postgres account to run the server";
      return;
    }
    // As root the folder goes to postgres, which must create the data folder and socket inside it.
    if (sys_chown_file(dir_.path().c_str(), pg.uid, pg.gid) < 0) {
      raz_err();
      setup_log_ = "cannot give the cluster folder to postgres";
      return;
    }
  }
  // Trust authentication lets psql below connect without a password; --no-sync skips flushing the
  // new files to disk.
  RunResult r = as_owner({bin_ + "/initdb", "-D", data_, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                          "--locale=C", "--no-sync"});
  setup_log_ += r.out + r.err;
  if (r.status != 0) return;
  // An empty listen_addresses leaves the server on the socket in sock_ alone.
  std::string opts = "-c listen_addresses='' -k " + sock_ + " -c fsync=off -c max_connections=40";
  // -w waits up to 60 seconds for the server to come up, so running_ reflects a started server.
  r = as_owner({bin_ + "/pg_ctl", "-D", data_, "-l", dir_.file("server.log"), "-o", opts, "-w", "-t", "60", "start"});
  setup_log_ += r.out + r.err;
  running_ = r.status == 0;
}

PgCluster::~PgCluster() {
  if (running_) as_owner({bin_ + "/pg_ctl", "-D", data_, "-m", "fast", "-w", "-t", "60", "stop"});
}

RunResult PgCluster::as_owner(const std::vector<std::string>& words) const {
  std::vector<std::string> cmd;
  // Under root each command is prefixed to run as postgres; otherwise it runs as the test's
  // account.
  if (root_) cmd = {"/usr/sbin/runuser", "-u", "postgres", "--"};
  cmd.insert(cmd.end(), words.begin(), words.end());
  // The server programs change to the folder they work in; the caller's
  // folder may be closed to the postgres account.
  RunResult r = run(cmd, {"PGDATA=" + data_}, 1, "", 90000);
  raz_err();
  return r;
}

std::string PgCluster::log() const { return setup_log_ + dir_.read("server.log"); }

RunResult PgCluster::psql(const std::string& sql, const std::string& db, const std::string& user) const {
  // -X skips any psqlrc, -A and -t print bare rows, and ON_ERROR_STOP ends psql at the first
  // failing statement with a non-zero status.
  RunResult r = run({bin_ + "/psql", "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1", "-h", sock_, "-p",
                     std::to_string(port()), "-U", user, "-d", db},
                    {"PGOPTIONS", "PGPASSWORD"}, 1, sql);
  raz_err();
  return r;
}

}  // namespace tmr::testkit
