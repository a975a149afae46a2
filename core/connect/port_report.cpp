// port_report.cpp - the port report of a data server started in socket
// mode: 0x02 and the listening port, on a pipe to its starter.
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

void port_report_pack(uint8_t out[kPortReportBytes], int port) {
  out[0] = kPortReportTag;
  wire_put16(out + 1, port);
}

int port_report_parse(const uint8_t in[kPortReportBytes], int* port) {
  if (in[0] != kPortReportTag) return seterr(E_BADANSWER, "port_report");
  *port = wire_get16u(in + 1);
  return 0;
}

int port_report_write(int fd, int port) {
  uint8_t b[kPortReportBytes];
  port_report_pack(b, port);
  return sys_fd_write(fd, b, kPortReportBytes);
}

int port_report_read(int fd, int timeout_ms, int* port) {
  uint8_t b[kPortReportBytes];
  int got = 0;
  int64_t end = sys_mono_ms() + timeout_ms;
  while (got < kPortReportBytes) {
    int64_t left = end - sys_mono_ms();
    if (left < 0) left = 0;
    int r = sys_read_wait(fd, b + got, kPortReportBytes - got, static_cast<int>(left));
    if (r == -E_CHANNEL || r == 0) return seterr(E_CHANNEL, "port_report");
    if (r < 0) return r;
    got += r;
  }
  return port_report_parse(b, port);
}

}  // namespace tmr
