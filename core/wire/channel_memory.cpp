// channel_memory.cpp - memory channels: the process-wide table of 25
// circular buffers and the read and write functions of the memory kind.
//
// NOTES
// - A CBuf's record stays in the table, its storage is a block of the
//   channel's zone, taken at the first write (a channel made at start and
//   never used costs no memory). An entry is in use while that zone is
//   valid: freeing the channel's zone frees its CBufs without any other
//   step. chnfree also clears the records of the channel it frees, so that
//   a handle that comes back (a test's zone sandbox starts them again)
//   does not find them.
// - An in-process server has written its whole answer before the
//   requesting side reads, so a read asking for more than is held can
//   never be satisfied by waiting: it fails with error 24 and takes
//   nothing.
#include <cstring>

#include "core/wire/cbuf.h"
#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

CBuf g_cbufs[kCBufTableCount];

bool in_use(const CBuf& b) { return tmg_index(b.zone) != 0; }

// The CBuf numbered h, or null when it does not exist.
CBuf* cbuf_at(ChanHandle h) {
  if (h < 0 || h >= kCBufTableCount) return nullptr;
  CBuf* b = &g_cbufs[h];
  return in_use(*b) ? b : nullptr;
}

}  // namespace

int alccbuf(ZoneHandle zone, int* idx, int n) {
  int found = 0;
  for (int i = 0; i < kCBufTableCount && found < n; ++i)
    if (!in_use(g_cbufs[i])) idx[found++] = i;
  if (found < n) return seterr(E_TABLEFULL, "");
  if (tmg_index(zone) == 0) return seterr(E_INVALID, "alccbuf");
  for (int k = 0; k < n; ++k) cb_defer(&g_cbufs[idx[k]], zone);
  return 0;
}

void rls_cbuf(ChanHandle h, ZoneHandle zone) {
  if (h >= 0 && h < kCBufTableCount && g_cbufs[h].zone == zone) g_cbufs[h] = CBuf{};
}

int f_cbuf(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr) return seterr(E_INVALID, "f_cbuf");
  if (ch->kind != kChanMemory) return 0;
  CBuf* b = cbuf_at(ch->req_w);
  if (b == nullptr) return seterr(E_INVALID, "f_cbuf");
  cb_clear(b);
  return 0;
}

int w_cbuf(ChanHandle h, const void* bytes, int n) {
  CBuf* b = cbuf_at(h);
  if (b == nullptr) return seterr(E_INVALID, "r_cbuf");
  int r = cb_write(b, bytes, n);
  return r < 0 ? r : 0;
}

int r_cbuf(ChanHandle h, void* bytes, int n) {
  CBuf* b = cbuf_at(h);
  if (b == nullptr) return seterr(E_INVALID, "r_cbuf");
  if (n < 0) return seterr(E_INVALID, "r_cbuf");
  if (n > b->count) return seterr(E_CHANNEL, "r_cbuf");
  int r = cb_read(bytes, n, b);
  return r < 0 ? r : 0;
}

}  // namespace tmr
