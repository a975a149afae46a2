// process_loader.h - the two loaders of compiled processes.
//
// A process is loaded by name through the active loader, which shares the
// cache's lookup and eviction (process_cache.h) and differs only in how a
// unit is read:
//
//   archive loader (default)    the name parsed as a file name:
//     "FOLDER.NAME" / "SRV@FOLDER.NAME"  the archive "archive.atx" of that
//                                        folder (on that server);
//     "NAME"                             the archive of each folder of the
//                                        folder table (what `nomap` shows),
//                                        in order, until one holds it;
//     the unit is read from its archive entry and named as requested.
//   files-only loader (TMRNOAR set at start-up)
//     the compiled file TRT/NAME.tmr of the application folder (the name's
//     own folder when it has one), format 11 or more, type 't'.
//
// NOTES
// - Archives on another host are not reached (the archive layer answers
//   error 25): a process named on another server cannot be loaded.
// - When no folder's archive holds a process, error 107 is named by the
//   process name as requested.
#pragma once

#include "core/units/units.h"
#include "lang/calls/process_cache.h"

namespace tmr {

// Loader choice.
constexpr int kLoaderArchive = 0;
constexpr int kLoaderFiles = 1;

// Makes the archive loader (kLoaderArchive) or the files-only loader
// (kLoaderFiles) active; start-up chooses the files-only one when TMRNOAR
// is set. Another value is taken as kLoaderArchive. prg_reader: the
// reader (below) of the active loader.
void set_prg_loader(int kind);
ProcReader prg_reader();

// The active loader: loads process `name` (or finds it in the cache) and,
// when `out` is not null, hands out the unit with one use (to be released
// with rls_prg). Returns the cache entry (1..254).
// Errors: those of prc_get (38 cache full, ...) and of the reader below.
int prg_load(const char* name, CodeUnit** out);

// prg_load handing out the unit with a memo of the last load of the same
// caller (prc_getm, process_cache.h): the same results and errors.
int prg_loadm(const char* name, ProcMemo* memo, CodeUnit** out);

// Readers (ProcReader, process_cache.h).
// Archive: 107 (name) when the archive of the named folder, or of no
// folder of the table, holds the unit; 26 "rd_prg_atx" when the folder
// table is empty; errors of the name parsing (50), of the archive (25 for
// another host, 19 damaged, ...). The unit's name becomes `name`.
int rd_prg_atx(const char* name, CodeUnit* u);
// Files only: errors of the name building (50), of the open (20 file not
// found, ...) and of the unit's load (19 wrong format or type, damaged).
// The unit is named by its file's path.
int rd_prg_trt(const char* name, CodeUnit* u);

}  // namespace tmr
