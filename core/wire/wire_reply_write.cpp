// wire_reply_write.cpp - the reply stream, serving side: bytes, texts and
// status blocks, written at once or, on a slot that buffers its replies
// (setrplbuf), gathered in the slot's output buffer so that an answer
// leaves in one write: a peer waiting for it wakes once, not once per
// piece.
#include <cstring>

#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {

int chn_rpl_flush(int c, ComChannel* ch) {
  OutBuf& ob = chn_outbuf(c);
  if (!ob.replies || ob.pending == 0) return 0;
  int n = ob.pending;
  ob.pending = 0;
  return ch->write(ch->reply_w, chn_outbytes(c), n);
}

int chn_rpl_write(int c, ComChannel* ch, const void* p, int n) {
  if (n <= 0) return 0;
  OutBuf& ob = chn_outbuf(c);
  if (!ob.replies || ob.cap <= 0) return ch->write(ch->reply_w, p, n);
  const auto* b = static_cast<const uint8_t*>(p);
  if (ob.pending + n > ob.cap) {
    int r = chn_rpl_flush(c, ch);
    if (r < 0) return r;
    if (n > ob.cap) return ch->write(ch->reply_w, b, n);
  }
  std::memcpy(chn_outbytes(c) + ob.pending, b, static_cast<size_t>(n));
  ob.pending += n;
  return 0;
}

namespace {

int send(int c, ComChannel* ch, const void* p, int n) { return chn_rpl_write(c, ch, p, n); }

int send2(int c, ComChannel* ch, const uint8_t* head, int hn, const void* data, int dn) {
  int r = send(c, ch, head, hn);
  return r < 0 ? r : send(c, ch, data, dn);
}

}  // namespace

int w_byte(int c, int byte) {
  ComChannel* ch = chn_open(c, "w_byte");
  if (ch == nullptr) return -E_INVALID;
  uint8_t b = static_cast<uint8_t>(byte);
  return send(c, ch, &b, 1);
}

int w_raw(int c, const void* bytes, int n) {
  ComChannel* ch = chn_open(c, "w_raw");
  if (ch == nullptr) return -E_INVALID;
  return send(c, ch, bytes, n);
}

int w_str(int c, const char* text) {
  ComChannel* ch = chn_open(c, "w_str");
  if (ch == nullptr) return -E_INVALID;
  size_t len = text != nullptr ? std::strlen(text) : 0;
  if (len > static_cast<size_t>(kText1Max)) return seterr(E_BOUNDS, "w_str");
  uint8_t head[1] = {static_cast<uint8_t>(len)};
  return send2(c, ch, head, 1, text, static_cast<int>(len));
}

int w_stblk(int c, const void* data, int n) {
  ComChannel* ch = chn_open(c, "w_stblk");
  if (ch == nullptr) return -E_INVALID;
  uint8_t head[5] = {static_cast<uint8_t>(n & 0xff)};
  if (n < 0) return send(c, ch, head, 1);
  head[0] = kStatusOk;
  wire_put32(head + 1, n);
  return send2(c, ch, head, 5, data, n);
}

}  // namespace tmr
