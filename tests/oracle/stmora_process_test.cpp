// stmora_process_test.cpp - the Oracle data server for real: a real tamrol
// opens tables of kind 2 whose server is the built stmora, installed as
// bin/stmora of a private installation and started by the launcher on
// pipes; stmora reads the folder's connection file written by the real
// tmrora tool and logs on to a PostgreSQL cluster the test starts
// (testkit::PgCluster). What the program wrote, and what psql finds in the
// database afterwards, are compared with what they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "core/text/cnx_scrambler.h"
#include "data/table_open/fde_testkit.h"
#include "tests/support/app_install.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/runtime_app.h"
#include "tests/support/sql_app_tables.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

// CLO: CODE (integer), TXT (large text of 32 KB); key CLOK on CODE.
std::string clo_fde() {
  FdeFixture f;
  f.abbr = "CLO";
  f.kind = TK_ORACLE;
  f.path = "";
  f.fields = {{"CODE", 302, 0, 1}, {"TXT", 381, 5, 1}};
  f.reclen = 4 + 32768;
  f.keys = {{"CLOK", 1, {{1}}}};
  return f.bytes();
}

const char* kTable =
    "create table art (rowid bigint generated always as identity primary key,"
    " code_0 numeric(10) not null, nom_0 varchar(10) not null, prix_0 numeric not null,"
    " dat_0 timestamp(0) not null);"
    "create unique index art_artk on art (code_0);"
    "create index art_artn on art (nom_0);"
    "create sequence seq_art;"
    "create table clo (rowid bigint generated always as identity primary key,"
    " code_0 numeric(10) not null, txt_0 text);"
    "create unique index clo_clok on clo (code_0);"
    "create table cli (rowid bigint generated always as identity primary key,"
    " code_0 numeric(10) not null, lib_0 varchar(10) not null);"
    "create unique index cli_clik on cli (code_0);";

class Stmora : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pg_.ok()) GTEST_SKIP() << pg_.log();
    app_ = std::make_unique<testkit::RuntimeApp>(
        testkit::RuntimePrograms{TMR_BINARY_DIR, TMR_INSTALL_TREE, TMR_PRCOMP, TMR_TAMROL}, "stmora", TMR_STMORA,
        std::vector<std::string>{"PGHOST=" + pg_.socket_dir()});
    ASSERT_EQ(app_->why(), "");
    ASSERT_EQ(pg_.psql("create role app login password 'secret'; create database appdb owner app;").status, 0);
    testkit::RunResult r = pg_.psql("create schema app authorization app;", "appdb");
    ASSERT_EQ(r.status, 0) << r.err;
    r = pg_.psql(kTable, "appdb", "app");
    ASSERT_EQ(r.status, 0) << r.err;
    app_->put("APP/FIL/ART.fde", testkit::art_fde(TK_ORACLE));
    app_->put("APP/FIL/CLO.fde", clo_fde());
    app_->put("APP/FIL/CLI.fde", testkit::cli_fde(TK_ORACLE));
    r = testkit::run({TMR_TMRORA, "-b", "appdb", "-u", "app", "-p", "secret", "APP"}, runtime_env(), 1, "",
                     kWaitMs);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  std::string root() const { return app_->root(); }
  std::vector<std::string> runtime_env() const { return app_->env(); }
  void menu(const std::string& source) {
    testkit::RunResult r = app_->menu(source);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  testkit::RunResult run(std::vector<std::string> extra_env = {}) { return app_->run(extra_env); }
  std::string output() const { return app_->output(); }
  std::string traces() const { return app_->traces(); }
  // tabsync run on the application with `args`.
  testkit::RunResult tabsync(std::vector<std::string> args) const {
    args.insert(args.begin(), TMR_TABSYNC);
    return testkit::run(args, runtime_env(), 1, "", kWaitMs);
  }
  std::string rows(const std::string& sql) const {
    testkit::RunResult r = pg_.psql(sql, "appdb", "app");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  testkit::PgCluster pg_;
  std::unique_ptr<testkit::RuntimeApp> app_;
};

// Writes, reads in every mode, rewrites and deletes; a duplicate key is
// status 3; Trbegin ... Rollback leaves nothing behind, Commit keeps it.
TEST_F(Stmora, RowsWrittenReadRewrittenAndDeletedThroughTheRuntime) {
  menu(testkit::rows_program());
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), testkit::rows_output()) << r.err << traces();
  EXPECT_EQ(rows("select code_0, nom_0, prix_0 from art order by code_0"),
            "10|d|-12.5\n20|c|-25\n30|neuf|-37.5\n50| |-50\n70|ok|0\n");
  // The trace names the user, never the password.
  std::string t = traces();
  EXPECT_NE(t.find("Connection usr app"), std::string::npos) << t;
  EXPECT_EQ(t.find("secret"), std::string::npos);
}

// Constants of a condition and integer fields keep their values on the
// way to the database: a decimal constant bound in a Delete, a Where and
// a set-based Update, negative integers written, read by key, compared
// and assigned. What stays is read back with psql.
TEST_F(Stmora, ConstantsAndNegativeIntegersKeepTheirValues) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (-5, 'a', 74.5, '2024-01-31'), (3, 'b', 75.25, '2024-01-31'), (7, 'c', -74.5, '2024-01-31');"),
            "");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Consts
tmrifs = ";"
Openo "OUT", 0
File "ART" [ART]
[ART]CODE = -2000000000
[ART]NOM = "neg"
[ART]PRIX = 71.5
[ART]DAT = [2024/1/31]
Write [ART]
Wrseq "write", fstat
Read [ART]ARTK = -2000000000
Wrseq "read", fstat, [ART]NOM
Delete [ART] Where [ART]PRIX >= 74.5
Wrseq "delete", fstat, nbrecord([ART])
For [ART] Where [ART]CODE < -4 And [ART]PRIX > -74.75
  Wrseq "where", [ART]CODE, [ART]PRIX
Next
Update [ART] Where [ART]CODE < 0 With [ART]PRIX += 0.25, [ART]CODE = [ART]CODE - 1
Wrseq "update", fstat
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "write;0\nread;0;neg\ndelete;0;2\nwhere;-2000000000;71.5\nupdate;0\n") << r.err << traces();
  EXPECT_EQ(rows("select code_0, prix_0 from art order by code_0"), "-2000000001|71.75\n7|-74.5\n");
}

