// tcp_cnx.cpp - TCP transports of server slots.
#include "core/connect/connect.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"

namespace tmr {

int tcpcnx(const char* host, int port, ChanHandle handles[2]) {
  int s = tcpopn(host, port);
  if (s < 0) return s;
  handles[0] = handles[1] = s;
  return 0;
}

void tcpclo(int socket) { sys_sock_close(socket); }

}  // namespace tmr
