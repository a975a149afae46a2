// self_process.h - the running process itself: its user, its standard
// descriptors, its environment, sleeping, and replacing its image.
//
// NOTES
// - The environment is the C library's (what getenv reads); changes here
//   are seen by every later getenv and by the programs this process starts.
// - sys_sleep_ms is interruptible: a caught signal reaches the signal safe
//   point (sig_poll, core/sys/base/signal.h) and the sleep then goes on.
#pragma once

namespace tmr {

// Writes the name of the user running the process (its real user id) into
// out (`size` bytes, cut and terminated). Returns its length; the system
// error named "GetUserName" when the user has no name (out is then empty).
int sys_user_name(char* out, int size);

// The process id.
int sys_pid();

// Makes sure descriptors 0 and 1 are open: a closed one is opened on the
// null device ("/dev/null", reading and writing). Returns a mask of the
// descriptors that had to be opened (1 standard input, 2 standard output);
// error 26 "CreateFile" when the null device cannot be opened.
int sys_std_open();

// Sets the environment variable `name` to `value`, or removes it when
// value is null. Returns 0; error 26 "setenv" for an empty name or one
// holding "="; the system error named "setenv".
int sys_setenv(const char* name, const char* value);

// Sleeps ms milliseconds (nothing for 0 or less).
void sys_sleep_ms(int ms);

// Replaces the process image with the program `path` and the arguments
// argv (argv[0] first, ended by a null); the environment is kept. A path
// without "/" is looked up in PATH, as it was when the program was started
// by that name. Returns
// only on failure: the system error named by the path, its errno kept as
// the saved system code (err_syscode, core/err/error.h).
int sys_exec(const char* path, char* const argv[]);

// Ends the process at once with exit code `code`, flushing the C library's
// streams first.
[[noreturn]] void sys_exit(int code);

}  // namespace tmr
