// user_start.h - starting a program as another local user, held at a gate
// until its start has been answered.
//
// The parent forks; the child starts a new session (setsid) and waits on a
// close-on-exec gate pipe. Only when the parent opens the gate does the
// child take the user's groups, group and user (each change checked) and
// exec the program's argument vector (never a re-split command line). A
// parent that cannot answer aborts the gate: the child is killed and reaped
// without having run anything.
//
//   parent: sys_user_lookup -> sys_start_gated -> (answer pid) -> sys_gate_open
//                                                  \-> (answer failed) sys_gate_abort
//   child:  setsid, wait gate --go--> setgroups, setgid, setuid, exec
//                             --closed--> _exit(127)
//
// NOTES
// - The child keeps the descriptors named in `keep` (made inheritable) and
//   the descriptors that were inheritable already; everything close-on-exec
//   closes at exec.
// - The user's supplementary groups are read before the fork (NSS is not
//   safe between fork and exec).
// - The child is not reaped by these functions once the gate is open: it
//   outlives the starter (a launcher ends right after).
#pragma once

namespace tmr {

constexpr int kUserGroupsMax = 64;

struct SysUser {
  int uid = -1;
  int gid = -1;
  int ngroups = 0;
  int groups[kUserGroupsMax] = {};
  char name[64] = "";
  char home[256] = "";
};

// Looks the local user `name` up (its ids, home and supplementary groups,
// at most kUserGroupsMax). Returns 0; error 20 named "getpwnam" when there
// is no such user; the system error named "getpwnam".
int sys_user_lookup(const char* name, SysUser* out);

// The effective user id of this process.
int sys_euid();

// Makes a folder of mode 0700 from `templ` (ending in "XXXXXX", replaced
// in place). Returns 0 or the system error named "mkdtemp".
int sys_make_private_dir(char* templ);

// Gives the file `path` (not through a symbolic link) to uid and gid.
// Returns 0 or the system error named "chown".
int sys_chown_file(const char* path, int uid, int gid);

// 1 when fd is an open descriptor of this process, else 0.
int sys_fd_valid(int fd);

struct SysGated {
  int pid = -1;
  int gate_fd = -1;    // write end of the gate
  int report_fd = -1;  // read end of the exec report
};

// Starts `path` (a full path) with argv (argv[0] first, null-ended) and the
// environment changed by `env` (spawn.h rules), as `user` (null: as this
// process), keeping keep[0..nkeep) open, held at the gate. Returns 0 with
// *out filled; the system error named "start_gated" when the program is not
// an executable file (checked first: nothing is started) or a pipe or the
// process cannot be made (nothing stays open or running).
int sys_start_gated(const char* path, char* const argv[], const char* const env[], const SysUser* user,
                    const int* keep, int nkeep, SysGated* out);

// Opens the gate: the child changes user and execs. Returns 0 when the
// program runs; the system error named "exec" (the child's errno: a user
// change or the exec failed; the child is reaped).
int sys_gate_open(SysGated* g);

// Aborts the gate: the child ends without running the program (killed and
// reaped).
void sys_gate_abort(SysGated* g);

// Starts `path` with argv in a new session without waiting for it (the
// gate opened at once). Returns its process id, or the errors of
// sys_start_gated and sys_gate_open.
int sys_start_detached(const char* path, char* const argv[]);

}  // namespace tmr
