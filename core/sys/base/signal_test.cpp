// signal_test.cpp - signal dispositions, the safe point and process ends.
//
// Every case runs in a forked child (death tests), since each ends the
// process or changes its signal dispositions.
#include "core/sys/base/signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tmr {
namespace {

void print_callback(int word, int signo) {
  std::fprintf(stderr, "callback %d %d\n", word, signo);
}

void catch_one(int signo, int word, SigCallback cb) {
  int d[kSigCount] = {};
  int w[kSigCount] = {};
  d[signo] = kSigCatch;
  w[signo] = word;
  sig_set(d, w, kSigCount, cb);
}

TEST(SignalDeathTest, TermRunsCallbackAtSafePointAndExits2) {
  EXPECT_EXIT(
      {
        catch_one(kSigTerm, 7, print_callback);
        kill(getpid(), SIGTERM);
        std::fprintf(stderr, "recorded\n");  // the callback has not run yet
        sig_poll();
        std::fprintf(stderr, "not reached\n");
        std::exit(0);
      },
      testing::ExitedWithCode(2), "^recorded\ncallback 7 15\n$");
}

TEST(SignalDeathTest, BlockingReadIsInterruptedAndPollEnds) {
  EXPECT_EXIT(
      {
        catch_one(SIGALRM, 3, print_callback);
        int fds[2];
        if (pipe(fds) != 0) std::exit(10);
        // The timer repeats: a first signal that comes before the read
        // has started must not leave the read blocked for ever.
        itimerval t{};
        t.it_value.tv_usec = 20000;
        t.it_interval.tv_usec = 20000;
        setitimer(ITIMER_REAL, &t, nullptr);
        char c;
        // Nothing is ever written: only the signal can end this read.
        ssize_t r = read(fds[0], &c, 1);
        int e = errno;
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        if (r < 0 && e == EINTR) {
          std::fprintf(stderr, "interrupted\n");
          sig_poll();
        }
        std::exit(11);
      },
      testing::ExitedWithCode(2), "^interrupted\ncallback 3 14\n$");
}

TEST(SignalDeathTest, CrashSignalsEndAtOnceWithTheSignal) {
  for (int s : {kSigSegv, kSigIll, kSigFpe, kSigAbrt, kSigBus}) {
    SCOPED_TRACE(s);
    EXPECT_EXIT(
        {
          catch_one(s, 1, print_callback);
          raise(s);
          std::fprintf(stderr, "survived\n");
          sig_poll();
          std::exit(0);
        },
        testing::KilledBySignal(s), "");
  }
}

TEST(SignalDeathTest, NinthNestedEntryExits1) {
  static int depth = 0;
  EXPECT_EXIT(
      {
        catch_one(kSigHup, 0, [](int, int signo) {
          std::fprintf(stderr, "entry %d\n", ++depth);
          sig_hnd(signo);  // a hang-up raised again inside the callback
        });
        sig_hnd(kSigHup);
      },
      testing::ExitedWithCode(1), "entry 8\n$");
}

TEST(SignalDeathTest, EndSignalRunsItsCallbackSynchronously) {
  EXPECT_EXIT(
      {
        catch_one(kSigEnd, 3, print_callback);
        sig_hnd(kSigEnd);
      },
      testing::ExitedWithCode(2), "^callback 3 0\n$");
}

// Dispositions 1 and 2, with the signal ignored or not beforehand: exit 0
// means the signal was ignored, 2 that it was caught.
TEST(SignalDeathTest, Dispositions) {
  struct Case {
    bool ignored_before;
    int disposition;
    int exit_code;
  };
  const Case cases[] = {
      {false, kSigIgnore, 0},
      {false, kSigCatchUnlessIgnored, 2},
      {true, kSigCatchUnlessIgnored, 0},
      {true, kSigCatch, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    EXPECT_EXIT(
        {
          if (c.ignored_before) signal(SIGUSR1, SIG_IGN);
          int d[kSigCount] = {};
          d[SIGUSR1] = c.disposition;
          sig_set(d, nullptr, kSigCount, nullptr);
          raise(SIGUSR1);
          sig_poll();
          std::exit(0);
        },
        testing::ExitedWithCode(c.exit_code), "");
  }
}

TEST(SignalDeathTest, BrokenPipeIsAnError) {
  EXPECT_EXIT(
      {
        sig_set(nullptr, nullptr, 0, nullptr);
        int fds[2];
        if (pipe(fds) != 0) std::exit(10);
        close(fds[0]);
        ssize_t r = write(fds[1], "x", 1);
        std::exit(r < 0 && errno == EPIPE ? 0 : 11);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tmr
