// channel_state.h - state of the channel layer shared by its files: the
// table entries, the output buffers and the shared scratch buffer.
// Not for use outside core/channel* and core/wire_*.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/wire/channel.h"

namespace tmr {

// Output buffer of one channel slot: its counts; its bytes (chn_outbytes)
// are kept apart, so that making a channel writes no page of buffer bytes.
struct OutBuf {
  int cap;       // 0 = unbuffered, at most kOutBufMax
  int pending;   // bytes waiting in the slot's buffer
  bool replies;  // the serving side's replies go through it (setrplbuf)
};

// Output buffer of slot c, and its kOutBufMax bytes. REQUIRES:
// 0 <= c < kChanCount.
OutBuf& chn_outbuf(int c);
uint8_t* chn_outbytes(int c);

// Serving side (wire_reply_write.cpp): n reply bytes on slot c, through
// its output buffer when the slot buffers its replies (setrplbuf), else
// at once; and the replies held back, sent (0 when none). 0 or the write
// error.
int chn_rpl_write(int c, ComChannel* ch, const void* p, int n);
int chn_rpl_flush(int c, ComChannel* ch);

// The record of open channel c, or null with error 26 named `routine`.
ComChannel* chn_open(int c, const char* routine);

// The shared scratch buffer grown to at least n bytes (made on first use,
// and again when its zone has been freed). Null with the memory error.
uint8_t* chn_scratch(size_t n);

// Gives back CBuf h when it still belongs to `zone` (its record cleared;
// its storage goes with the zone). Freeing a memory channel does it for
// both its buffers, so that they are free at once, whatever handle a later
// zone takes (the zone sandbox of the tests starts the handles again).
void rls_cbuf(ChanHandle h, ZoneHandle zone);

// Replaces the channel's read and write functions with ones that fail
// with error 24 "clschn" (the channel has been broken).
void chn_mark_broken(ComChannel* ch);

}  // namespace tmr
