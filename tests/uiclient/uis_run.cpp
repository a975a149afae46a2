// uis_run.cpp - runs test-client scripts.
//
//   uis_run TAMROL PRCOMP INSTALL_TREE SCRIPT...
//
// Exit status 0 when every script passed, 1 otherwise.
#include <iostream>

#include "tests/uiclient/uic_script.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: " << argv[0] << " TAMROL PRCOMP INSTALL_TREE SCRIPT...\n";
    return 2;
  }
  uic::ScriptEnv env = {argv[1], argv[2], argv[3]};
  int failed = 0;
  for (int i = 4; i < argc; ++i) failed |= uic::run_script(argv[i], env);
  return failed;
}
