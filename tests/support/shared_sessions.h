// shared_sessions.h - the 4GL program of the sessions that tests run at
// once to show what sessions share: symbol locks (tmrtlk "LOCKS") and
// common areas (class C). Its role comes from the environment variable
// ROLE; it meets the test at named points (SYNC/<point>.ready, then it
// waits for SYNC/<point>.go, or for SYNC to go): see meeting_sessions.h.
// Each role writes to APP/O<role>.
//
// The roles every test has:
//   hold  locks SYM twice ("sym", "again" with fstat), then A; meets "held"
//   take  locks SYM ("taken" with fstat)
//   set   sets [C]A(1) to 12 ("set" with fstat)
//   get   writes [C]A(1) and [C]A(2) after "get"
// A test adds its own roles (When blocks) to these.
//
// Header only, no GoogleTest (tests of every room may include it).
#pragma once

#include <string>

namespace tmr::testkit {

inline std::string sessions_program(const std::string& title, const std::string& roles) {
  return "#<TmrTL> @(#) 1.0.0.0 " + title + "\n" + R"(tmrifs = ";"
tmrtlk = "LOCKS"
Char w(10)
r = getenv$("ROLE")
d = getenv$("SYNC")
Openo "O" + r, 0
Case r
When "hold"
  Lock "SYM"
  Wrseq "sym", fstat
  Lock "SYM"
  Wrseq "again", fstat
  Lock "A"
  p = "held"
  Gosub MEET
When "take"
  Lock "SYM"
  Wrseq "taken", fstat
When "set"
  [C]A(1) = 12
  Wrseq "set", fstat
When "get"
  Wrseq "get", [C]A(1), [C]A(2)
)" + roles + R"(Endcase
Openo ""
End
MEET
System w = "touch '" + d + "/" + p + ".ready'; while [ ! -e '" + d + "/" + p + ".go' ] && [ -d '" + d + "' ]; do sleep 0.02; done"
Return
)";
}

}  // namespace tmr::testkit
