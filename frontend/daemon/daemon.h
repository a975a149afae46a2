// daemon.h - the listener daemon: accepts TCP connections on the service
// port and hands each to a new launcher (tmrsrv), which authenticates the
// user and starts the requested program.
//
//   start-up: options, registry values, event log (PERFCNT), trace, log,
//             port, desktop name, performance memory (PERFCNT), listen
//   loop:     accept -> peer name -> client description -> launcher
//             (inheriting the accepted socket and the trace) -> close
//   stop:     SIGTERM (both builds); a listen or accept failure ends the
//             daemon with exit code 1
//
// Launcher command line (LaunchArgs), 8 words: "tmrsrv", the trace word
// ("a" + the trace descriptor, "a0" for standard error, "b" without a
// trace file), the accepted socket twice, the listening socket (not
// inherited), the client description "(client=%s,port=%d,srv=%d)", the
// service name ("-" for the console build), the desktop name
// "WinSta0\desk<port>".
#pragma once

namespace tmr {

// The daemon's logic for both builds. `service` is "-" for the console
// build, else the service's name (`service_build` not 0: a stop ends with
// exit code 0 after the stop event). Returns 1 for a command-line error,
// or a negative error of the start-up; does not return while serving.
int dmn_main(int argc, char** argv, const char* service, int service_build);

// The daemon's option letters.
constexpr const char* kDaemonOptions = "?l:o:r:s:vt:e:";

// Prints the usage text of both builds on standard output, `program` in
// its first line, and flushes it.
void dmn_usage(const char* program);

// Builds the client description into out (size bytes).
void dmn_client_desc(char* out, int size, const char* client, int client_port, int port);

}  // namespace tmr
