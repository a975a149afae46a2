// tcp_connect.cpp - resolving a host and connecting a TCP client socket.
//
// NOTES
// - Only IPv4 addresses are asked for: the peers of the system listen on
//   IPv4 and the first address is the one used.
// - An interrupted connect goes on in the background; it is waited for
//   with poll and its outcome read with SO_ERROR.
#include "core/sys/net/tcp_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// Resolves host into *out. Returns 0 or error 20 named by the host (the
// mapped system error for a system failure of the resolver).
int resolve(const char* host, int port, sockaddr_in* out) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, nullptr, &hints, &list);
  if (rc == EAI_SYSTEM) return sys_fail(errno, host);
  if (rc != 0 || list == nullptr) {
    if (list != nullptr) ::freeaddrinfo(list);
    return seterr(E_NOTFOUND, host);
  }
  std::memcpy(out, list->ai_addr, sizeof *out);
  ::freeaddrinfo(list);
  out->sin_port = htons(static_cast<uint16_t>(port));
  return 0;
}

// Waits for an interrupted connect to end. Returns 0 or the errno.
int finish_connect(int s) {
  for (;;) {
    pollfd p = {s, POLLOUT, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) {
      sig_poll();
      continue;
    }
    if (r < 0) return errno;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }
}

}  // namespace

int sys_tcp_connect(const char* host, int port) {
  sockaddr_in addr;
  if (int rc = resolve(host, port, &addr); rc < 0) return rc;
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return sys_fail(net_errno(), "socket");
  int err = 0;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    err = errno;
    if (err == EINTR || err == EINPROGRESS) err = finish_connect(s);
  }
  int one = 1;
  if (err == 0 && ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) err = errno;
  if (err != 0) {
    ::close(s);
    return sys_fail(err, "connect");
  }
  return s;
}

int sys_tcp_listen_loopback(int* port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return sys_fail(net_errno(), "listen");
  sockaddr_in addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s, 4) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    int err = errno;
    ::close(s);
    return sys_fail(err, "listen");
  }
  *port = ntohs(addr.sin_port);
  return s;
}

int sys_tcp_accept(int ls, int timeout_ms) {
  pollfd p = {ls, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return sys_fail(errno, "accept");
  if (r == 0) return seterr(E_CHANNEL, "accept");
  int s = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
  if (s < 0) return sys_fail(errno, "accept");
  return s;
}

}  // namespace tmr
