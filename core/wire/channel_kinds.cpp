// channel_kinds.cpp - the read and write functions of descriptor, socket
// and copy channels.
//
// NOTES
// - A descriptor channel is the session's lifeline (the client channel,
//   the launcher's pipes): when its peer is gone - end of file or a read
//   error, or a write refused because the reader has closed (EPIPE) - the
//   hang-up handler ends the process. A socket channel leaves that to its
//   owner: the peer's end of stream is error 24.
// - The pipes to a data server started by the launcher are a descriptor
//   channel that is no lifeline (chn_srvpipe): their end is error 24 too,
//   so that a server that dies fails the statement, not the session.
#include <cstring>

#include "core/wire/channel.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

int w_fd(ChanHandle h, const void* bytes, int n) {
  int r = sys_fd_write(static_cast<int>(h), bytes, n);
  if (r == -E_CHANNEL) sig_hnd(kSigHup);
  return r;
}

int r_fd(ChanHandle h, void* bytes, int n) {
  if (sys_fd_read(static_cast<int>(h), bytes, n) < 0) sig_hnd(kSigHup);
  return 0;
}

int w_pipe(ChanHandle h, const void* bytes, int n) {
  return sys_fd_write(static_cast<int>(h), bytes, n);
}

int r_pipe(ChanHandle h, void* bytes, int n) {
  return sys_fd_read(static_cast<int>(h), bytes, n);
}

int chn_srvpipe(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr || ch->kind != kChanDescriptor) return seterr(E_INVALID, "chn_srvpipe");
  ch->write = w_pipe;
  ch->read = r_pipe;
  return 0;
}

int tcpwr(ChanHandle h, const void* bytes, int n) {
  return sys_sock_send(static_cast<int>(h), bytes, n);
}

int tcprd(ChanHandle h, void* bytes, int n) {
  return sys_sock_recv(static_cast<int>(h), bytes, n);
}

int w_copy(ChanHandle h, const void* bytes, int n) {
  if (h > 0 && n > 0) std::memcpy(reinterpret_cast<void*>(h), bytes, static_cast<size_t>(n));
  return 0;
}

int r_copy(ChanHandle h, void* bytes, int n) {
  if (h > 0 && n > 0) std::memcpy(bytes, reinterpret_cast<const void*>(h), static_cast<size_t>(n));
  return 0;
}

}  // namespace tmr
