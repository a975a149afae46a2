// tcp_open.cpp - tcpopn: TCP client connections to a host and port.
#include "core/connect/tcp_open.h"

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

int tcpopn(const char* host, int port) {
  if (port == 0) {
    port = get_port();
    if (port < 0) return port;
  }
  if (host == nullptr || host[0] == '\0' || port < 1 || port > 65535)
    return seterr(E_BOUNDS, "tcpopn");
  return sys_tcp_connect(host, port);
}

}  // namespace tmr
