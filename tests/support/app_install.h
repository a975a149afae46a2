// app_install.h - a private installation for the programs a test runs: a
// copy of the installation tree with an application folder APP, an empty
// registry, and units of APP compiled by the real prcomp.
//
// NOTES
// - The environment returned points the programs at the copy (TMRDIR),
//   at the registry (TMRREG) and reads compiled files without archives
//   (TMRNOAR); tests add their own entries to it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace tmr::testkit {

// Copies the installation tree `tree` into `inst` (what is already there
// stays), makes the application folder inst/APP with its sessions file
// ".users" and its folder TRT, and the registry folder `reg` with its
// HKEY_LOCAL_MACHINE/Software. Returns the environment entries for them;
// empty, with *why, when something could not be made.
std::vector<std::string> app_install(const std::string& tree, const std::string& inst, const std::string& reg,
                                     std::string* why);

// Writes inst/APP/TRT/NAME.src from `source` and compiles it with the
// program `prcomp` ("prcomp APP NAME") under `env`. Returns prcomp's run
// (status 0 when it compiled).
RunResult app_compile(const std::string& prcomp, const std::vector<std::string>& env, const std::string& inst,
                      const std::string& name, const std::string& source);

}  // namespace tmr::testkit
