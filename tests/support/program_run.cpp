// program_run.cpp - running programs from tests (program_run.h).
#include "tests/support/program_run.h"

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr::testkit {

// ptrs_ holds pointers into the strings of words_, so words_ must not change after this loop; the
// trailing null ends the array that argv() and env() hand out.
Words::Words(std::vector<std::string> words) : words_(std::move(words)) {
  for (auto& w : words_) ptrs_.push_back(w.data());
  ptrs_.push_back(nullptr);
}

int spawn(const std::vector<std::string>& words, const std::vector<std::string>& env, int capture_err,
          SysChild* child) {
  // argv and envp are locals, so the pointer arrays they give stay valid only while sys_spawn_io
  // runs.
  Words argv(words);
  Words envp(env);
  // words.at(0) throws std::out_of_range on an empty command line instead of passing no program
  // name.
  return sys_spawn_io(words.at(0).c_str(), argv.argv(), envp.env(), capture_err, child);
}

std::string read_all(int fd, int ms) {
  std::string s;
  if (fd < 0) return s;
  char buf[4096];
  for (;;) {
    // Any return that is not positive ends the loop, so a time-out gives back whatever came before
    // it.
    int got = sys_read_wait(fd, buf, sizeof buf, ms);
    if (got <= 0) break;
    s.append(buf, static_cast<size_t>(got));
  }
  return s;
}

RunResult finish(SysChild* child, int ms) {
  RunResult r;
  // Closing standard input first lets a program that reads to end of input finish. The field is
  // cleared before the close so sys_child_close does not see that descriptor again.
  if (child->in_fd >= 0) {
    int fd = child->in_fd;
    child->in_fd = -1;
    sys_close(fd);
  }
  r.out = read_all(child->out_fd, ms);
  r.err = read_all(child->err_fd, ms);
  // A wait result other than 1 is taken as the child not having ended within ms. It is then killed
  // and reaped by a second wait, and the status stays -1000.
  if (child->pid > 0 && sys_wait(child->pid, ms, &r.status) != 1) {
    r.status = -1000;
    sys_kill(child->pid, 9);
    int st;
    sys_wait(child->pid, ms, &st);
  }
  child->pid = -1;
  sys_child_close(child);
  return r;
}

RunResult run(const std::vector<std::string>& words, const std::vector<std::string>& env, int capture_err,
              const std::string& input, int ms) {
  SysChild c;
  if (spawn(words, env, capture_err, &c) != 0) return RunResult{};
  // The whole input is written in one call before finish closes the pipe.
  if (!input.empty()) sys_fd_write(c.in_fd, input.data(), static_cast<int>(input.size()));
  return finish(&c, ms);
}

int spawn_channel(const std::vector<std::string>& words, const std::vector<std::string>& env, int32_t ident,
                  SysChild* child) {
  int r = spawn(words, env, 0, child);
  if (r < 0) return r;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  // When the zone cannot be made, the result is -E_NOMEM and no slot is reserved.
  int c = z != 0 ? chnrsv(ident) : -E_NOMEM;
  if (c >= 0) c = crechn(c, ident, z, kChanDescriptor, child->in_fd, child->out_fd, child->in_fd, child->out_fd, 0, nullptr);
  // On failure the child is already running and its pipes are still in *child, for the caller to
  // finish.
  if (c < 0) return c;
  // With these cleared, a later finish or sys_child_close leaves alone the pipes the channel now
  // uses.
  child->in_fd = child->out_fd = -1;  // the channel owns them now
  return c;
}

}  // namespace tmr::testkit
