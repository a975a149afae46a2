// sql_oracle_process_test.cpp - random table programs (sql_oracle.h) run
// by the real tamrol on tables of kind 2 (the built stmora on a
// PostgreSQL cluster the test starts) and of kind 4 (the built stmodbc
// through unixODBC and the SQL Server stand-in), the tables made by the
// real tabsync. What each program writes, and the rows that psql finds in
// the database after it, must be what the generator's model says.
//
// The fixed set of seeds runs in ctest. The long run (scripts/sql_oracle)
// gives its own through the environment:
//   SQL_ORACLE_SEEDS=first:count   the seeds (or a list: 3,17,40)
//   SQL_ORACLE_KINDS=2,4           the kinds
//   SQL_ORACLE_ALL=1               draw the shapes of the faults still open too
//   SQL_ORACLE_DRAW=name,...       draw those of these faults (sql_oracle.h kFaults)
//   SQL_ORACLE_SHOW=1              print every program
//   SQL_ORACLE_TRACES=folder       keep the servers' traces of each program that differed
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tables/tables.h"
#include "tests/sql_oracle/sql_oracle.h"
#include "tests/support/app_testkit.h"
#include "tests/support/mssql_standin.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/runtime_app.h"
#include "tests/support/sql_kind_app.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace so = testkit::sqloracle;

constexpr int kWaitMs = 30000;

// The tables' sources, kind + 1 on the fourth line.
std::string ort_srf(int kind) {
  return "#<TmrFL> @(#) 1.0.0.0 Oracle\nORT\n\n" + std::to_string(kind + 1) +
         "\n5\nCODE\t3\t0\t1\t\nQTE\t3\t0\t1\t\nMNT\t4\t7.3\t1\t\nLIB\t7\t10\t1\t\nDAT\t8\t0\t1\t\n"
         "1\nORTK\t2\tCODE\n";
}
std::string orl_srf(int kind) {
  return "#<TmrFL> @(#) 1.0.0.0 Oracle\nORL\n\n" + std::to_string(kind + 1) +
         "\n2\nREF\t3\t0\t1\t\nNOM\t7\t10\t1\t\n1\nORLK\t2\tREF\n";
}

// The rows of both tables as the model writes them.
const char* kOrtRows =
    "select code_0, qte_0, trim_scale(mnt_0), '[' || lib_0 || ']', to_char(dat_0, 'YYYY-MM-DD')"
    " from app.ort order by code_0;";
const char* kOrlRows = "select ref_0, '[' || nom_0 || ']' from app.orl order by ref_0;";

std::string env_or(const char* name, const std::string& dflt) {
  const char* v = std::getenv(name);
  return v && *v ? v : dflt;
}

class SqlOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peers_ = new testkit::SqlPeers(true);
    if (!peers_->why().empty()) return;
    testkit::PgCluster& pg = peers_->pg;
    pg.psql("create role app_tmr; create role app_tmr_sys;");
    pg.psql("create schema app authorization app;", "appdb");
    pg.psql("create procedure spq5_app_prop_grant(o text, t text) language sql as 'select 1';", "appdb", "app");
    peers_->db->sql("drop role if exists app_tmr; create role app_tmr;");
  }
  static void TearDownTestSuite() {
    for (auto& a : apps_) a.reset();
    delete peers_;
    peers_ = nullptr;
  }
  void SetUp() override {
    if (std::string why = peers_->why(); !why.empty()) GTEST_SKIP() << why;
  }

  // psql on the database of `kind`; the rows, or "error: ..." on failure.
  static std::string sql(int kind, const std::string& text) {
    if (kind == TK_ORACLE) {
      testkit::RunResult r = peers_->pg.psql(text, "appdb", "app");
      return r.status == 0 ? r.out : "error: " + r.err;
    }
    std::string err;
    std::string out = peers_->db->sql("set role \"APP\";\n" + text + "\nreset role;\n", &err);
    return err.empty() ? out : "error: " + err;
  }

  // The application whose tables ORT and ORL are of `kind`, made by
  // tabsync at its first use.
  testkit::RuntimeApp* app(int kind) {
    std::unique_ptr<testkit::RuntimeApp>& a = apps_[kind];
    if (!a) a = make_app(kind);
    return a.get();
  }
  std::unique_ptr<testkit::RuntimeApp> make_app(int kind) {
    testkit::RunResult r;
    std::unique_ptr<testkit::RuntimeApp> a = testkit::sql_kind_app(
        kind, {TMR_BINARY_DIR, TMR_INSTALL_TREE, TMR_PRCOMP, TMR_TAMROL},
        {TMR_STMORA, TMR_STMODBC, TMR_TMRORA, TMR_TMRODBC}, *peers_, &r);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(a->why(), "");
    EXPECT_EQ(sql(kind, "drop table if exists app.ort; drop table if exists app.orl;"), "");
    a->put("APP/FIL/ORT.srf", ort_srf(kind));
    a->put("APP/FIL/ORL.srf", orl_srf(kind));
    for (const char* t : {"ORT", "ORL"}) {
      r = testkit::run({TMR_TABSYNC, "-s", "APP", t}, a->env(), 1, "", kWaitMs);
      EXPECT_EQ(r.status, 0) << r.out << r.err << a->traces();
    }
    return a;
  }

  static inline testkit::SqlPeers* peers_ = nullptr;
  static inline std::unique_ptr<testkit::RuntimeApp> apps_[5];
};

// The end of the servers' traces, where a difference shows.
std::string traces_tail(const std::string& t) {
  return t.size() > 30000 ? t.substr(t.size() - 30000) : t;
}

// The shapes drawn: those of the faults still open only when the
// environment asks for them.
so::Options options() {
  so::Options o;
  if (env_or("SQL_ORACLE_ALL", "") == "1") o.open = 0;
  std::string draw = "," + env_or("SQL_ORACLE_DRAW", "") + ",";
  for (const so::FaultName& f : so::kFaults)
    if (draw.find(std::string(",") + f.name + ",") != std::string::npos) o.open &= ~f.fault;
  return o;
}

// The first line where two texts differ, with its number.
std::string first_difference(const std::string& want, const std::string& got) {
  size_t a = 0, b = 0;
  for (int n = 1;; ++n) {
    size_t ea = want.find('\n', a), eb = got.find('\n', b);
    std::string la = a < want.size() ? want.substr(a, ea - a) : "<end>";
    std::string lb = b < got.size() ? got.substr(b, eb - b) : "<end>";
    if (la != lb) return "line " + std::to_string(n) + ": want [" + la + "] got [" + lb + "]";
    if (ea == std::string::npos || eb == std::string::npos) return "";
    a = ea + 1;
    b = eb + 1;
  }
}

// The decimal column keeps the scale of its description (7.3).
TEST_F(SqlOracle, DecimalColumnsHaveTheirScale) {
  for (int kind : {TK_ORACLE, TK_ODBC}) {
    so::Fault f = kind == TK_ORACLE ? so::kOraDecimalScale : so::kOdbcDecimalColumn;
    if (options().open & f) continue;
    SCOPED_TRACE(kind);
    app(kind);
    EXPECT_EQ(sql(kind, "select numeric_scale from information_schema.columns"
                        " where table_schema = 'app' and table_name = 'ort' and column_name = 'mnt_0';"),
              "3\n");
  }
}

// A program of one's own (SQL_ORACLE_PROGRAM=file) on both kinds: what it
// wrote, its error and the rows after it are printed, nothing is checked.
// For reproducing a difference with a program cut down by hand.
TEST_F(SqlOracle, ProgramOfOnesOwn) {
  std::string file = env_or("SQL_ORACLE_PROGRAM", "");
  if (file.empty()) GTEST_SKIP() << "SQL_ORACLE_PROGRAM not set";
  std::string source = testkit::slurp(file);
  for (int kind : {TK_ORACLE, TK_ODBC}) {
    testkit::RuntimeApp* a = app(kind);
    testkit::RunResult r = a->menu(source);
    ASSERT_EQ(r.status, 0) << r.out;
    r = a->run();
    std::printf("=== kind %d status %d\n%s--- out\n%s--- rows\n%s%s--- traces\n%s", kind, r.status, r.err.c_str(),
                a->output().c_str(), sql(kind, kOrtRows).c_str(), sql(kind, kOrlRows).c_str(),
                traces_tail(a->traces()).c_str());
  }
}

