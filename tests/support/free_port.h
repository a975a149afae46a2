// free_port.h - TCP ports of 127.0.0.1 for the servers that a test starts
// and that bind their ports themselves (a daemon, a KDC, a directory), and
// the start of such a server on ports of its own.
//
// NOTES
// - A port found free by binding it and letting it go may be taken again
//   before the server binds it: by another test's server, or as the local
//   port of an outgoing connection (the system hands those out from its
//   ephemeral range, 32768 and up). So the ports come from below that
//   range, and each one given is reserved for the life of the test process
//   by a lock on one byte of a file that every test process shares
//   ($TMPDIR, else /tmp, "tmr_test_ports.lock"): tests running at the same
//   time never get the same port, whatever the number of jobs.
// - A program outside the tests may still bind a reserved port between its
//   choice and the server's bind. start_on_free_ports starts the server
//   again on other ports when it ended because a port was taken; every
//   test that starts a server on a port goes through it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/sys/sys.h"

namespace tmr::testkit {

constexpr int kTestPortFirst = 20000;  // the ports handed out: first ...
constexpr int kTestPortCount = 12000;  // ... and how many (below 32768)

// A port of kTestPortFirst.. that no other test process holds and that can
// be bound on 127.0.0.1 now; reserved until this process ends. Returns the
// port, or a negative error when none is left (or the lock file cannot be
// opened).
int free_port();

// How long a server may take to accept on its ports (a loaded machine
// starts programs slowly), and how many times it is started in all when
// its ports keep being taken.
constexpr int kListenWaitMs = 60000;
constexpr int kPortTries = 5;

// Starts the server on `ports` (one per port the server binds): fills
// *child; returns 0, or a negative error when it cannot be started.
using PortStart = std::function<int(std::span<const int> ports, SysChild* child)>;

// Whether the server, which ended with exit status `status` before it
// accepted on all of `ports`, ended because one of them was taken; `err`
// is what it wrote on its standard error when PortStart captured it
// (child->err_fd), else empty. Told from what the program gives: its
// message, its exit code, its log.
using PortTaken = std::function<bool(std::span<const int> ports, int status, const std::string& err)>;

// A server started on ports of its own: the ports it accepts on, or why
// it does not (empty when it does).
struct Listening {
  std::vector<int> ports;
  std::string why;
};

// Chooses `count` ports with free_port, starts the server on them through
// `start` and waits, at most wait_ms, until every port accepts while the
// server runs (the server is checked after each connection, so that a
// connection made to another program on a taken port does not count).
// When the server ends first and `taken` says its ports were taken, it is
// started again on other ports, kPortTries times in all.
//
// On success *child is the running server (its pipes as `start` left
// them). Otherwise `why` tells what happened (no free port, the start's
// error, the server's end with its status and standard error, the ports
// taken at every try, no accept in time) and child->pid is -1: a server
// that ended is reaped, one that neither accepted nor ended in time is
// killed and reaped, and its pipes are closed.
Listening start_on_free_ports(int count, const PortStart& start, const PortTaken& taken, SysChild* child,
                              int wait_ms = kListenWaitMs);

}  // namespace tmr::testkit
