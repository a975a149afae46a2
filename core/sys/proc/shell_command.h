// shell_command.h - running a command line through the shell.
//
// The statements that run a system command hand their command line to
// /bin/sh -c, which interprets it; nothing of the platform splices other
// text into it on the way.
#pragma once

namespace tmr {

// Runs `command` with /bin/sh -c, the process's environment and standard
// streams, and waits for it. Stores its wait status in *status (exit code
// times 256 for a normal end, the signal number in the low bits when it was
// killed) and returns 0; the mapped system error named by the command when
// the shell cannot be started or waited for.
int sys_shell(const char* command, int* status);

}  // namespace tmr
