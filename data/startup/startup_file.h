// startup_file.h - the start-up files "APL.ini" and the parent folders of
// the session (`tmrmother`).
//
// At start-up, before the sessions file is opened and the table servers
// are connected, the runtime applies the assignments of system variables
// held by up to four start-up files, every one that exists, in this order
// (a later file overrides an earlier one):
//   1  "!APL.ini"                    the system folder
//   2  "$HOME/APL.ini"               the home directory (the environment
//                                    variable named by the caller)
//   3  "APL.ini"                     the session folder's default directory
//   4  "$HOME/<folder>.ini"          named after the session's folder
// (names built with fn_build, the session's folder as folder, suffix
// "ini"; an unset variable gives an empty directory, so places 2 and 4
// then name files of the default directory).
//
// A start-up file is a source text of the language, with no header line or
// a header of type "T"; each line assigns a text or integer constant to a
// system variable, with at most one index:
//   tmrtlk = "LOCKS"
//   tmrmother(1) = "PARENT"
// An assignment whose value is not a constant ends the application of its
// file silently (the lines before it stay applied). Stores go through the
// class S and run the variables' own accessors.
//
// Errors are shown through the caller's reporter and never stop the
// start-up: a file that cannot be compiled (5) or has another header
// letter (19 with its path), a store refused by the variable (its
// accessor's error, 10, 8) - each ends that file only.
#pragma once

#include <cstdint>

#include "core/values/values.h"
#include "lang/vars/vars.h"

namespace tmr {

// Shows the pending error (number `err`) and resets the error state.
using AplReporter = int (*)(int err);

// Longest value of the home-directory variable that is used.
constexpr int kAplHomeMax = 254;

// Reads the start-up files. `env_name` names the environment variable of
// the home directory ("HOMEPATH" for the runtime; null or unset: empty).
// `report` gets every failure (null: the error state is only reset).
// `filter` 0 applies every assignment; another number only those to the
// system variable of that number. Never fails; the error state is clear
// afterwards.
void apl_ini(const char* env_name, AplReporter report, int filter);

// The runtime's start-up step: apl_ini(env_name, the reporter set by
// apl_set_reporter, 0). Returns 0.
int apl_start(const char* env_name);

// The reporter apl_start uses (the client's error box once the user
// interface has one; null by default).
void apl_set_reporter(AplReporter report);

// The accessor of `tmrmother` (111): 8 texts (elements 0 to 7) of at most
// 12 characters, entries 1 to 8 of the folder table (volume.h). More than
// one index or an index above 7: error 8 named by the variable. Read: the
// folder's name. Write: a text (else error 10 named by the variable); a
// non-empty name must have a sessions file ".users" (else error 73 named
// by the folder; the entry is unchanged), the entry takes the folder and
// its server from the built name; an empty text, or a clear, empties the
// entry.
int acc_mother(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

}  // namespace tmr
