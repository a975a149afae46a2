// runtime_app.h - an application the real runtime runs against a data
// server under test: a private installation (app_install) whose bin/ holds
// the launcher's server tmrsrv (and tmrdwhat) and the data server's
// program, the folder APP/FIL of the table descriptions and a folder for
// the servers' traces; the unit MENU compiled by the real prcomp and run
// by the real tamrol in batch mode, the file it wrote and the traces read
// back. Shared by the process tests of the SQL data servers.
//
//   testkit::RuntimeApp app({TMR_BINARY_DIR, TMR_INSTALL_TREE, TMR_PRCOMP, TMR_TAMROL},
//                           "stmora", TMR_STMORA, {"PGHOST=" + pg.socket_dir()});
//   ASSERT_EQ(app.why(), "");
//   app.put("APP/FIL/ART.fde", art);     // a table description
//   ASSERT_EQ(app.menu(source).status, 0);
//   RunResult r = app.run();             // tamrol -a -b APP
//   app.output();                        // APP/OUT, what the program wrote
//
// NOTES
// - The launcher starts bin/<server> on pipes for tables of the server's
//   kind; tables whose description names no host stay on that server.
// - Environment changes are in the form testkit::run takes ("NAME=value"
//   sets, "NAME" removes); a change given to run() replaces the entry of
//   the same name.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace tmr::testkit {

// Where the programs come from (the test's compile definitions).
struct RuntimePrograms {
  std::string binary_dir;    // the build tree (frontend/tmrsrv ...)
  std::string install_tree;  // the installation tree copied
  std::string prcomp;
  std::string tamrol;
};

class RuntimeApp {
 public:
  // `server`: the name of the data server's program in bin/ (stmora,
  // stmodbc), `path` the built program; `env`: the test's own entries.
  RuntimeApp(const RuntimePrograms& p, const std::string& server, const std::string& path,
             std::vector<std::string> env);
  RuntimeApp(const RuntimeApp&) = delete;
  RuntimeApp& operator=(const RuntimeApp&) = delete;

  // Empty when the installation is ready, else what failed.
  const std::string& why() const { return why_; }
  const std::string& root() const { return dir_.path(); }
  // The environment of the programs, with `changes` applied.
  std::vector<std::string> env(const std::vector<std::string>& changes = {}) const;
  // Writes the file `rel` below the installation.
  void put(const std::string& rel, const std::string& bytes) const;
  // Compiles `source` as the unit MENU of APP (prcomp's run).
  RunResult menu(const std::string& source) const;
  // Runs APP in batch mode (tamrol -a -b APP) to its end.
  RunResult run(const std::vector<std::string>& changes = {}) const;
  // What the program wrote to APP/OUT (empty when nothing).
  std::string output() const;
  // The traces the servers wrote (every file of the trace folder).
  std::string traces() const;

 private:
  TempDir dir_{"tmrapp"};
  RuntimePrograms p_;
  std::vector<std::string> env_;
  std::string why_;
};

}  // namespace tmr::testkit
