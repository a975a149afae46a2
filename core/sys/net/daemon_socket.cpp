// daemon_socket.cpp - tuning accepted sockets, naming peers, reaping
// children, and the daemon's standard error.
#include "core/sys/net/daemon_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_sock_tune(int s, int linger_s) {
  int on = 1;
  int r;
  while ((r = ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on)) != 0 && errno == EINTR) {
  }
  if (r != 0) return sys_fail(errno, "setsockopt");
  struct linger l = {1, linger_s};
  while ((r = ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l)) != 0 && errno == EINTR) {
  }
  if (r != 0) return sys_fail(errno, "setsockopt");
  return 0;
}

int sys_peer_name(int s, int resolve, int timeout_ms, char* name, int size, int* port) {
  struct sockaddr_storage ss = {};
  socklen_t len = sizeof ss;
  *port = 0;
  if (::getpeername(s, reinterpret_cast<struct sockaddr*>(&ss), &len) != 0) return sys_fail(errno, "getpeername");
  if (ss.ss_family != AF_INET) {
    std::snprintf(name, static_cast<size_t>(size), "-");
    return 0;
  }
  auto* a = reinterpret_cast<struct sockaddr_in*>(&ss);
  *port = ntohs(a->sin_port);
  char dotted[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &a->sin_addr, dotted, sizeof dotted) == nullptr)
    std::snprintf(dotted, sizeof dotted, "?");
  std::snprintf(name, static_cast<size_t>(size), "%s", dotted);
  if (!resolve) return 0;
  // The reverse lookup has no time limit of its own: it runs in a child,
  // which is killed when it takes too long.
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child keeps none of the daemon's descriptors but its pipe's end
    // (as 3): a lookup that outlives a daemon killed meanwhile must not
    // hold its listening socket nor its slot's lock.
    if (p[1] != 3 && ::dup2(p[1], 3) != 3) ::_exit(0);
    ::close_range(4, ~0U, 0);
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<struct sockaddr*>(a), sizeof *a, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) == 0) {
      ssize_t w = ::write(3, host, std::strlen(host));
      (void)w;
    }
    ::_exit(0);
  }
  ::close(p[1]);
  if (pid < 0) {
    ::close(p[0]);
    return 0;
  }
  char host[NI_MAXHOST] = "";
  size_t got = 0;
  struct pollfd pfd = {p[0], POLLIN, 0};
  for (;;) {
    int r = ::poll(&pfd, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = ::read(p[0], host + got, sizeof host - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (got >= sizeof host - 1) break;
  }
  ::close(p[0]);
  ::kill(pid, SIGKILL);
  int st;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  host[got] = 0;
  if (got > 0) std::snprintf(name, static_cast<size_t>(size), "%s", host);
  return 0;
}

void sys_sock_shutdown(int s) { ::shutdown(s, SHUT_RDWR); }

int sys_reap_children() {
  int n = 0;
  int st;
  while (::waitpid(-1, &st, WNOHANG) > 0) ++n;
  return n;
}

int sys_stderr_append(const char* path) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return sys_fail(errno, path);
  std::fflush(stderr);
  if (::dup2(fd, 2) < 0) {
    int code = errno;
    ::close(fd);
    return sys_fail(code, path);
  }
  ::close(fd);
  return 0;
}

int sys_stderr_usable() { return std::fflush(stderr) == 0 && ::fcntl(2, F_GETFD) >= 0 ? 1 : 0; }

}  // namespace tmr

