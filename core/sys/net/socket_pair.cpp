// socket_pair.cpp - connected socket pairs on this machine, for tests.
//
// NOTES
// - The TCP pair never leaves 127.0.0.1: the listening socket is bound
//   there on port 0 (the system picks a free port) and closed as soon as
//   the one connection is accepted. A loopback connect completes against
//   the listen backlog, so no second thread is needed.
#include "core/sys/net/socket_pair.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_socketpair(int sv[2], int packets) {
  int type = (packets != 0 ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC;
  if (::socketpair(AF_UNIX, type, 0, sv) != 0) return sys_fail(errno, "socketpair");
  return 0;
}

namespace {

int fail_closing(int code, const char* step, int a, int b) {
  if (a >= 0) ::close(a);
  if (b >= 0) ::close(b);
  return sys_fail(code, step);
}

}  // namespace

int sys_tcp_loopback_pair(int* client, int* server) {
  int lis = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lis < 0) return sys_fail(errno, "socket");
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(lis, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(lis, 1) != 0 ||
      ::getsockname(lis, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail_closing(errno, "listen", lis, -1);
  int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c < 0) return fail_closing(errno, "socket", lis, -1);
  if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail_closing(errno, "connect", lis, c);
  int s = ::accept4(lis, nullptr, nullptr, SOCK_CLOEXEC);
  if (s < 0) return fail_closing(errno, "accept", lis, c);
  ::close(lis);
  int one = 1;
  ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  *client = c;
  *server = s;
  return 0;
}

int sys_sock_recv_some(int s, void* p, int n) {
  for (;;) {
    ssize_t r = ::recv(s, p, static_cast<size_t>(n), 0);
    if (r >= 0) return static_cast<int>(r);
    if (errno != EINTR) return sys_fail(errno, "recv");
  }
}

}  // namespace tmr
