// fsq.h - the file server `stmfsq`: its request decoding, operations and
// answers, run inside the data-server shell (servers/shell).
//
// A message's code byte is 0 for a request to the server and otherwise
// the file handle or archive slot it is about; its body chains one or more
// requests (a code byte, then its arguments), decoded from node 0 (server
// requests) or node 35 (requests on a handle):
//
//   node 0 --code c--> node c (1..16)        fallback 0 (5: end, -1)
//   node 35 --code c--> node 16 + c (17..34) fallback 35
//
// A zero code byte or the end of the body ends the message. Nodes without
// an operation (server 11..14, handle 6, 7, 9, 10, 11) answer nothing. An
// unknown code or arguments that run past the body are answered with
// error 30 and end the message.
//
// Answers: a result byte (the low 8 bits of the result; an error n as
// 256 - n), then for some requests more (remote_file.h lists them). The
// error state is cleared before each request but request 6, so that the
// text request 6 gives is that of the last failure.
//
// NOTES
// - Requests 4 (run a command), 10 (remove) and 15 (end a process) are
//   refused with error 27 when the connection was not authenticated
//   (security mode 0), unless TMRFSQALL=1 allows them.
// - End a process: only a process of this user whose program lies in the
//   installation (under TMRDIR, or beside this server's program).
// - Every name of a request (requests 1, 2, 3, 7, 8, 9, 10 and the archive
//   open 16) must lie inside the installation root or a volume as the
//   system follows it (loc_guard, vol_inside: "..", absolute paths, links
//   pointing out, control characters): otherwise error 27, nothing is
//   opened, created or looked at.
// - The requests on a handle reach only the files this client opened
//   (requests 2, 3, 4), never the archive files the server holds for the
//   archive requests: any other handle is error 26.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kFsqNodes = 36;
constexpr int kFsqHandleStart = 35;
constexpr const char* kFsqAllowEnv = "TMRFSQALL";

// The server's entry (stmfsq's main): runs the data-server shell with a
// memory limit of 16384 KB, fsq_exit as its exit hook and fsq_dispatch for
// every message. Never returns.
[[noreturn]] void fsq_main(int argc, char** argv);

// The reply channel (the shell sets it to 1).
extern int g_fsq_reply;

// Decodes and serves every request of one message. Returns 0, or -1 after
// an end-of-session request (the server ends).
int fsq_dispatch(int code, const uint8_t* body, int len);

// The exit hook: closes the archives (their files and name trees).
void fsq_exit(int signo);

// Closes the client's files and the archives and forgets them, as at the
// server's start (the fuzz target starts each input so).
void fsq_reset();

}  // namespace tmr
