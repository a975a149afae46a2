// meeting_sessions.cpp - sessions a test starts and meets at named points.
#include "tests/support/meeting_sessions.h"

#include <filesystem>
#include <fstream>

#include "tests/support/program_run.h"

namespace tmr::testkit {

// Errors land in ec and are dropped, so a folder that exists or cannot be made never throws here.
MeetingSessions::MeetingSessions(std::string sync, int wait_ms) : sync_(std::move(sync)), wait_ms_(wait_ms) {
  std::error_code ec;
  std::filesystem::create_directories(sync_, ec);
}

MeetingSessions::~MeetingSessions() {
  for (auto& [role, c] : running_) {
    // reached, finish and kill9 set pid to -1 once they reap a session, so only sessions not yet
    // reaped are killed and waited for.
    if (c.pid > 0) {
      sys_kill(c.pid, 9);
      int st = 0;
      sys_wait(c.pid, wait_ms_, &st);
    }
    sys_child_close(&c);
  }
  std::error_code ec;
  std::filesystem::remove_all(sync_, ec);
}

int MeetingSessions::start(const std::string& role, const std::vector<std::string>& words,
                           std::vector<std::string> env) {
  // env is a copy, so the caller's list does not gain these two entries.
  env.push_back("ROLE=" + role);
  env.push_back("SYNC=" + sync_);
  SysChild c;
  int r = spawn(words, env, 1, &c);
  // Only a started session gets an entry. A second start of the same role is never found by child,
  // which stops at the first match.
  if (r == 0) running_.emplace_back(role, c);
  return r;
}

SysChild* MeetingSessions::child(const std::string& role) {
  for (auto& [r, c] : running_)
    if (r == role) return &c;
  return nullptr;
}

std::string MeetingSessions::reached(const std::string& role, const std::string& point) {
  SysChild* c = child(role);
  if (c == nullptr || c->pid <= 0) return role + " is not running";
  // Polls every 10 ms until wait_ms has passed; with 20000 that is about 2000 rounds.
  for (int64_t end = sys_mono_ms() + wait_ms_; sys_mono_ms() < end;) {
    // The file is checked before the exit, so a session that marks the point and then ends within
    // one poll still counts as arrived.
    if (std::filesystem::exists(sync_ + "/" + point + ".ready")) return "";
    int st = 0;
    // A result of 1 means it ended; clearing pid keeps later calls and the destructor off it.
    if (sys_wait(c->pid, 0, &st) == 1) {
      c->pid = -1;
      return role + " ended (" + std::to_string(st) + ") before " + point + ": " + read_all(c->out_fd) +
             read_all(c->err_fd);
    }
    sys_sleep_ms(10);
  }
  return role + " never reached " + point;
}

void MeetingSessions::go(const std::string& point) const {
  std::ofstream(sync_ + "/" + point + ".go").flush();
}

int MeetingSessions::finish(const std::string& role, std::string* err) {
  SysChild* c = child(role);
  if (c == nullptr || c->pid <= 0) return -1000;
  int st = -1000;
  // On a time-out pid stays, so the destructor still kills and reaps the session.
  if (sys_wait(c->pid, wait_ms_, &st) != 1) return -1000;
  c->pid = -1;
  if (err != nullptr) *err = st != 0 ? read_all(c->err_fd) : "";
  return st;
}

int MeetingSessions::kill9(const std::string& role) {
  SysChild* c = child(role);
  if (c == nullptr || c->pid <= 0 || sys_kill(c->pid, 9) != 0) return -1;
  int st = 0;
  if (sys_wait(c->pid, wait_ms_, &st) != 1) return -1;
  c->pid = -1;
  return 0;
}

}  // namespace tmr::testkit
