// common.h - what the administration tools share at start-up and at a
// fatal end.
//
// Each tool sets a memory limit, keeps a reserve descriptor on its message
// file (so that a file can always be opened), prepares a few sequential-file
// slots and, for most, loads the message file. A fatal error ends the tool
// through adm_errexit with one line on the standard-error stream.
#pragma once

namespace tmr {

// Sets the memory limit to `limit_kb` kilobytes over the system heap,
// reserves a descriptor on the message file "!lan/<lang>" (the
// installation root when that file is missing) and prepares `slots`
// sequential-file slots. Returns 0 or the first error (zones, names,
// sequential files). REQUIRES: inivol done.
int adm_memory(int limit_kb, const char* lang, int slots);

// " (TMRDIR non defini)" when the environment named no installation root
// at the first call, else "" (core/files vol_rootnote). A tool that sets
// TMRDIR itself calls it first, so that its failures still say so.
const char* adm_rootnote();

// The fatal end: writes "\r\n", then "%s :" with the first error's name
// when one is recorded, " %s" with `label`, "(%d)" with the saved system
// code when not 0, adm_rootnote() and "\r\n" on the standard-error
// stream; exit code 1.
[[noreturn]] void adm_errexit(const char* label);

// The text of error `number` from the loaded message file (chapter 13),
// "Erreur %d" when the file has no text for it. Returns `out` (256 bytes).
char* adm_errtext(int number, char out[256]);

// Exit status for a negative error result: the error number itself (so a
// caller of the tool reads it back), 1 when it does not fit in 1..255.
int adm_status(int r);

// A failure the tool ends on: writes "<program>: <what failed>" on the
// standard-error stream (the error line with the operating system's
// reason, core/files errline) and returns adm_status(r). The error state
// is cleared.
int adm_fail(const char* program, int r);

}  // namespace tmr