// A statement the database refuses, trapped by the program, fails alone:
// the rows the transaction wrote before it are there after Commit (or,
// outside a transaction, after the session's end), and a Commit never
// answers success for rows that are not there.
TEST_F(Stmora, ARefusedStatementFailsAloneAndTheTransactionGoesOn) {
  struct Case {
    const char* what;
    const char* stmt;
  } cases[] = {
      {"a Sql loop on a missing column", "For (Integer C) From \"O\" Sql \"select nosuch from art\" As [R]\nNext"},
      {"a Sql loop failing on a row", "For (Integer C) From \"O\" Sql \"select 1 / (code_0 - code_0) from art\" As [R]\nNext"},
      {"Anasql on a missing column", "Anasql From \"O\" Sql \"select nosuch from art\" Using T(1..6)"},
      {"Anasql that is no statement", "Anasql From \"O\" Sql \"selec code_0 from art\" Using T(1..6)"},
      {"Execsql on a missing table", "Execsql From \"O\" Sql \"insert into nosuch values (1)\""},
      {"Execsql that is no statement", "Execsql From \"O\" Sql \"insert inot art\""},
      {"a key read of a table whose column is missing", "File \"CLI\" [CLI]\nRead [CLI]CLIK = 1"},
      {"a duplicate key", "[ART]CODE = 2\nWrite [ART]\nWrseq \"status\", fstat"},
  };
  for (bool trans : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (trans ? " in a transaction" : " outside a transaction"));
      ASSERT_EQ(rows("delete from art; alter table cli drop column if exists lib_0;"), "");
      // A failing Commit is trapped too: "trap" twice, then the end.
      menu(std::string("#<TmrTL> @(#) 1.0.0.0 Refused\ntmrifs = \";\"\nInteger i, done\nInteger T(10)\n"
                       "Openo \"OUT\", 0\nFile \"ART\" [ART]\nOnerrgo TRAP\n") +
           (trans ? "Trbegin \"ART\" [ART]\n" : "") +
           "For i = 1 To 3\n  [ART]CODE = i\n  [ART]NOM = \"n\"\n  [ART]DAT = [2024/1/31]\n  Write [ART]\nNext i\n"
           "Execsql From \"O\" Sql \"insert into art (code_0, nom_0, prix_0, dat_0) values (4, 'x', 0, now())\"\n" +
           c.stmt + "\nAFTER\ndone = 1\n" + (trans ? "Commit\n" : "") +
           "Wrseq \"end\"\nOpeno \"\"\nEnd\nTRAP\nWrseq \"trap\"\nIf done = 1\n  Openo \"\"\n  End\nEndif\n"
           "Goto AFTER\n");
      testkit::RunResult r = run();
      EXPECT_EQ(r.status, 0) << r.err;
      std::string out = output();
      EXPECT_EQ(out.substr(out.size() < 4 ? 0 : out.size() - 4), "end\n") << out << traces();
      EXPECT_EQ(rows("select code_0 from art order by code_0"), "1\n2\n3\n4\n") << out << traces();
    }
  }
}

// A Write that fails inside a transaction leaves the transaction as it
// was: a duplicate is status 3, a value the table refuses (a check on
// PRIX < 1000) is the database's error (75), and either way the rows
// written before and after it stay for the Commit, and an Update and a
// Delete after it work; a Rollback takes every row of the transaction
// away. The table holds the row 9 before the run. Each row: the body
// after Trbegin ("W c p": a Write of CODE c, PRIX p and its status), what
// it writes, the rows psql finds afterwards.
TEST_F(Stmora, AFailedWriteInATransactionLeavesTheTransactionAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> body;
    const char* out;
    const char* left;  // code|prix
  } cases[] = {
      {"a duplicate between two writes, Commit",
       {"W 1 1", "W 2 2", "W 2 50", "W 3 3", "Commit"},
       "w;1;0\nw;2;0\nw;2;3\nw;3;0\nend\n", "1|1\n2|2\n3|3\n9|9\n"},
      {"a duplicate as the transaction's first write, Commit",
       {"W 9 50", "W 1 1", "Commit"}, "w;9;3\nw;1;0\nend\n", "1|1\n9|9\n"},
      {"a refused value between two writes, Commit",
       {"W 1 1", "W 2 5000", "W 3 3", "Commit"}, "w;1;0\ntrap;75\nw;2;0\nw;3;0\nend\n",
       "1|1\n3|3\n9|9\n"},
      {"a refused value as the transaction's first write, Commit",
       {"W 2 5000", "W 1 1", "Commit"}, "trap;75\nw;2;0\nw;1;0\nend\n", "1|1\n9|9\n"},
      {"writes and a duplicate, Rollback",
       {"W 1 1", "W 2 2", "W 1 50", "W 3 3", "Rollback"}, "w;1;0\nw;2;0\nw;1;3\nw;3;0\nend\n", "9|9\n"},
      {"a refused value, Rollback",
       {"W 1 1", "W 2 5000", "Rollback"}, "w;1;0\ntrap;75\nw;2;0\nend\n", "9|9\n"},
      {"an Update and a Delete after a duplicate and a refused value, Commit",
       {"W 1 1", "W 2 2", "W 2 50", "W 4 5000",
        "Update [ART] Where [ART]CODE = 1 With [ART]PRIX = 7\nWrseq \"update\", fstat, tmruprec",
        "Delete [ART] Where [ART]CODE = 2\nWrseq \"delete\", fstat, tmrdlrec", "W 3 3", "Commit"},
       "w;1;0\nw;2;0\nw;2;3\ntrap;75\nw;4;3\nupdate;0;1\ndelete;0;1\nw;3;0\nend\n", "1|7\n3|3\n9|9\n"},
      {"a second transaction after a rolled back one with a failed write",
       {"W 9 50", "W 1 1", "Rollback", "Trbegin \"ART\" [ART]", "W 2 2", "W 2 50", "Commit"},
       "w;9;3\nw;1;0\nw;2;0\nw;2;3\nend\n", "2|2\n9|9\n"},
      // The statement itself refused (CLI without its column LIB), the
      // second time too, when the server keeps the statement's text.
      {"writes whose statement the database refuses, Commit",
       {"W 1 1", "[CLI]CODE = 5\nWrite [CLI]\nWrseq \"cli\"", "Write [CLI]\nWrseq \"cli\"", "W 2 2", "Commit"},
       "w;1;0\ntrap;75\ncli\ntrap;75\ncli\nw;2;0\nend\n", "1|1\n2|2\n9|9\n"},
  };
  ASSERT_EQ(rows("alter table art add constraint art_prix check (prix_0 < 1000);"
                 " alter table cli drop column lib_0;"),
            "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(rows("delete from art; insert into art (code_0, nom_0, prix_0, dat_0)"
                   " values (9, 'n', 9, '2024-01-31');"),
              "");
    std::string src = "#<TmrTL> @(#) 1.0.0.0 Failed\ntmrifs = \";\"\nOpeno \"OUT\", 0\n"
                      "File \"ART\" [ART], \"CLI\" [CLI]\n"
                      "Onerrgo TRAP\nTrbegin \"ART\" [ART]\n";
    for (const std::string& line : c.body) {
      int code = 0, prix = 0;
      if (std::sscanf(line.c_str(), "W %d %d", &code, &prix) != 2) {
        src += line + "\n";
        continue;
      }
      src += "[ART]CODE = " + std::to_string(code) + "\n[ART]NOM = \"n\"\n[ART]PRIX = " + std::to_string(prix) +
             "\n[ART]DAT = [2024/1/31]\nWrite [ART]\nWrseq \"w\", " + std::to_string(code) + ", fstat\n";
    }
    src += "Wrseq \"end\"\nOpeno \"\"\nEnd\nTRAP\nWrseq \"trap\", errn\nResume\n";
    menu(src);
    testkit::RunResult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(output(), c.out) << traces();
    EXPECT_EQ(rows("select code_0, prix_0 from art order by code_0"), c.left) << traces();
  }
}