// Each seed's program through the real runtime: its output and the rows
// after it are the model's.
TEST_F(SqlOracle, RandomProgramsDoWhatTheModelSays) {
  // "first:count", or seeds separated by commas.
  std::string given = env_or("SQL_ORACLE_SEEDS", "1,2,3,4,5,6,7,10");
  std::vector<uint64_t> seeds;
  size_t colon = given.find(':');
  if (colon != std::string::npos) {
    uint64_t first = std::strtoull(given.c_str(), nullptr, 10);
    uint64_t count = std::strtoull(given.c_str() + colon + 1, nullptr, 10);
    for (uint64_t s = first; s < first + count; ++s) seeds.push_back(s);
  } else {
    for (size_t at = 0; at < given.size(); at = given.find(',', at) + 1) {
      seeds.push_back(std::strtoull(given.c_str() + at, nullptr, 10));
      if (given.find(',', at) == std::string::npos) break;
    }
  }
  std::string kinds = env_or("SQL_ORACLE_KINDS", "2,4");
  bool show = env_or("SQL_ORACLE_SHOW", "") == "1";
  so::Options o = options();
  int failed = 0;
  for (int kind : {TK_ORACLE, TK_ODBC}) {
    if (kinds.find(std::to_string(kind)) == std::string::npos) continue;
    testkit::RuntimeApp* a = app(kind);
    for (uint64_t seed : seeds) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(kind));
      so::Program p = so::generate(seed, kind, o);
      ASSERT_EQ(sql(kind, "delete from app.ort; delete from app.orl;"), "");
      std::error_code ec;
      std::filesystem::remove(a->root() + "/APP/OUT", ec);
      std::filesystem::remove_all(a->root() + "/tra", ec);
      std::filesystem::create_directories(a->root() + "/tra", ec);
      testkit::RunResult r = a->menu(p.source);
      ASSERT_EQ(r.status, 0) << r.out << p.source;
      r = a->run();
      std::string out = a->output();
      std::string ort = sql(kind, kOrtRows), orl = sql(kind, kOrlRows);
      std::string diff = first_difference(p.out, out);
      std::string rdiff = first_difference(p.ort + p.orl, ort + orl);
      if (show) std::printf("=== seed %llu kind %d\n%s", static_cast<unsigned long long>(seed), kind, p.source.c_str());
      if (!diff.empty() || !rdiff.empty() || r.status != 0) {
        ++failed;
        std::string keep = env_or("SQL_ORACLE_TRACES", "");
        if (!keep.empty())
          std::filesystem::copy(a->root() + "/tra", keep + "/" + std::to_string(seed) + "_" + std::to_string(kind),
                                std::filesystem::copy_options::recursive, ec);
        std::printf("FAILED seed %llu kind %d: %s%s%s\n", static_cast<unsigned long long>(seed), kind,
                    diff.empty() ? "" : ("output " + diff).c_str(), diff.empty() || rdiff.empty() ? "" : "; ",
                    rdiff.empty() ? "" : ("rows " + rdiff).c_str());
        ADD_FAILURE() << (diff.empty() ? "" : "output " + diff + "\n") << (rdiff.empty() ? "" : "rows " + rdiff + "\n")
                      << "status " << r.status << "\n"
                      << r.err << "--- program\n"
                      << p.source << "--- want\n"
                      << p.out << "--- got\n"
                      << out << "--- rows want\n"
                      << p.ort << p.orl << "--- rows got\n"
                      << ort << orl << "--- traces\n"
                      << traces_tail(a->traces());
      }
    }
  }
  std::printf("sql_oracle: %d programs differed\n", failed);
}

}  // namespace
}  // namespace tmr
