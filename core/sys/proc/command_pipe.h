// command_pipe.h - a pipe reading the output of a command.
//
// popenw32 starts a command given as words: the command text is split
// into words (split_args) and the first word is run as the program with
// the others as its arguments, without a shell. popen_shell hands a
// command line to /bin/sh -c as one word, for the statements whose
// commands are shell command lines (System). Either way the command's
// standard output and standard error go into one pipe whose read end the
// caller gets as a stream; its standard input is a pipe at end of file.
//
// NOTES
// - The program word is looked up in PATH when it holds no "/".
// - The command is reaped when its stream is closed with pclosew32, which
//   gives its wait status.
// - Every descriptor the caller keeps is close-on-exec: later commands
//   never inherit it.
// - qt_map maps quote marks for command texts that travel as one quoted
//   word to the session launcher of a peer; the command pipe itself needs
//   no mapping.
#pragma once

#include <cstddef>
#include <cstdio>

namespace tmr {

// Starts `command` with its output in a pipe and returns in *out the read
// end as a stream opened with `mode` (normally "r"). Returns 0, or the
// mapped system error named "popenw32": no words (error 26), a pipe or the
// process cannot be made, the program cannot be run (its exec error), the
// mode is refused. On failure nothing is left open and no child remains.
int popenw32(const char* command, const char* mode, std::FILE** out);

// The same for a command line read by the shell: /bin/sh -c with the
// whole text as its one command word (the system statements, whose
// commands are shell command lines). Errors as popenw32 (an empty text is
// the shell's own business).
int popen_shell(const char* command, const char* mode, std::FILE** out);
// Closes a stream opened by popenw32 or popen_shell and waits for its command. Returns the
// command's wait status (exit code times 256 for a normal end; any other
// value when it ended abnormally); -1 with errno ECHILD when `stream` is
// not a command stream (it is then left alone) or the command cannot be
// waited for, -1 with errno set when the stream's close fails (the command
// is still reaped).
int pclosew32(std::FILE* stream);

// Maps the quote marks of `text` into `out` (`size` bytes with the
// terminator). Direction 0 (towards a launcher's command line): a double
// quote becomes a single quote, a single quote becomes "#" and a single
// quote, except that a double quote right after a "#" is kept as it is (so
// that mapping back gives the text itself). Direction 1 (back): "#" and a
// single quote become a single quote, a single quote a double quote. Every
// other character is copied. Returns the end of the output (its
// terminator), or null when the result does not fit (out then holds the
// part that fits, terminated; nothing is written when `size` is 0).
char* qt_map(const char* text, char* out, size_t size, int direction);

}  // namespace tmr
