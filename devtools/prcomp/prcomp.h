// prcomp.h - the process compiler program: what its files share.
//
//   prcomp APP NAME   compiles APP's TRT/NAME.src into APP's archive
//                     (unless TMRNOAR is set) and into TRT/NAME.tmr (when
//                     TMRGEN is "TRUE" or TMRNOAR is set)
//   prcomp APP "A*"   compiles every TRT/A*.src into the archive, logging
//                     the failures into MCHTRA/prcomp_err.log
//
// Exit status: 0 after success, else the error number of the failure (1 for
// a usage error, or a pattern run in which a source failed).
#pragma once

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "devtools/archive/archive_writer.h"

namespace tmr {

constexpr int kSrcListEntry = 13;  // a source name of up to 12 characters

// The settings and state of one run.
struct PrcompRun {
  ZoneHandle zone;   // the run's zone (the source list)
  int gen;           // the plain compiled file is asked for
  int noar;          // the archive is off
  char folder[kFolderNameMax + 1];
  AtxCtx atx;        // the archive context
  int log;           // sequential-file slot of the run log, 0 when closed
  ZoneHandle log_zone;
  int failed;        // failed sources of a pattern run
};

// Compiles source TRT/`name`.src of `folder` (type 'T', post-parse pass)
// and adds it to the archive of ctx, or replaces it there, under the
// source's header with type 't', sub-type 'L', format 11 and the unit's
// entry word. Opens the archive trace for the unit first. Returns 0.
// Errors: the compiler's (5 and 31 with the statement's position kept,
// 19 for a source of another type, the open errors), the post-parse pass's,
// rd_hdr's and arch_put's. The compile context is emptied in every case.
int prcomp2(const char* folder, const char* name, AtxCtx* ctx);

// Removes TRT/`name`.tmr of `folder`, compiles the source again and
// writes the plain compiled file (wr_unit: type 't', sub-type 'L', the
// source's title, an empty text). Returns 0 or the first error; the
// compile context is emptied in every case.
int wr_tmrf(const char* folder, const char* name);

// Writes the current error into the run log as the error printer shows it
// (error number; `text`, or the statement's line and column; the error
// line in 8-bit text). Nothing when the log is not open.
void log_err(const PrcompRun* run, const char* text);

// The pattern run over the sources matching `pattern` (which holds "*").
// Returns 0 or the error that must end the program (a walk or a plain-file
// write); failing sources are counted in run->failed.
int prcomp_all(PrcompRun* run, const char* pattern);

// The whole program. Returns the exit status (or ends through err_exit).
int prcomp_main(int argc, char** argv);

}  // namespace tmr
