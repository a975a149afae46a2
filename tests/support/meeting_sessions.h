// meeting_sessions.h - sessions of the runtime that a test starts at once
// and meets at named points: the program creates SYNC/<point>.ready and
// waits until SYNC/<point>.go exists (or SYNC is gone), so the test looks
// at shared tables while a session stands still and never sleeps longer
// than a poll. The program text is sessions_program (shared_sessions.h).
//
//   testkit::MeetingSessions s(root + "/sync", 20000);
//   s.start("hold", {tamrol, "-a", "-b", "APP"}, env);   // ROLE, SYNC added
//   ASSERT_EQ(s.reached("hold", "held"), "");
//   s.go("held");
//   EXPECT_EQ(s.finish("hold"), 0);
//
// NOTES
// - No GoogleTest here (the library's rule): the calls return what failed
//   and the test reports it.
// - The sessions still running at the end are killed and reaped, and the
//   folder SYNC removed, so that a shell left waiting at a point stops.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/sys/sys.h"

namespace tmr::testkit {

class MeetingSessions {
 public:
  // `sync`: the meeting folder (made here); `wait_ms`: the longest any
  // step may take.
  MeetingSessions(std::string sync, int wait_ms);
  ~MeetingSessions();
  MeetingSessions(const MeetingSessions&) = delete;
  MeetingSessions& operator=(const MeetingSessions&) = delete;

  const std::string& sync() const { return sync_; }
  // Starts a session of role `role`: the command line `words`, the
  // environment changes `env` with ROLE=role and SYNC added. Returns spawn's
  // result (0, or its negative error: nothing started).
  int start(const std::string& role, const std::vector<std::string>& words, std::vector<std::string> env);
  // The session of `role`, or null.
  SysChild* child(const std::string& role);
  // "" once the session of `role` stands at `point`; else what happened:
  // it ended first (its status and error output), or the time ran out.
  std::string reached(const std::string& role, const std::string& point);
  // Lets the sessions standing at `point` go on.
  void go(const std::string& point) const;
  // Waits for the end of the session of `role`: its exit status; -1000
  // when it is not running or did not end in time. `err` (may be null)
  // receives its error output.
  int finish(const std::string& role, std::string* err = nullptr);
  // Kills the session of `role` (signal 9) and waits for its end. Returns
  // 0, or -1 when it is not running or did not end.
  int kill9(const std::string& role);

 private:
  std::string sync_;
  int wait_ms_;
  std::vector<std::pair<std::string, SysChild>> running_;
};

}  // namespace tmr::testkit
