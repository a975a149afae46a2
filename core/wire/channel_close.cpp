// channel_close.cpp - moving a descriptor channel onto other descriptors,
// closing transports and breaking a channel whose stream is lost.
#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// Installed by chn_mark_broken, so any later read or write fails with error 24 "clschn" without
// touching the handles, which may already be -1.
int broken_write(ChanHandle, const void*, int) { return seterr(E_CHANNEL, "clschn"); }
int broken_read(ChanHandle, void*, int) { return seterr(E_CHANNEL, "clschn"); }

// With req_w at -1, the guard in clscnx makes a second close a no-op.
void drop_handles(ComChannel* ch) {
  ch->reply_w = ch->reply_r = ch->req_w = ch->req_r = -1;
}

}  // namespace

void chn_mark_broken(ComChannel* ch) {
  ch->write = broken_write;
  ch->read = broken_read;
}

int chnstd(int c, int rfd, int wfd) {
  ComChannel* ch = chn_open(c, "chnstd");
  if (ch == nullptr) return -E_INVALID;
  // Channels of other kinds, or descriptor channels already closed, are left as they are and give
  // 0.
  if (ch->kind != kChanDescriptor || ch->req_w < 0) return 0;
  int r = sys_fd_move(static_cast<int>(ch->reply_r), rfd, static_cast<int>(ch->req_w), wfd);
  if (r < 0) return r;
  ch->reply_r = ch->req_r = rfd;
  ch->reply_w = ch->req_w = wfd;
  return 0;
}

void clscnx(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr || ch->req_w < 0) return;
  // On a ring channel the handle is a RingEnd address, not a descriptor.
  if (ch->kind == kChanRing) {
    ring_close(reinterpret_cast<RingEnd*>(ch->req_w));
    drop_handles(ch);
    return;
  }
  sys_sock_close(static_cast<int>(ch->req_w));
  drop_handles(ch);
}

void clscfd(int c) { clscnx(c); }

void clschn(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr) return;
  switch (ch->kind) {
    case kChanMemory:
      f_cbuf(c);
      break;
    case kChanDescriptor:
      // clscnx closes only req_w; the inequality keeps one descriptor from being closed twice.
      if (ch->reply_r >= 0 && ch->reply_r != ch->req_w) sys_sock_close(static_cast<int>(ch->reply_r));
      clscnx(c);
      break;
    case kChanSocket:
    case kChanRing:
      clscnx(c);
      break;
    default:
      break;
  }
  // Runs for every kind, copy channels included.
  chn_mark_broken(ch);
}

}  // namespace tmr
