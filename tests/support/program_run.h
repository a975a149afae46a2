// program_run.h - running programs from tests: words in the form the
// system layer's spawn takes (a command line, an environment's changes),
// starting a program with them, reading what it writes, ending it.
//
// NOTES
// - An environment is a list of changes to the caller's ("NAME=value"
//   sets NAME, "NAME" removes it), as sys_spawn takes it.
// - No GoogleTest here: the test client's programs and the fuzz targets
//   link the library too. Callers check the results themselves.
// - A time-out of a read records error 24 as sys_read_wait does; callers
//   that must leave the error state clean reset it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sys/sys.h"

namespace tmr::testkit {

// How long a run may take at the most, and the wait of each read of it.
constexpr int kRunWaitMs = 20000;

// Words as a null-ended array of pointers into the strings this object
// holds: a command line (argv) or an environment's changes (env). Not
// copied: the pointers point into it.
class Words {
 public:
  explicit Words(std::vector<std::string> words);
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;

  char* const* argv() const { return ptrs_.data(); }
  const char* const* env() const { return ptrs_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// Starts the program words[0] with the command line `words` (words[0] is
// also its argv[0]) and the environment changed by `env`; with
// `capture_err` not 0 its standard error comes on child->err_fd too.
// Returns 0 with *child filled, or sys_spawn's negative error (nothing is
// left open then).
int spawn(const std::vector<std::string>& words, const std::vector<std::string>& env, int capture_err,
          SysChild* child);

// spawn, then channel `ident` (its slot reserved with chnrsv, in a zone
// of its own) over the child's standard output (read) and input (write):
// a server started on pipes as its launcher would start it. The channel
// owns the pipes (child->in_fd and out_fd become -1). Returns the channel
// slot, or a negative error.
int spawn_channel(const std::vector<std::string>& words, const std::vector<std::string>& env, int32_t ident,
                  SysChild* child);

// Everything fd gives until its end, or until nothing came for ms
// milliseconds. Empty for a closed descriptor (-1).
std::string read_all(int fd, int ms = kRunWaitMs);

// What a program that ran to its end left: its exit status (minus the
// signal that ended it; -1000 when it could not be started or did not end
// in time), its standard output and, when captured, its standard error.
struct RunResult {
  int status = -1000;
  std::string out;
  std::string err;
};

// Ends a started child: closes its standard input, reads its output (then
// its error, when captured) to their ends, and waits at most ms for it. A
// child still running then is killed (status -1000). The child's pipes are
// closed and its pid set to -1 in every case.
RunResult finish(SysChild* child, int ms = kRunWaitMs);

// Runs the program words[0] to its end as spawn and finish do, with
// `input` written on its standard input first.
RunResult run(const std::vector<std::string>& words, const std::vector<std::string>& env, int capture_err,
              const std::string& input = "", int ms = kRunWaitMs);

}  // namespace tmr::testkit
