// killer.h - killtmr: ending the system's processes.
//
// One process by id, the liveness of one process (-e), or every process
// whose program is one of those the session launcher starts (-a), after a
// confirmation unless -s:
//
//   options -> inivol, memory, message file -> kt_kill | kt_alive |
//   kt_confirm + kt_walk(kt_match: program name cut at its first dot, in
//   kKtPrograms -> kt_kill)
//
// NOTES
// - A process's program name is the base name of its program file
//   (/proc/<pid>/exe), whole, never the kernel's 15-character short name.
// - Test support: when TMRKILLPARENT holds a process id, -a looks only at
//   the children of that process, so that a test never reaches the
//   processes of other programs running on the machine.
#pragma once

namespace tmr {

// The programs -a ends, compared with a program name cut at its first dot.
constexpr const char* kKtPrograms[] = {"q5",       "stmcis", "stmora",  "stmsys",
                                       "lp",       "stmfsq", "tamrol",  "stmodbc",
                                       "tmrdwhat", "stmudb", "stmwss"};

// Ends process `pid`. Returns 0; the system error recorded under the
// process id in decimal.
int kt_kill(int pid);

// 1 alive (also another account's), 0 ended or unknown, or the negated
// system error.
int kt_alive(int pid);

// Asks for confirmation (chapter 6 line 14) and reads one character of the
// standard input. 1 when it, or its upper-case form, is the first character
// of chapter 30 line 1; else 0.
int kt_confirm();

// Called for each process that could be examined; a negative result ends
// the walk.
using KtCallback = int (*)(int pid, const char* name, int signal);

// Calls `cb` for each process (the children of `parent` only when it is
// above 0). A process that cannot be examined is reported as
// "%u : %s (%i) %s\n" unless `silent`. Returns 0 or an error of the walk.
int kt_walk(KtCallback cb, int silent, int signal, int parent);

// The -a callback: ends the process when its program is in kKtPrograms
// (a failure is cleared and the walk goes on). Returns 0.
int kt_match(int pid, const char* name, int signal);

// Message `line` of `chapter` of the loaded message file `file` (0 or 1)
// into buffer (256 bytes). Returns the buffer; error 26 "getmes" (buffer
// empty) for a bad file or chapter.
int getmes(char* buffer, int file, int chapter, int line);

// The whole tool; returns its exit status.
int killtmr_main(int argc, char** argv);

}  // namespace tmr