// The program's own SQL reaches the database as written: a value that
// holds words the client layer translates elsewhere is stored as it is.
TEST_F(Stmora, TheProgramsOwnSqlIsSentAsWritten) {
  ASSERT_EQ(rows("create table own (n numeric(10), t varchar(60));"), "");
  menu(R"P(#<TmrTL> @(#) 1.0.0.0 Own
Execsql From "O" Sql "insert into own values (1, 'from all_tables')"
Execsql From "O" Sql "insert into own values (2, 'x') -- from all_tables"
Execsql From "O" Sql "insert into own values (3, 'select s.nextval from dual')"
Execsql From "O" Sql "insert into own values (4, 'a.b(+) = :1')"
Execsql From "O" Sql "update own set t = t || ' from all_tables' where n = 2"
Execsql From "O" Sql "insert into own values (app.seq_art.nextval + 10, 'seq')"
Openo "OUT", 0
For (Char N) From "O" Sql "select t from own where t <> 'x.nextval from dual' and n < 3 order by n" As [R]
  Wrseq [R]N
Next
Openo ""
End
)P");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err << traces();
  EXPECT_EQ(output(), "from all_tables\nx from all_tables\n");
  EXPECT_EQ(rows("select n, t from own order by n"),
            "1|from all_tables\n2|x from all_tables\n3|select s.nextval from dual\n4|a.b(+) = :1\n11|seq\n");
}

// A Where that calls a process (Storpro): the server loads the compiled
// process CALC of the application and runs its function on every row it
// tests, the row under test in the calling table's fields; a read, a For
// loop and a row-by-row delete keep only the rows whose result compares
// as asked. A function the process does not have is an error of the read,
// named by the function.
TEST_F(Stmora, AWhereThatCallsAProcessRunsItOnTheServer) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (10, 'a', 1, '2024-01-31'), (20, 'b', 2, '2024-01-31'), (30, 'c', 3, '2024-01-31'),"
                 " (40, 'd', 4, '2024-01-31');"),
            "");
  testkit::RunResult c = testkit::app_compile(TMR_PRCOMP, app_->env(), root(), "CALC", R"(#<TmrTL> @(#) 1.0.0.0 Calc
End
Funprog TWICE(X)
Value Integer X
End X * 2
Funprog WITHPRIX(X)
Value Integer X
End X + [ART]PRIX
)");
  ASSERT_EQ(c.status, 0) << c.out;
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Proc
tmrifs = ";"
Openo "OUT", 0
Onerrgo TRAP
File "ART" [ART]
For [ART] Where Storpro From "CALC" TWICE([ART]CODE) >= 50
  Wrseq "ge", [ART]CODE
Next
For [ART] Where Storpro From "CALC" WITHPRIX([ART]CODE) = 22
  Wrseq "own", [ART]CODE, [ART]NOM
Next
Delete [ART] Where Storpro From "CALC" TWICE([ART]CODE) = 60
Wrseq "delete", fstat, nbrecord([ART])
For [ART] Where Storpro From "CALC" THRICE([ART]CODE) = 60
  Wrseq "thrice", [ART]CODE
Next
Wrseq "after", errn
Openo ""
End
TRAP
Wrseq "trap", errn, errm
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "ge;30\nge;40\nown;20;b\ndelete;0;3\ntrap;39;THRICE\n") << r.err << traces();
  EXPECT_EQ(rows("select code_0 from art order by code_0"), "10\n20\n40\n");
}

// Link: the server joins the linked table on its key; an inner link reads
// only the rows that have a linked row, an outer one (~=) every row, the
// linked record empty where none matches; a Where of the loop narrows it.
TEST_F(Stmora, LinkedTablesReadTogether) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (10, 'a', 1, '2024-01-31'), (20, 'b', 2, '2024-01-31'), (30, 'c', 3, '2024-01-31');"
                 "insert into cli (code_0, lib_0) values (10, 'dix'), (30, 'trente'), (40, 'quarante');"),
            "");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Link
