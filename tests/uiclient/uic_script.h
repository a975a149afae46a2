// uic_script.h - the line-oriented scripts of the test client (.uis).
//
// One command a line ("#" starts a comment line):
//
//   env NAME=VALUE          environment of tamrol (and prcomp)
//   line N TEXT             start-up line N (1..17; 1 is "APP" by default)
//   protocol TEXT           start-up line 2 as it stands
//   level N                 start-up line 2 "150" and N in three digits
//   process NAME            the source of process NAME follows, up to a line
//   ...                     "end-process"; compiled by prcomp before start
//   start [ARG...]          starts tamrol (arguments default to "APP"); the
//                           17 lines are sent unless "-a" is among them
//   raw HEX                 the next bytes from tamrol are exactly these
//   frame NAME [code=N]     reads (and answers) frames up to message NAME
//   box N                   queues a dialog answer: typed integer N, code 1
//   edit TEXT               queues a dialog answer: code 1, data TEXT
//   menu ITEM TEXT          queues a menu answer: code 1, data BE16 of
//                           ITEM + 3072, then TEXT
//   blk N...                queues the answer of the next Blk exchange
//   call-answer L1|L2...    queues the answer lines of the next call
//   call-value N            queues the answer of the next Report or Send
//                           (BE16) or Askui (typed integer); 0 by default
//   call-text TEXT          queues the answer of the next Askui as a typed
//                           (8-bit) text
//   interrupt               the next interrupt poll answers 1
//   send HEX                sends bytes as they are
//   close                   closes the client's end
//   exit N                  reads and answers frames to the end (unless
//                           closed), then the status of tamrol must be N
//   expect-title W TEXT | expect-nap TEXT | expect-menu TEXT (Men) | expect-box TEXT (a box whose
//   text holds TEXT) | expect-edit TEXT | expect-blk N... (the numbers of
//   the last exchange) | expect-call-line TEXT | expect-calls N |
//   expect-call-args A|B... (every argument of the last call, "|" between) |
//   expect-stderr TEXT | expect-ended
//
// Through the daemon, "start" takes no arguments (the launcher gives
// tamrol its own), "exit N" checks that the stream and the process ended
// but cannot see the status, and expect-stderr fails (the runtime's
// standard error is the launcher's).
//
// Each read waits at most `step` milliseconds (command "step MS"); on a
// failure the runner prints the command, the reason and the transcript.
#pragma once

#include <string>

namespace uic {

struct ScriptEnv {
  std::string tamrol;
  std::string prcomp;
  std::string install_tree;
  // Set: "start" reaches tamrol through the listener daemon (uic_daemon.h)
  // instead of starting it on a socket pair.
  std::string tmrd;
  std::string tmrsrv;
};

// Runs the script file. Returns 0 when every command passed, else 1 (the
// report on standard error).
int run_script(const std::string& path, const ScriptEnv& env);

// The protocol level of a start-up line 2, as the client computes it.
int proto_level(const std::string& line);

}  // namespace uic
