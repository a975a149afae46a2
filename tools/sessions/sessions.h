// sessions.h - pstmr: the live sessions of the installation.
//
// For each session kind 9 to 13 the installation's sessions file is opened
// with that kind's record range; each record held by a live session gives
// one line (more with the process column), in the columns chosen by the
// options:
//
//   options -> memory, message file -> titles and dashes ->
//   kinds 9..13: usrtyp, usr_open_install, usrrng/ismusr -> each record:
//     usrisc (live? its number) -> getEnreg per line (gtilin per column,
//     gtProLine for the process column, gtpown/getown for login and CPU)
//   -> "%d %s" with the count of live sessions
//
// NOTES
// - The owner and processor time of a session come from its runtime
//   process, found in the record's process list by the program name
//   "tamrol" before "("; when that process has ended, from the first
//   "stmfsq" process after it.
#pragma once

#include <cstdint>
#include <string>

namespace tmr {

// One column of the listing.
struct PsColumn {
  int bit;
  char kind;      // 'n' number, 't' text, 'c' computed, 'o' process list
  int title;      // line of chapter 6
  int width;      // 0: the title's length
};

// Session number of record `index` (1-based) of file 1 when a live session
// holds it; 0 for a free record; a negative error (26 "usrisc" for a
// record cut short).
int usrisc(int file, int32_t index);

// The CPU text of a number of seconds: "%d:%02d" (minutes, seconds).
std::string ps_cpu_text(int seconds);

// The whole tool; returns its exit status.
int pstmr_main(int argc, char** argv);

}  // namespace tmr
