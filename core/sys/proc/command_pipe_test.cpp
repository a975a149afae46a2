// command_pipe_test.cpp - commands read through a pipe, and quote mapping.
#include "core/sys/proc/command_pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Reads to end of file, which comes only once the command's output and error are both closed.
std::string read_all(std::FILE* f) {
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}

struct RunResult {
  int rc;
  std::string output;
  int status;
};

// When popenw32 fails, output stays empty and status stays -1, and f is never read or closed.
RunResult run(const char* command) {
  std::FILE* f = nullptr;
  RunResult r{popenw32(command, "r", &f), "", -1};
  if (r.rc == 0) {
    r.output = read_all(f);
    r.status = pclosew32(f);
  }
  return r;
}

TEST(CommandPipe, RunsWordsWithoutShell) {
  struct Case {
    const char* command;
    const char* output;
    int status;
  };
  // Quoted words reach echo as single words. "$HOME;ls *" comes back as written, so no shell ran.
  // Exit 3 gives wait status 3 << 8 = 768. cat ends at once because its input is at end of file.
  const Case cases[] = {
      {"echo hello 'a  b' \"c d\"", "hello a  b c d\n", 0},
      {"echo $HOME;ls *", "$HOME;ls *\n", 0},               // no interpreter
      {"sh -c 'exit 3'", "", 3 << 8},
      {"sh -c 'echo out; echo err >&2'", "out\nerr\n", 0},  // error joins output
      {"cat", "", 0},                                       // input is at its end
  };
  for (const auto& c : cases) {
    RunResult r = run(c.command);
    ASSERT_EQ(r.rc, 0) << c.command;
    EXPECT_EQ(r.output, c.output) << c.command;
    EXPECT_EQ(r.status, c.status) << c.command;
  }
  // Each command must have been reaped by pclosew32.
  EXPECT_FALSE(testkit::has_child());
}

TEST(CommandPipe, FailuresLeaveNothingBehind) {
  int fds = testkit::open_fd_count();
  struct Case {
    const char* command;
    SysCall fault;
    int skip;
    int code;
    int error;
  };
  // kCount injects no fault. skip is the number of calls of that kind let through first, so skips
  // 1 and 2 fail the second and third pipe. The expected result is the mapped error, negated.
  const Case cases[] = {
      {"/nonexistent/program x", SysCall::kCount, 0, 0, E_NOTFOUND},
      {"   ", SysCall::kCount, 0, 0, E_INVALID},
      {"echo x", SysCall::kPipe, 0, EMFILE, E_NFILES},
      {"echo x", SysCall::kPipe, 1, EMFILE, E_NFILES},
      {"echo x", SysCall::kPipe, 2, ENFILE, E_NFILES},
      {"echo x", SysCall::kFdopen, 0, ENOMEM, E_NOMEM},
      {"echo x", SysCall::kFork, 0, EAGAIN, E_NOMEM},
  };
  for (const auto& c : cases) {
    if (c.fault != SysCall::kCount) sys_fault_set(c.fault, c.skip, c.code);
    raz_err();
    // f starts non-null, so the check below shows that *out is cleared on failure.
    std::FILE* f = reinterpret_cast<std::FILE*>(1);
    EXPECT_EQ(popenw32(c.command, "r", &f), -c.error) << c.command;
    EXPECT_EQ(f, nullptr);
    EXPECT_STREQ(err_name(), "popenw32");
    // The count of open descriptors must match the count from the start, so every pipe and stream
    // was closed.
    EXPECT_EQ(testkit::open_fd_count(), fds) << c.command;
    EXPECT_FALSE(testkit::has_child()) << c.command;
  }
}

TEST(CommandPipe, CloseOfAnotherStream) {
  errno = 0;
  // stdin is not in the command table, so it is left open and ECHILD is reported.
  EXPECT_EQ(pclosew32(stdin), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(QuoteMap, BothDirections) {
  struct Case {
    const char* text;
    const char* mapped;
  };
  // Each text is mapped with direction 0, then back with direction 1, and must come back as it
  // was. For example, in "#'" the "#" is copied and the single quote becomes "#'", giving "##'".
  const Case cases[] = {
      {"say \"it's\"", "say 'it#'s'"},
      {"a\"b'c", "a'b#'c"},
      {"#\"x\"", "#\"x'"},     // a "#" before a double quote survives
      {"#'", "##'"},
      {"##\"", "##\""},
      {"'#\"", "#'#\""},
      {"plain # text", "plain # text"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[64], back[64];
    ASSERT_NE(qt_map(c.text, out, sizeof out, 0), nullptr);
    EXPECT_STREQ(out, c.mapped) << c.text;
    // end must point at the terminator, at the length of the original text.
    char* end = qt_map(out, back, sizeof back, 1);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(back, c.text);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - back, static_cast<long>(std::strlen(c.text)));
  }
}

TEST(QuoteMap, PeerTextsMapBackAsSent) {
  char out[32];
  // Direction 1 only: "'x'" becomes "\"x\"", "#'y#'" becomes "'y'", and "#z" is copied unchanged.
  qt_map("'x' #'y#' #z", out, sizeof out, 1);
  EXPECT_STREQ(out, "\"x\" 'y' #z");
}

TEST(QuoteMap, OutputThatDoesNotFit) {
  char out[5];
  // The 5-byte buffer holds 4 characters and the terminator. "abc'" needs 6 bytes, since the quote
  // becomes "#'", so only "abc" is kept. Size 0 returns null and writes nothing.
  EXPECT_EQ(qt_map("abcd", out, sizeof out, 0), out + 4);
  EXPECT_EQ(qt_map("abcde", out, sizeof out, 0), nullptr);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(qt_map("abc'", out, sizeof out, 0), nullptr);  // "#'" needs two
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(qt_map("x", out, 0, 0), nullptr);
}

}  // namespace
}  // namespace tmr