tmrifs = ";"
Openo "OUT", 0
File "ART" [ART], "CLI" [CLI]
Link [ART] With [CLI]CLIK = [ART]CODE As [AC]
Read [AC] First
Wrseq "first", fstat, [ART]CODE, [ART]NOM, [CLI]LIB
Read [AC] Next
Wrseq "next", fstat, [ART]CODE, [CLI]LIB
Read [AC] Next
Wrseq "end", fstat
Link [ART] With [CLI]CLIK ~= [ART]CODE As [AO]
For [AO]
  Wrseq "outer", [ART]CODE, "[" + [CLI]LIB + "]"
Next
For [AO] Where [ART]CODE >= 20
  Wrseq "where", [ART]CODE, "[" + [CLI]LIB + "]"
Next
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(),
            "first;0;10;a;dix\n"
            "next;0;30;trente\n"
            "end;4\n"
            "outer;10;[dix]\n"
            "outer;20;[]\n"
            "outer;30;[trente]\n"
            "where;20;[]\n"
            "where;30;[trente]\n")
      << r.err << traces();
}

// A table opened on an SQL statement: a Sql loop reads the statement's
// rows into its columns; Anasql gives the language's type of each column;
// a column the loop declares with a type the statement's column does not
// suit is refused with the column's name.
TEST_F(Stmora, TablesOpenedOnAnSqlStatement) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (10, 'a', 1.5, '2024-01-31'), (20, 'b', 2, '2024-02-29'), (30, 'c', 3, '2024-03-31');"),
            "");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Sql
tmrifs = ";"
Integer T(10)
Openo "OUT", 0
For (Integer C, Char N, Date D) From "O" Sql "select code_0, nom_0, dat_0 from art where code_0 >= 20 order by code_0" As [R]
  Wrseq "sql", [R]C, [R]N, [R]D
Next
For (Integer C) From "O" Sql "select code_0 from art where code_0 > 99" As [R]
  Wrseq "none", [R]C
Next
Anasql From "O" Sql "select code_0, nom_0, prix_0, dat_0 from art" Using T(1..6)
Wrseq "desc", T(1), T(2), T(3), T(4), T(5)
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "sql;20;b;29/02/2024\nsql;30;c;31/03/2024\ndesc;4;4;20;7;3\n") << r.err << traces();
  // Refused, naming what: a column the language has no type for, a
  // column whose type does not suit the loop's.
  struct Bad {
    const char* stmt;
    const char* named;
  } bad[] = {
      {"Anasql From \"O\" Sql \"select code_0, rowid from art\" Using T(1..6)", "ROWID : "},
      {"For (Integer C, Date D) From \"O\" Sql \"select code_0, nom_0 from art\" As [R]\nNext", "D : "},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.stmt);
    menu(std::string("#<TmrTL> @(#) 1.0.0.0 Bad\nInteger T(10)\n") + b.stmt + "\nEnd\n");
    r = run();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(b.named), std::string::npos) << r.err;
  }
}

// A row locked by another session: a locking read answers 1 at once
// (nowait), a read of another row goes on.
TEST_F(Stmora, ARowLockedByAnotherSessionAnswersLockedAtOnce) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (10, 'a', 1, '2024-01-31'), (20, 'b', 2, '2024-01-31');"),
            "");
  SysChild holder;
  ASSERT_EQ(testkit::spawn({"/usr/bin/psql", "-X", "-q", "-A", "-t", "-h", pg_.socket_dir(), "-U", "app", "-d", "appdb"},
                           {}, 1, &holder),
            0);
  const char take[] = "begin;\nselect 'held' from art where code_0 = 10 for update;\n";
  ASSERT_GE(sys_fd_write(holder.in_fd, take, sizeof take - 1), 0);
  char got[5] = {};
  ASSERT_EQ(sys_read_wait(holder.out_fd, got, 4, kWaitMs), 4);
  ASSERT_STREQ(got, "held");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Lock
tmrifs = ";"
Openo "OUT", 0
File "ART" [ART]
Readlock [ART]ARTK = 10
Wrseq "locked", fstat
Readlock [ART]ARTK = 20
Wrseq "free", fstat, [ART]NOM
Openo ""
End
)");
  testkit::RunResult r = run();
  testkit::finish(&holder);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "locked;1\nfree;0;b\n") << r.err << traces();
}

// A large text of 10,000 characters comes from the database into the
// record and from the record back to the database, in pieces of the large
// object's chunk size, character for character (the program copies the
// row without looking into the text).
TEST_F(Stmora, ALargeTextOfTenThousandCharactersInPieces) {
  ASSERT_EQ(rows("insert into clo (code_0, txt_0) select 1, string_agg('0123456789', '')"
                 " from generate_series(1, 1000);"),
            "");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Clob
tmrifs = ";"
Openo "OUT", 0
File "CLO" [CLO]
Read [CLO]CLOK = 1
Wrseq "read", fstat
[CLO]CODE = 2
Write [CLO]
Wrseq "write", fstat
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "read;0\nwrite;0\n") << r.err << traces();
  EXPECT_EQ(rows("select code_0, length(txt_0), substr(txt_0, 8191, 4), md5(txt_0) = (select md5(txt_0)"
                 " from clo where code_0 = 1) from clo order by code_0"),
            "1|10000|0123|t\n2|10000|0123|t\n");
}

