// pg_guide_process_test.cpp - the user guide's "Tables on PostgreSQL"
// followed step by step, as a new user would: an installation made by
// `cmake --install` into a temporary prefix, an empty PostgreSQL cluster
// (testkit::PgCluster), then the guide's own commands, as they are written
// there, from the installed script to the rows a process wrote.
//
// The section's fenced blocks are read by their info words:
//   sh pg        commands, run in order by one bash (set -e) in a clean
//                environment: TMRDIR the prefix, the cluster's socket in
//                PGHOST, PGUSER the cluster's superuser
//   file PATH    a file written as it stands at PATH below TMRDIR
//   out          what the commands of the block before it write
// psql then looks at the database itself: the rows, where the table is and
// who owns it, the grants.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pg_cluster.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace tmr {
namespace {

constexpr int kWaitMs = 120000;
const char kSection[] = "### Tables on PostgreSQL";

struct Block {
  std::string kind, arg, body;
  int line = 0;
};

// The fenced blocks of the guide's section.
std::vector<Block> section_blocks() {
  std::ifstream in(std::string(TMR_SOURCE_DIR) + "/docs/guide.md");
  std::vector<Block> blocks;
  std::string line;
  bool inside = false, open = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!open && line.rfind("#", 0) == 0) {
      if (inside) break;
      inside = line == kSection;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("```", 0) != 0) {
      if (open) blocks.back().body += line + "\n";
      continue;
    }
    open = !open;
    if (!open) continue;
    Block b;
    std::istringstream(line.substr(3)) >> b.kind >> b.arg;
    b.line = n;
    blocks.push_back(b);
  }
  return blocks;
}

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [from, to] : changes)
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  return text;
}

// The guide's steps as written, then with a database user that is not the
// folder (the script's `user` and tmrora's -u): the same schema, the same
// rows either way.
TEST(PgGuide, AnEmptyClusterToRowsWrittenAndRead) {
  struct Case {
    const char* what;
    const char* user;
    std::vector<std::pair<std::string, std::string>> changes;
  } cases[] = {
      {"as the guide writes it", "app", {}},
      {"another database user", "tamrol",
       {{"-v folder=APP", "-v folder=APP -v user=tamrol"}, {"-u app ", "-u tamrol "}, {"user app,", "user tamrol,"}}},
  };
  const std::vector<Block> blocks = section_blocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PgCluster pg;
    if (!pg.ok()) GTEST_SKIP() << pg.log();
    testkit::TempDir tmp("tmrpgguide");
    const std::string prefix = tmp.path() + "/opt/tamrol";
    testkit::RunResult r = testkit::run({TMR_CMAKE_COMMAND, "--install", TMR_BINARY_DIR, "--prefix", prefix}, {}, 1,
                                        "", kWaitMs);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // One shell runs every command block; a marker line before each tells
    // what each block wrote.
    std::string script = "set -e -o pipefail\n";
    std::vector<const Block*> run, shown;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Block& b = blocks[i];
      if (b.kind == "file") {
        tmp.write("opt/tamrol/" + b.arg, b.body);
      } else if (b.kind == "sh" && b.arg == "pg") {
        script += "echo '@@ " + std::to_string(run.size()) + "'\n" + replaced(b.body, c.changes);
        run.push_back(&b);
        shown.push_back(i + 1 < blocks.size() && blocks[i + 1].kind == "out" ? &blocks[i + 1] : nullptr);
      }
    }
    ASSERT_FALSE(run.empty()) << "docs/guide.md has no section " << kSection;
    auto shell = [&](const std::string& text) {
      return testkit::run({"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + tmp.mkdir("home"),
                           "TMRDIR=" + prefix, "TMRREG=" + tmp.path() + "/reg", "PGHOST=" + pg.socket_dir(),
                           "PGUSER=postgres", "/bin/bash", "-c", text},
                          {}, 1, "", kWaitMs);
    };
    r = shell(script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> wrote;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
      if (line.rfind("@@ ", 0) == 0) wrote.emplace_back();
      else if (!wrote.empty()) wrote.back() += line + "\n";
    }
    ASSERT_EQ(wrote.size(), run.size()) << "the commands of docs/guide.md line "
                                        << run[wrote.empty() ? 0 : wrote.size() - 1]->line << " failed:\n"
                                        << r.out << r.err;
    for (size_t i = 0; i < run.size(); ++i) {
      if (shown[i] == nullptr) continue;
      EXPECT_EQ(wrote[i], replaced(shown[i]->body, c.changes)) << "docs/guide.md line " << run[i]->line;
    }

    // The database itself: one table art, in the folder's schema, owned by
    // the user that logged on, with the rows; all rights to app_tmr, its
    // sequence readable by app_tmr_sys.
    auto sql = [&](const std::string& q) {
      testkit::RunResult s = pg.psql(q, "appdb");
      EXPECT_EQ(s.status, 0) << s.err;
      return s.out;
    };
    EXPECT_EQ(sql("select n.nspname, pg_get_userbyid(c.relowner) from pg_class c"
                  " join pg_namespace n on n.oid = c.relnamespace where c.relname = 'art' and c.relkind = 'r'"),
              std::string("app|") + c.user + "\n");
    EXPECT_EQ(sql("select code_0, nom_0, prix_0 from app.art order by code_0"), "1|stylo|2.50\n2|gomme|0.80\n");
    EXPECT_EQ(sql("select grantee, string_agg(privilege_type, ',' order by privilege_type)"
                  " from information_schema.role_table_grants where table_schema = 'app' and table_name = 'art'"
                  " and grantee <> '" + std::string(c.user) + "' group by grantee"),
              "app_tmr|DELETE,INSERT,SELECT,UPDATE\n");
    EXPECT_EQ(sql("select has_sequence_privilege('app_tmr_sys', 'app.seq_art', 'select')"), "t\n");

    // The script again, once a site gave the procedure a body of its own:
    // it runs and keeps that body.
    const Block* again = nullptr;
    for (const Block* b : run)
      if (b->body.find("pg_application.sql") != std::string::npos) again = b;
    ASSERT_NE(again, nullptr);
    const std::string body = "begin raise notice 'site'; end";
    sql("create or replace procedure app.spq5_app_prop_grant(owner text, tab text) language plpgsql as '" +
        replaced(body, {{"'", "''"}}) + "'");
    r = shell("set -e\ncd \"$TMRDIR\"\n" + replaced(again->body, c.changes));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(sql("select prosrc from pg_proc where proname = 'spq5_app_prop_grant'"), body + "\n");
  }
}

}  // namespace
}  // namespace tmr
