// process_info.h - other processes of the machine: their program, owner,
// processor time and liveness; ending them; the effective user's name.
//
// Read from /proc: /proc/<pid>/exe (the program file: its base name is the
// program's name, never the 15-character `comm`), /proc/<pid>/status (the
// owner: the effective user id of the "Uid:" line), /proc/<pid>/stat (the
// state letter and the user and system times in clock ticks).
//
// NOTES
// - A zombie (ended, not yet reaped by its parent) counts as ended.
// - A process of another account that cannot be examined is alive as long
//   as it exists (kill with signal 0 answers EPERM).
#pragma once

#include <string>

namespace tmr {

// The parts of /proc's texts the functions below read (the kernel's
// output, still checked: a process can name its program with blanks,
// parentheses and digits).
// proc_stat_rest: the fields of a /proc/<pid>/stat line after the program
// name, which ends at the line's last ')': false when no field follows it.
// proc_stat_field: field `field` (numbered as in proc(5): 3 is the state
// letter, 4 the parent's id, 14 and 15 the user and system times) of such
// a rest, an unsigned decimal number: false when the field is missing or
// not a number. proc_status_euid: the effective user id (the second
// number of the "Uid:" line) of a /proc/<pid>/status text, -1 without one.
bool proc_stat_rest(const char* line, std::string* rest);
bool proc_stat_field(const char* rest, int field, unsigned long long* value);
long proc_status_euid(const char* status);

// Ends process `pid` at once (SIGKILL). Returns 0; the mapped system error
// named `name` when it cannot be signalled (no such process: 20; another
// account's: 27).
int sys_proc_kill(int pid, const char* name);

// 1 when process `pid` exists and has not ended (also when it belongs to
// another account), 0 when there is no such process or it is a zombie; the
// mapped system error named "sys_proc_alive" for another failure.
int sys_proc_alive(int pid);

// Called for each process of the walk with its id and the base name of its
// program file, or a null name and the system code (errno) that prevented
// reading it (kernel threads, other accounts' processes). A negative
// result stops the walk and is returned.
using ProcVisit = int (*)(void* ctx, int pid, const char* name, int syscode);

// Walks every process of the machine in /proc order (ascending ids).
// With `parent` above 0 only the children of that process are visited.
// Returns 0; the mapped system error named "sys_proc_walk" when /proc
// cannot be listed; a visit's negative result.
int sys_proc_walk(ProcVisit visit, void* ctx, int parent);

// The owner of process `pid` as "host\user" (the machine's name, the
// account of the process's effective user id, or the id in decimal when
// the account has no name) into owner (`size` bytes, cut to fit), and its
// processor time (user + system) in whole seconds into *cpu_seconds.
// Returns 0; 1 when there is no such process or it is a zombie (nothing
// written); the mapped system error named "getown" for another failure.
int sys_proc_owner(int pid, char* owner, int size, int* cpu_seconds);

// The name of the account of the process's effective user id into out
// (`size` bytes, cut to fit). Returns its length; error 20 "getpwuid" when
// the account has no name (out empty).
int sys_effective_user(char* out, int size);

// The folder of this process's program file (/proc/self/exe without its
// last part) into out (`size` bytes). Returns its length; 0 when it cannot
// be read or does not fit (out empty).
int sys_program_dir(char* out, int size);

}  // namespace tmr
