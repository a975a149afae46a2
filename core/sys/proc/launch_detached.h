// launch_detached.h - starting a program detached from the caller, with
// chosen descriptors inherited (the launcher on pipes).
#pragma once

namespace tmr {

// Starts `path` with the arguments argv (argv[0] first, ended by a null)
// as a detached process: a new session, not a child of the caller (it is
// reaped by the system, not by the caller). Of the caller's descriptors
// only the `nkeep` descriptors listed in `keep` (and 0, 1, 2) are
// inherited, under the same numbers; every other descriptor is
// close-on-exec as the system layer opens them. `env` (null: the caller's
// environment as it is) changes the program's environment by spawn.h's
// rules. Returns 0 once the program runs; the system error named by `name`
// when the process cannot be made or the program cannot be run (nothing
// stays open then).
int sys_launch_detached(const char* path, char* const argv[], const int* keep, int nkeep,
                        const char* name, const char* const env[] = nullptr);

// The folder of the running program (its executable's folder) into out
// (size bytes, terminated). Returns its length, or the system error named
// "sys_exe_dir".
int sys_exe_dir(char* out, int size);

}  // namespace tmr