// tabsync on a table of kind 2: created with its row identity, index and
// sequence; a field added at the end keeps the rows; a rename takes the
// sequence's next number along.
TEST_F(Stmora, TabsyncCreatesAltersAndRenames) {
  auto srf = [&](bool qte) {
    std::ofstream(root() + "/APP/FIL/NEW.srf")
        << "#<TmrFL> @(#) 1.0.0.0 New\nNEW\n\n3\n" << (qte ? 3 : 2) << "\nCODE\t3\t0\t1\t\nNOM\t7\t10\t1\t\n"
        << (qte ? "QTE\t3\t0\t1\t\n" : "") << "1\nK1\t2\tCODE\n";
  };
  auto tabsync_ok = [&](std::vector<std::string> args) {
    testkit::RunResult r = tabsync(std::move(args));
    EXPECT_EQ(r.status, 0) << r.out << r.err << traces();
  };
  // The application's roles and its procedure of the grants.
  ASSERT_EQ(pg_.psql("create role app_tmr; create role app_tmr_sys;").status, 0);
  ASSERT_EQ(rows("create procedure spq5_app_prop_grant(o text, t text) language sql as 'select 1';"), "");
  srf(false);
  tabsync_ok({"-s", "APP", "NEW"});
  EXPECT_EQ(rows("select column_name, data_type from information_schema.columns"
                 " where table_name = 'new' order by ordinal_position"),
            "rowid|bigint\ncode_0|numeric\nnom_0|character varying\n");
  EXPECT_EQ(rows("select indexname from pg_indexes where tablename = 'new' and indexname <> 'new_pkey'"),
            "new_k1\n");
  // The default index tablespace APP_idx does not exist, the table's extent
  // is unknown: neither clause.
  EXPECT_NE(traces().find("Create Unique Index APP.NEW_K1 On APP.NEW ( CODE_0)\n"), std::string::npos)
      << traces();
  EXPECT_EQ(rows("insert into new (code_0, nom_0) values (1, 'un'), (2, 'deux');"
                 "select nextval('seq_new'), nextval('seq_new');"),
            "1|2\n");

  srf(true);
  tabsync_ok({"-s", "APP", "NEW"});
  EXPECT_EQ(rows("select code_0, nom_0, qte_0 from new order by code_0"), "1|un|0\n2|deux|0\n");

  tabsync_ok({"-m", "APP", "NEW", "NEW2"});
  EXPECT_EQ(rows("select count(*) from pg_class where relname in ('new', 'seq_new')"), "0\n");
  EXPECT_EQ(rows("select code_0 from new2 order by code_0; select nextval('seq_new2');"), "1\n2\n3\n");
  // Its index follows it, so that a table of the old name can be made
  // again with its own.
  EXPECT_EQ(rows("select indexname from pg_indexes where tablename = 'new2' and indexname not like '%pkey%'"),
            "new2_k1\n");
  srf(false);
  tabsync_ok({"-s", "APP", "NEW"});
  EXPECT_EQ(rows("select tablename, indexname from pg_indexes where tablename like 'new%'"
                 " and indexname not like '%pkey%' order by 1"),
            "new|new_k1\nnew2|new2_k1\n");

  // The rights again, the application's role gone: an error that names
  // it, and no other grant in its place.
  ASSERT_EQ(pg_.psql("drop owned by app_tmr; drop role app_tmr;", "appdb").status, 0);
  testkit::RunResult r = testkit::run({TMR_TABSYNC, "-r", "APP", "NEW2"}, runtime_env(), 1, "", kWaitMs);
  EXPECT_EQ(r.status, 75) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("role \"app_tmr\" does not exist"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(rows("select count(*) from information_schema.role_table_grants where table_name = 'new2'"
                 " and grantee <> 'app'"),
            "0\n");
}

// Every field type of a description becomes its column type: integers
// of 3, 5 and 10 digits, a decimal l.d with l + d digits of which d
// decimals (also when it is added later), other numbers without a
// precision, texts of their length, dates, large objects.
TEST_F(Stmora, TabsyncGivesEachFieldTypeItsColumnType) {
  auto srf = [&](bool added) {
    std::ofstream(root() + "/APP/FIL/TYP.srf")
        << "#<TmrFL> @(#) 1.0.0.0 Typ\nTYP\n\n3\n" << (added ? 12 : 11)
        << "\nB\t1\t0\t1\t\nS\t2\t0\t1\t\nI\t3\t0\t1\t\nD\t4\t10.2\t1\t\nF\t5\t0\t1\t\n"
           "DB\t6\t0\t1\t\nT\t7\t10\t1\t\nDT\t8\t0\t1\t\nW\t79\t5\t1\t\nBL\t81\t10\t1\t\n"
           "CL\t82\t10\t1\t\n"
        << (added ? "Q\t4\t5.3\t1\t\n" : "") << "1\nK1\t2\tI\n";
  };
  ASSERT_EQ(pg_.psql("create role app_tmr; create role app_tmr_sys;").status, 0);
  ASSERT_EQ(rows("create procedure spq5_app_prop_grant(o text, t text) language sql as 'select 1';"), "");
  for (bool added : {false, true}) {
    srf(added);
    testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "APP", "TYP"}, runtime_env(), 1, "", kWaitMs);
    ASSERT_EQ(r.status, 0) << r.out << r.err << traces();
  }
  EXPECT_EQ(rows("select column_name, data_type, numeric_precision, numeric_scale, character_maximum_length"
                 " from information_schema.columns where table_name = 'typ' order by ordinal_position"),
            "rowid|bigint|64|0|\nb_0|numeric|3|0|\ns_0|numeric|5|0|\ni_0|numeric|10|0|\n"
            "d_0|numeric|12|2|\nf_0|numeric|||\ndb_0|numeric|||\nt_0|character varying|||10\n"
            "dt_0|timestamp without time zone|||\nw_0|character varying|||5\nbl_0|bytea|||\ncl_0|text|||\n"
            "q_0|numeric|8|3|\n");
}

