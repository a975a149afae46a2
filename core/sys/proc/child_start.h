// child_start.h - what every starter of a child process prepares before
// fork and does in the child before exec.
//
// NOTES
// - The environment is built before fork (it allocates); the two child
//   steps use async-signal-safe calls only, so they may run between fork
//   and exec of a multi-threaded parent.
#pragma once

#include <string>
#include <vector>

namespace tmr {

// environ with the changes of `env` applied: entries named in `env` are
// dropped, then its "NAME=value" entries appended ("NAME" alone removes).
// `env` may be null (environ unchanged).
std::vector<std::string> child_env(const char* const env[]);

// In the child: every signal back to its default handling and an empty
// mask, as a program started from a shell would have.
void child_default_signals();

// In the child: clears close-on-exec on the `nkeep` descriptors of `keep`
// so that the program inherits them.
void child_keep_open(const int* keep, int nkeep);

}  // namespace tmr
