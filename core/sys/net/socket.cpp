// socket.cpp - whole sends and receives on stream sockets; closing them.
#include "core/sys/net/socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/fd_io.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_sock_send(int s, const void* p, int n) {
  const char* at = static_cast<const char*>(p);
  while (n > 0) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE. Partial sends
    // advance at until all n bytes are out.
    ssize_t w = ::send(s, at, static_cast<size_t>(sys_io_capped(n)), MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) {
        sig_poll();
        continue;
      }
      // A peer that closed or reset the connection is reported as channel error "tcpwr".
      if (errno == EPIPE || errno == ECONNRESET) return seterr(E_CHANNEL, "tcpwr");
      return sys_fail(net_errno(), "");
    }
    at += w;
    n -= static_cast<int>(w);
  }
  return 0;
}

int sys_sock_recv(int s, void* p, int n) {
  char* at = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::recv(s, at, static_cast<size_t>(sys_io_capped(n)), 0);
    if (r < 0) {
      if (errno == EINTR) {
        sig_poll();
        continue;
      }
      if (errno == ECONNRESET) return seterr(E_CHANNEL, "tcprd");
      return sys_fail(net_errno(), "");
    }
    // recv returning 0 means the peer closed before n bytes came, reported the same as a reset.
    if (r == 0) return seterr(E_CHANNEL, "tcprd");
    at += r;
    n -= static_cast<int>(r);
  }
  return 0;
}

int sys_sock_limit(int s, int timeout_ms) {
  timeval tv{};
  // A timeout of 0 or less leaves a zero timeval, which means no limit. 2500 ms becomes 2 s and
  // 500000 us.
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
    return sys_fail(errno, "setsockopt");
  return 0;
}

int sys_hostname(char* out, int size, const char* name) {
  if (size < 1) return seterr(E_INVALID, name);
  char host[256] = {};
  // size-1 is passed and host starts zeroed, so host stays terminated even when the name is cut.
  if (::gethostname(host, sizeof host - 1) != 0) return sys_fail(errno, name);
  int i = 0;
  // Copies at most size-1 bytes and terminates out.
  for (; i < size - 1 && host[i] != '\0'; ++i) out[i] = host[i];
  out[i] = '\0';
  return 0;
}

// A negative s is ignored. shutdown(SHUT_WR) tells the peer that no more data comes before the
// descriptor is closed.
void sys_sock_close(int s) {
  if (s < 0) return;
  ::shutdown(s, SHUT_WR);
  ::close(s);
}

}  // namespace tmr