// A forced restructure of a table on the server: the rows are copied into
// a work table, the table is renamed aside to a backup, the work table
// renamed to its name, the backup dropped; nothing else stays. When the
// rename of the work table fails, the backup is renamed back and the work
// table dropped; when the rename back fails too, the old rows stay under
// the backup's name. The run fails naming the table that holds them.
TEST_F(Stmora, TabsyncSwapsARebuiltTableAndUndoesAFailedSwap) {
  std::ofstream(root() + "/APP/FIL/NEW.srf")
      << "#<TmrFL> @(#) 1.0.0.0 New\nNEW\n\n3\n2\nCODE\t3\t0\t1\t\nNOM\t7\t10\t1\t\n1\nK1\t2\tCODE\n";
  ASSERT_EQ(pg_.psql("create role app_tmr; create role app_tmr_sys;").status, 0);
  ASSERT_EQ(rows("create procedure spq5_app_prop_grant(o text, t text) language sql as 'select 1';"), "");
  // The renames to NEW fail while the sequence FAILS gives numbers up to
  // its limit (a sequence, as the failure rolls back everything else).
  testkit::RunResult t = pg_.psql(
      "create sequence public.fails;"
      "create function public.refuse_rename() returns event_trigger language plpgsql as $$"
      " begin if current_query() ~* 'rename to new\\s*$'"
      " and nextval('public.fails') <= current_setting('tmr.fails', true)::int"
      " then raise exception 'renommage refuse'; end if; end $$;"
      "create event trigger refuse_rename on ddl_command_start when tag in ('ALTER TABLE')"
      " execute function public.refuse_rename();"
      "grant usage on sequence public.fails to app;",
      "appdb");
  ASSERT_EQ(t.status, 0) << t.err;
  auto tables = [&] {
    return rows("select relname from pg_class where relkind = 'r' and relnamespace = 'app'::regnamespace"
                " and relname not in ('art', 'cli', 'clo') order by relname");
  };
  testkit::RunResult r = tabsync({"-s", "APP", "NEW"});
  ASSERT_EQ(r.status, 0) << r.out << r.err << traces();
  ASSERT_EQ(rows("insert into new (code_0, nom_0) values (1, 'un'), (2, 'deux');"), "");
  const std::string kept = "1|un\n2|deux\n";

  r = tabsync({"-s", "-f", "APP", "NEW"});
  EXPECT_EQ(r.status, 0) << r.out << r.err << traces();
  EXPECT_EQ(rows("select code_0, nom_0 from new order by code_0"), kept);
  EXPECT_EQ(tables(), "new\n");

  struct Case {
    const char* what;
    int fails;          // the renames to NEW that fail
    bool under_backup;  // the old rows are left under the backup's name
  } cases[] = {{"the work table's rename fails", 1, false}, {"the rename back fails too", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t = pg_.psql("alter sequence public.fails restart; alter database appdb set tmr.fails = " +
                     std::to_string(c.fails) + ";",
                 "appdb");
    ASSERT_EQ(t.status, 0) << t.err;
    r = tabsync({"-s", "-f", "APP", "NEW"});
    EXPECT_NE(r.status, 0) << r.out << r.err;
    if (!c.under_backup) {
      EXPECT_NE(r.out.find("NEW ("), std::string::npos) << r.out;
      EXPECT_EQ(rows("select code_0, nom_0 from new order by code_0"), kept);
      EXPECT_EQ(tables(), "new\n");
      continue;
    }
    // The backup and the work table: the backup is the one the error
    // names, with the old rows.
    std::string left = tables();
    ASSERT_EQ(std::count(left.begin(), left.end(), '\n'), 2) << left;
    std::string said = r.out, backup;
    for (char& ch : said) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (size_t at = 0, end; (end = left.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string name = left.substr(at, end - at);
      if (said.find("/" + name + " (") != std::string::npos) backup = name;
    }
    ASSERT_NE(backup, "") << r.out << left;
    EXPECT_EQ(rows("select code_0, nom_0 from " + backup + " order by code_0"), kept);
  }
  ASSERT_EQ(pg_.psql("drop event trigger refuse_rename;", "appdb").status, 0);
}

// A restructure on the server that fails or is killed leaves nothing for
// the next run to trip over: a failed run drops its work table and
// sequence; a run killed in the middle of its swap (the old table renamed
// aside, the work table not yet renamed to the table's name) is finished
// by the next run, which finds the rows under the table's name, its index
// made again, and no work table, backup or sequence of either left.
TEST_F(Stmora, TabsyncCleansUpOrFinishesARestructureLeftOnTheServer) {
  std::ofstream(root() + "/APP/FIL/NEW.srf")
      << "#<TmrFL> @(#) 1.0.0.0 New\nNEW\n\n3\n2\nCODE\t3\t0\t1\t\nNOM\t7\t10\t1\t\n1\nK1\t2\tCODE\n";
  ASSERT_EQ(pg_.psql("create role app_tmr; create role app_tmr_sys;").status, 0);
  ASSERT_EQ(rows("create procedure spq5_app_prop_grant(o text, t text) language sql as 'select 1';"), "");
  // Work tables and backups with their sequences (the row identity's
  // sequence and key of a table keep the name it was made with).
  auto left = [&] {
    return rows("select relname from pg_class where relnamespace = 'app'::regnamespace"
                " and relname ~ '^(seq_)?f_' and relname !~ '_(pkey|rowid_seq)$' order by relname");
  };
  testkit::RunResult r = tabsync({"-s", "APP", "NEW"});
  ASSERT_EQ(r.status, 0) << r.out << r.err << traces();
  ASSERT_EQ(rows("insert into new (code_0, nom_0) values (1, 'un'), (2, 'deux');"), "");
  const std::string kept = "1|un\n2|deux\n";

  // The work table's grants fail (no role for its sequence): the run
  // fails and takes its work table and sequence along.
  ASSERT_EQ(pg_.psql("drop owned by app_tmr_sys; drop role app_tmr_sys;", "appdb").status, 0);
  r = tabsync({"-s", "-f", "APP", "NEW"});
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_EQ(left(), "") << traces();
  EXPECT_EQ(rows("select code_0, nom_0 from new order by code_0"), kept);
  ASSERT_EQ(pg_.psql("create role app_tmr_sys;").status, 0);

  // Killed while the work table is being renamed to the table's name.
  testkit::RunResult t = pg_.psql(
      "create function public.hold_rename() returns event_trigger language plpgsql as $$"
      " begin if current_query() ~* 'rename to new\\s*$' and current_setting('tmr.hold', true) = '1'"
      " then perform pg_sleep(60); end if; end $$;"
      "create event trigger hold_rename on ddl_command_start when tag in ('ALTER TABLE')"
      " execute function public.hold_rename();"
      "alter database appdb set tmr.hold = 1;",
      "appdb");
  ASSERT_EQ(t.status, 0) << t.err;
  SysChild run;
  ASSERT_EQ(testkit::spawn({TMR_TABSYNC, "-s", "-f", "APP", "NEW"}, runtime_env(), 1, &run), 0);
  std::string held;
  for (int i = 0; i < 300 && held != "1\n"; ++i) {
    sys_sleep_ms(100);
    held = pg_.psql("select count(*) from pg_stat_activity where application_name = 'stmora'"
                    " and wait_event = 'PgSleep'").out;
  }
  // Its server ends once its statement is cut short.
  sys_kill(run.pid, 9);
  t = pg_.psql("select count(pg_terminate_backend(pid)) >= 0 from pg_stat_activity where application_name = 'stmora';"
               "alter database appdb reset tmr.hold; drop event trigger hold_rename;",
               "appdb");
  testkit::finish(&run);
  ASSERT_EQ(t.status, 0) << t.err;
  ASSERT_EQ(held, "1\n");
  EXPECT_EQ(rows("select count(*) from pg_class where relnamespace = 'app'::regnamespace and relname = 'new'"),
            "0\n");

  r = tabsync({"-s", "APP", "NEW"});
  EXPECT_EQ(r.status, 0) << r.out << r.err << traces();
  EXPECT_EQ(rows("select code_0, nom_0 from new order by code_0"), kept);
  EXPECT_EQ(left(), "");
  EXPECT_EQ(rows("select indexname from pg_indexes where tablename = 'new' and indexname not like '%pkey%'"),
            "new_k1\n");
  EXPECT_EQ(rows("select nextval('seq_new')"), "3\n");
}

// TBLSYS: the columns and keys of an open table come from the database's
// dictionary (the column, index and index-column queries), not from the
// description; reads by both keys work on them.
TEST_F(Stmora, TablesDescribedFromTheDictionary) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values"
                 " (10, 'z', 1, '2024-01-31'), (20, 'y', 2, '2024-01-31'), (30, 'x', 3, '2024-01-31');"),
            "");
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Dict
tmrifs = ";"
Openo "OUT", 0
File "ART" [ART]
Read [ART]ARTK = 20
Wrseq "bycode", fstat, [ART]CODE, [ART]NOM
Read [ART]ARTN First
Wrseq "byname", fstat, [ART]CODE, [ART]NOM
Read [ART]ARTN Next
Wrseq "next", fstat, [ART]CODE
Openo ""
End
)");
  testkit::RunResult r = run({"TBLSYS=1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "bycode;0;20;y\nbyname;0;30;x\nnext;0;20\n") << r.err << traces();
  EXPECT_NE(traces().find("Nbre de colonnes : 4 sur 4"), std::string::npos);
  EXPECT_NE(traces().find("Nbre de parties : 2"), std::string::npos);
}

// Without a trace (its folder missing), the log: a session that wrote nothing to it leaves no
// file behind; one whose statement the database refused keeps its log
// with the database's message.
TEST_F(Stmora, AnEmptyLogIsRemovedAtTheSessionsEnd) {
  std::string logs = root() + "/log";
  fs::create_directories(logs);
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Quiet
File "ART" [ART]
Read [ART] First
End
)");
  testkit::RunResult r = run({"TMRTRA=" + root() + "/none", "TMRLOG=" + logs});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_empty(logs));
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values (1, 'a', 1, now());"
                 "alter table art drop column nom_0;"),
            "");
  r = run({"TMRTRA=" + root() + "/none", "TMRLOG=" + logs});
  int files = 0;
  std::string text;
  for (const auto& e : fs::directory_iterator(logs)) {
    ++files;
    std::ifstream in(e.path(), std::ios::binary);
    text += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(files, 1) << r.err;
  EXPECT_NE(text.find("variable not in select list"), std::string::npos) << text;
}

