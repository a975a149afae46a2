// spawn.h - child processes driven through pipes: start a program with
// its standard input and output on pipes, read what it writes with a time
// limit, signal it and wait for it.
//
// The end-to-end tests run the programs this way, and a program that
// drives another one (a client, a launcher) can too. The program is run
// as words (no shell); its standard error stays the caller's.
//
// NOTES
// - The caller's ends of the pipes are close-on-exec, so later children
//   never inherit them.
// - A child is reaped only by sys_wait: whoever spawns waits.
#pragma once

namespace tmr {

// A started child: its process id, the write end of its standard input,
// the read end of its standard output and, when asked for, of its standard
// error (-1 when not asked for or once closed).
struct SysChild {
  int pid = -1;
  int in_fd = -1;
  int out_fd = -1;
  int err_fd = -1;
};

// Starts `path` with the arguments argv (argv[0] first, ended by a null)
// and the caller's environment changed by `env` (null, or a list ended by
// a null of "NAME=value" entries that set NAME and "NAME" entries that
// remove it). Returns 0 with *child filled; the system error named
// "sys_spawn" when a pipe or the process cannot be made, or when the
// program cannot be run (the child's exec error is reported back through a
// pipe, and the child is reaped). Nothing stays open on failure.
int sys_spawn(const char* path, char* const argv[], const char* const env[], SysChild* child);

// As sys_spawn; with `capture_err` not 0 the child's standard error goes
// into a pipe too (child->err_fd), which the caller must read or close.
int sys_spawn_io(const char* path, char* const argv[], const char* const env[], int capture_err,
                 SysChild* child);

// Reads at most n bytes from fd into p, waiting at most timeout_ms
// milliseconds for the first of them. Returns the count read (0 at end of
// file); error 24 "sys_read_wait" when nothing came in time; the system
// error mapped with the name "sys_read_wait".
int sys_read_wait(int fd, void* p, int n, int timeout_ms);

// Sends signal `signo` to process `pid`. Returns 0 or the system error
// named "sys_kill".
int sys_kill(int pid, int signo);

// Waits at most timeout_ms milliseconds (negative: without limit) for the
// child `pid` to end and reaps it. Returns 1 with *status set to its exit
// code (0..255), or to minus the number of the signal that ended it; 0
// when it still runs after the time limit; the system error named
// "sys_wait".
int sys_wait(int pid, int timeout_ms, int* status);

// Closes the pipe ends of the child that are still open (sets them to -1).
void sys_child_close(SysChild* child);

}  // namespace tmr
