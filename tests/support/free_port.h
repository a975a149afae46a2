// free_port.h - a TCP port of 127.0.0.1 for a server that a test starts and
// that binds the port itself (a daemon, a KDC).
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
#pragma once

namespace tmr::testkit {

constexpr int kTestPortFirst = 20000;  // the ports handed out: first ...
constexpr int kTestPortCount = 12000;  // ... and how many (below 32768)

// A port of kTestPortFirst.. that no other test process holds and that can
// be bound on 127.0.0.1 now; reserved until this process ends. Returns the
// port, or a negative error when none is left (or the lock file cannot be
// opened).
int free_port();

}  // namespace tmr::testkit