// The program that opens ART and reads it, writing what it met: the
// first row's code, or the error's number and line.
const char* kReadOrTrap = R"(#<TmrTL> @(#) 1.0.0.0 Cnx
tmrifs = ";"
Openo "OUT", 0
Onerrgo TRAP
File "ART" [ART]
Read [ART] First
Wrseq "read", fstat
Openo ""
End
TRAP
Wrseq "error", errn, errm
Openo ""
End
)";

std::string fixed13(const std::string& s) {
  std::string f = s;
  f.resize(13, '\0');
  return f;
}

std::string scrambled(const char* password) {
  uint8_t b[kCnxBlock];
  cnxscr(password, b);
  return std::string(reinterpret_cast<char*>(b), kCnxBlock);
}

// The connection file in its older fixed form (13-byte fields) gives the
// same logon as the tools' text form; a file of neither form, or one that
// cannot be read, stops the session with an error that names the file,
// never a logon as someone else.
TEST_F(Stmora, TheConnectionFileInBothFormsAndFilesThatAreNeither) {
  ASSERT_EQ(rows("insert into art (code_0, nom_0, prix_0, dat_0) values (7, 'a', 1, now());"), "");
  menu(kReadOrTrap);
  const std::string file = root() + "/APP/tmrora";
  struct Case {
    const char* what;
    std::string bytes;
    bool folder;  // a folder in the file's place
    std::string out;
  } cases[] = {
      {"fixed form", fixed13("appdb") + fixed13("app") + fixed13(scrambled("secret")) + fixed13("") + fixed13(""),
       false, "read;0\n"},
      {"cut in the password", "appdb\napp\nabc", false, "error;19;" + file + "\n"},
      {"fixed form cut", fixed13("appdb") + fixed13("app"), false,
       "error;19;" + file + "\n"},
      {"a first line of 300 characters", std::string(300, 'b') + "\napp\n" + scrambled("secret") + "\n\n\n", false,
       "error;19;" + file + "\n"},
      {"unreadable", "", true, "error;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    if (c.folder) fs::create_directories(file + "/x");
    else app_->put("APP/tmrora", c.bytes);
    testkit::RunResult r = run();
    std::string out = output();
    EXPECT_EQ(out.substr(0, c.out.size()), c.out) << r.err << traces();
    if (c.folder) {
      EXPECT_NE(out.find(file), std::string::npos) << out;
    }
    // Never a logon under the folder's name.
    EXPECT_EQ(traces().find("Connection usr APP"), std::string::npos);
  }
}

// Traces: each session writes its own "ora<pid>.tra" in the
// installation's trace folder, private to its user. A folder a program
// names (dbgstr(129)) or the environment gives is taken only inside that
// folder: one outside it, or reached through a link out of it, leaves the
// trace off and writes nothing there.
TEST_F(Stmora, TracesAreThePrivateFilesOfEachSessionInTheTraceFolder) {
  const std::string tra = root() + "/tra";
  testkit::TempDir decoy("tmrdecoy");
  fs::create_directories(tra + "/sub");
  fs::create_symlink(decoy.path(), tra + "/out");
  auto names = [](const std::string& dir) {
    std::vector<std::string> n;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.is_regular_file()) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  auto session_trace = [](const std::string& name) {
    if (name.size() < 8 || name.rfind("ora", 0) != 0 || name.substr(name.size() - 4) != ".tra") return false;
    return std::all_of(name.begin() + 3, name.end() - 4, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Tra
File "ART" [ART]
Read [ART] First
End
)");
  ASSERT_EQ(run().status, 0);
  ASSERT_EQ(run().status, 0);
  std::vector<std::string> two = names(tra);
  ASSERT_EQ(two.size(), 2u) << traces();
  for (const std::string& n : two) {
    EXPECT_TRUE(session_trace(n)) << n;
    EXPECT_EQ(fs::status(tra + "/" + n).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << n;
  }
  struct Case {
    const char* what;
    std::string dir;         // named by the program
    std::string env;         // TMRTRA
    std::string kept;        // where the switched trace must be ("" none)
  } cases[] = {
      {"a folder of the trace area", tra + "/sub", tra, tra + "/sub"},
      {"the trace area by its installation name", "!tra/sub", tra, tra + "/sub"},
      {"a folder outside", decoy.path(), tra, ""},
      {"a link out of the area", tra + "/out", tra, ""},
      {"a way up out of the area", tra + "/sub/../../APP", tra, ""},
      {"the environment outside", "", decoy.path(), ""},
      {"the environment through a link out", "", tra + "/out", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tra + "/sub");
    fs::create_directories(tra + "/sub");
    menu(std::string("#<TmrTL> @(#) 1.0.0.0 Tra\nFile \"ART\" [ART]\n") +
         (c.dir.empty() ? "" : "dbgstr(129) = \"" + c.dir + "\"\n") + "Read [ART] First\nRead [ART] Next\nEnd\n");
    testkit::RunResult r = run({"TMRTRA=" + c.env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(decoy.path()));
    if (!c.kept.empty()) {
      std::vector<std::string> n = names(c.kept);
      ASSERT_EQ(n.size(), 1u);
      EXPECT_TRUE(session_trace(n[0])) << n[0];
    } else {
      EXPECT_TRUE(names(tra + "/sub").empty());
    }
  }
}

// A statement the database refuses: the error line that ends the program
// keeps the database's own text, followed by the system's text of the
// error (no longer "Erreur non repertoriee").
TEST_F(Stmora, TheDatabasesTextOfARefusedStatementIsKept) {
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Err
File "ART" [ART]
Execsql From "O" Sql "insert inot art"
End
)");
  testkit::RunResult r = run();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("syntax error at or near \"inot\" : Erreur de la base de donn\303\251es"),
            std::string::npos)
      << r.out << r.err;
}

// RMT: a table of the database link named in its description's path
// (CODE, LIB; key RMTK on CODE).
std::string rmt_fde(const std::string& path) {
  FdeFixture f;
  f.abbr = "RMT";
  f.kind = TK_ORACLE;
  f.path = path;
  f.fields = {{"CODE", 302, 0, 1}, {"LIB", 306, 10, 1}};
  f.reclen = 4 + 10;
  f.keys = {{"RMTK", 1, {{1}}}};
  return f.bytes();
}

// A table of a database link is read, written, rewritten, deleted and
// counted where the link leads (on PostgreSQL: the link's schema, here
// OTHER, owned by the link's user), never in the local schema's table of
// the same name; a link the database does not know, or a storage word that
// is no link's name, fails the open.
TEST_F(Stmora, ATableOfADatabaseLinkIsReachedThroughTheLink) {
  testkit::RunResult c = pg_.psql("create role remote; create schema other authorization remote;"
                                  "grant usage on schema other to app;", "appdb");
  ASSERT_EQ(c.status, 0) << c.err;
  const char* rmt = "(rowid bigint generated always as identity primary key, code_0 numeric(10) not null,"
                    " lib_0 varchar(10) not null)";
  c = pg_.psql(std::string("create table other.rmt ") + rmt + "; grant all on other.rmt to app;"
               "insert into other.rmt (code_0, lib_0) values (1, 'far1'), (2, 'far2'), (3, 'far3');"
               "create table app.rmt " + rmt + "; alter table app.rmt owner to app;"
               "insert into app.rmt (code_0, lib_0) values (1, 'near1'), (2, 'near2');",
               "appdb");
  ASSERT_EQ(c.status, 0) << c.err;
  app_->put("APP/FIL/RMT.fde", rmt_fde("@OTHER"));
  menu(R"(#<TmrTL> @(#) 1.0.0.0 Link
tmrifs = ";"
Openo "OUT", 0
Onerrgo TRAP
File "RMT" [RMT]
Wrseq "count", nbrecord([RMT])
For [RMT]
  Wrseq [RMT]CODE, [RMT]LIB
Next
[RMT]CODE = 9
[RMT]LIB = "new"
Write [RMT]
Read [RMT]RMTK = 2
[RMT]LIB = "changed"
Rewrite [RMT]
Read [RMT]RMTK = 1
Delete [RMT]
Delete [RMT] Where [RMT]CODE = 3
Openo ""
End
TRAP
Wrseq "error", errn, errm
Openo ""
End
)");
  testkit::RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output(), "count;3\n1;far1\n2;far2\n3;far3\n") << traces();
  EXPECT_EQ(rows("select code_0, lib_0 from other.rmt order by code_0"), "2|changed\n9|new\n");
  EXPECT_EQ(rows("select code_0, lib_0 from app.rmt order by code_0"), "1|near1\n2|near2\n");

  struct Case {
    const char* what;
    const char* path;
    std::string out;
  } cases[] = {
      {"a link the database does not know", "@NOSUCH", "error;20;@NOSUCH\n"},
      {"a storage word that is no link's name", "@X;DROP", "error;26;@X;DROP\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    app_->put("APP/FIL/RMT.fde", rmt_fde(k.path));
    run();
    EXPECT_EQ(output(), k.out);
  }
  EXPECT_EQ(rows("select code_0, lib_0 from other.rmt order by code_0"), "2|changed\n9|new\n");
}

}  // namespace
}  // namespace tmr
