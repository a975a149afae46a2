// uis_run.cpp - runs test-client scripts.
//
//   uis_run [--daemon TMRD TMRSRV] TAMROL PRCOMP INSTALL_TREE SCRIPT...
//
// With --daemon each script reaches tamrol through the listener daemon.
// Exit status 0 when every script passed, 1 otherwise.
#include <iostream>
#include <string>

#include "tests/uiclient/uic_script.h"

int main(int argc, char** argv) {
  uic::ScriptEnv env;
  int i = 1;
  if (argc > 3 && std::string(argv[1]) == "--daemon") {
    env.tmrd = argv[2];
    env.tmrsrv = argv[3];
    i = 4;
  }
  if (argc - i < 4) {
    std::cerr << "usage: " << argv[0] << " [--daemon TMRD TMRSRV] TAMROL PRCOMP INSTALL_TREE SCRIPT...\n";
    return 2;
  }
  env.tamrol = argv[i];
  env.prcomp = argv[i + 1];
  env.install_tree = argv[i + 2];
  int failed = 0;
  for (int k = i + 3; k < argc; ++k) failed |= uic::run_script(argv[k], env);
  return failed;
}
