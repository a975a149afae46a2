// program_dir.h - where the front end finds the programs it starts.
//
// The daemon and the launcher start programs by name ("tmrsrv", "tamrol",
// "stmora", ...): they are taken from the installation's bin folder,
// $TMRDIR/bin, else from the folder of the running program. The PATH of
// whoever started the daemon plays no part (a daemon running as root must
// not start whatever a PATH names).
#pragma once

namespace tmr {

// The full path of program `name` (no "/" allowed in it) into out (size
// bytes): $TMRDIR/bin/name when TMRDIR is set and not empty, else
// <program folder>/name (sys_program_dir, process_info.h). Returns 0;
// error 50 "program_path" for a name that is empty or holds "/", or a path
// that does not fit; error 20 "program_path" when the program folder
// cannot be read. Whether the file exists is not checked.
int sys_program_path(const char* name, char* out, int size);

// The full path of command `name`: as it is when it holds "/", else the
// first executable file of that name in the folders of PATH. Returns 0;
// error 20 named by the name when none is found; error 50 when it does not
// fit in out.
int sys_find_command(const char* name, char* out, int size);

}  // namespace tmr
