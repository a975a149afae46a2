// listen_socket.cpp - listening TCP sockets bound to a chosen address.
#include "core/sys/net/listen_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/clock_env.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// The accept queue: the system's largest (the system caps it at its own
// setting, net.core.somaxconn), or TMRBACKLOG when it is a positive number.
int backlog() {
  const char* v = sys_getenv("TMRBACKLOG");
  // atoi gives 0 for text that is not a number, so "abc" or "-5" fall back to SOMAXCONN.
  int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : SOMAXCONN;
}

}  // namespace

int sys_listen_on(const char* address, int port, int reuse, int* bound) {
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (address == nullptr || address[0] == '\0') {
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (strcmp(address, "*") == 0) {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) {
    return seterr(E_NOTFOUND, address);
  }
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return sys_fail(net_errno(), "socket");
  int one = 1;
  // Address reuse is set only when asked, keep-alive always. A failure of either closes the socket
  // and is tagged "ecoutsock".
  if ((reuse != 0 && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) ||
      ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0) {
    int e = errno;
    ::close(s);
    return sys_fail(e, "ecoutsock");
  }
  // step names the first call that failed. errno is read right after it, before close can change
  // it.
  const char* step = nullptr;
  socklen_t len = sizeof addr;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    step = "bind";
  else if (::listen(s, backlog()) != 0)
    step = "listen";
  else if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    step = "getsockname";
  if (step != nullptr) {
    int e = errno;
    ::close(s);
    return sys_fail(e, step);
  }
  if (bound != nullptr) *bound = ntohs(addr.sin_port);
  return s;
}

int sys_accept_peer(int ls, int timeout_ms, char* peer) {
  pollfd p = {ls, POLLIN, 0};
  int r;
  for (;;) {
    // After an interrupt, sig_poll runs and the poll restarts with the full timeout_ms; a negative
    // timeout waits without limit.
    r = ::poll(&p, 1, timeout_ms);
    if (r >= 0 || errno != EINTR) break;
    sig_poll();
  }
  if (r < 0) return sys_fail(errno, "Accept");
  // poll returning 0 means nothing came in time.
  if (r == 0) return seterr(E_CHANNEL, "Accept");
  sockaddr_in addr;
  socklen_t len = sizeof addr;
  int s;
  do {
    s = ::accept4(ls, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  // A peer that gave up between the poll and the accept: none came.
  if (s < 0 && errno == ECONNABORTED) return seterr(E_CHANNEL, "Accept");
  if (s < 0) return sys_fail(errno, "Accept");
  if (peer != nullptr) {
    peer[0] = '\0';
    // 16 bytes fits the longest dotted IPv4 address; a non-IPv4 peer leaves peer empty.
    if (addr.sin_family == AF_INET) ::inet_ntop(AF_INET, &addr.sin_addr, peer, 16);
  }
  return s;
}

}  // namespace tmr
