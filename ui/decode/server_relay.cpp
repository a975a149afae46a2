// server_relay.cpp - the in-process client's answer to 17/10: the file
// server on this machine, started through tmrd, and the relay of its port
// report.
//
//   17/10 --> pipe (read end r, write end w)
//         --> $TMRDIR/bin/tmrd -o "r:w"  (detached: tmrd closes r, starts
//             the file server on w and ends; nothing is left to reap)
//         --> read from r: length byte n (signed), n bytes
//         --> reply stream: n, then the n bytes (written once)
//
// NOTES
// - tmrd is taken from the installation's bin folder by its absolute path
//   (sys_program_path), never looked up through PATH.
// - A length byte that is negative, or a pipe that ends before the report
//   (tmrd missing or failing), is answered with the length 0, which the
//   runtime's concli reports as an error; nothing waits on a report that
//   cannot come, since every write end closes with the processes.
#include <cstdio>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "ui/decode/decode_internal.h"

namespace tmr {

namespace {

// Starts tmrd on a new pipe and reads its report into out (the length byte
// first). Returns the number of bytes in out, or a negative error.
int tmrd_report(uint8_t* out) {
  char path[4096];
  int r = sys_program_path("tmrd", path, sizeof path);
  if (r < 0) return r;
  int fds[2];
  if ((r = sys_pipe(fds)) < 0) return r;
  char pair[32];
  std::snprintf(pair, sizeof pair, "%d:%d", fds[0], fds[1]);
  char* argv[] = {const_cast<char*>("tmrd"), const_cast<char*>("-o"), pair, nullptr};
  r = sys_launch_detached(path, argv, fds, 2, "tmrd");
  sys_close(fds[1]);
  if (r >= 0) r = sys_fd_read(fds[0], out, 1);
  int n = 0;
  if (r >= 0) {
    n = static_cast<int8_t>(out[0]);
    if (n < 0) r = seterr(E_BADANSWER, "cli_recv");
  }
  if (r >= 0 && n > 0) r = sys_fd_read(fds[0], out + 1, n);
  sys_close(fds[0]);
  return r < 0 ? r : 1 + n;
}

}  // namespace

int cli_server_relay(int chan) {
  uint8_t report[1 + 127];
  int n = tmrd_report(report);
  if (n < 0) {
    report[0] = 0;
    n = 1;
  }
  dfc_drain_reply(chan);
  int r = w_raw(chan, report, n);
  return r < 0 ? r : 0;
}

}  // namespace tmr
