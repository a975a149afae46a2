// proc_check.h - facts about another process of this machine (the file
// server's check before it ends a process).
#pragma once

namespace tmr {

// The real user id of process `pid` into *uid and the path of its program
// into exe (size bytes, cut). Returns 0; the system error (ESRCH for an
// unknown process) named by `name`.
int sys_proc_info(int pid, int* uid, char* exe, int size, const char* name);

// The real user id of this process.
int sys_uid();

}  // namespace tmr
