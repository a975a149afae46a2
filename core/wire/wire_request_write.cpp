// wire_request_write.cpp - the request stream, requesting side: messages
// through the output buffer, unbuffered writes, the flush and the
// after-req_send callback.
//
// Buffered writes (w_qbuf), n bytes on a slot of capacity c above 0:
//   while bytes remain: when c < pending + remaining, req_send the pending
//   bytes (w_flush); then copy min(c, remaining) bytes after the pending
//   ones.
// A message's head and body are buffered one after the other, so with
// capacity 16 and nothing pending a 37-byte body leaves as writes of 3
// bytes (the head, sent when the body does not fit beside it), 16, 16
// and, at the next flush, 5.
#include <cstring>

#include "core/wire/channel.h"
#include "core/wire/channel_debug.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

int req_send(ComChannel* ch, const void* p, int n) {
  if (n <= 0) return 0;
  chn_dbgblk(ch, '>', p, n);
  return ch->write(ch->req_w, p, n);
}

int w_qbuf(int c, const uint8_t* p, int n) {
  OutBuf& ob = chn_outbuf(c);
  while (n > 0) {
    if (ob.cap < ob.pending + n) {
      int r = w_flush(c);
      if (r < 0) return r;
    }
    int take = n < ob.cap ? n : ob.cap;
    std::memcpy(chn_outbytes(c) + ob.pending, p, static_cast<size_t>(take));
    ob.pending += take;
    p += take;
    n -= take;
  }
  return 0;
}

// The pending bytes, then n bytes at once.
int send_now(int c, ComChannel* ch, const void* p, int n) {
  int r = w_flush(c);
  return r < 0 ? r : req_send(ch, p, n);
}

// The pending bytes, then a head and its data: in one write when they fit
// the gathering area, so that the peer wakes once for the message (apart
// while the debug log runs, which shows them as the blocks they are).
int send_now2(int c, ComChannel* ch, const uint8_t* head, int hn, const void* data, int dn) {
  int r = w_flush(c);
  if (r < 0) return r;
  uint8_t both[kOutBufMax];
  if (dn > 0 && hn + dn <= kOutBufMax && chn_getdbg() == nullptr) {
    std::memcpy(both, head, static_cast<size_t>(hn));
    std::memcpy(both + hn, data, static_cast<size_t>(dn));
    return req_send(ch, both, hn + dn);
  }
  r = req_send(ch, head, hn);
  return r < 0 ? r : req_send(ch, data, dn);
}

// Through the output buffer when the slot has one, else at once.
int send_buffered(int c, ComChannel* ch, const uint8_t* head, int hn, const void* data, int dn) {
  if (chn_outbuf(c).cap > 0) {
    int r = w_qbuf(c, head, hn);
    return r < 0 ? r : w_qbuf(c, static_cast<const uint8_t*>(data), dn);
  }
  return send_now2(c, ch, head, hn, data, dn);
}

int text_length(const char* text, int max, const char* routine) {
  size_t len = text != nullptr ? std::strlen(text) : 0;
  if (len > static_cast<size_t>(max)) return seterr(E_BOUNDS, routine);
  return static_cast<int>(len);
}

}  // namespace

int w_flush(int c) {
  ComChannel* ch = chn_open(c, "w_flush");
  if (ch == nullptr) return -E_INVALID;
  OutBuf& ob = chn_outbuf(c);
  if (ob.replies) return chn_rpl_flush(c, ch);
  int n = ob.pending;
  ob.pending = 0;
  return req_send(ch, chn_outbytes(c), n);
}

int w_msg(int c, int code, int n, const void* body) {
  ComChannel* ch = chn_open(c, "w_msg");
  if (ch == nullptr) return -E_INVALID;
  if (n < 0 || n > kMsgBodyMax) return seterr(E_BOUNDS, "w_msg");
  uint8_t head[kMsgHead];
  head[0] = static_cast<uint8_t>(code);
  wire_put16(head + 1, n);
  return send_buffered(c, ch, head, kMsgHead, body, n);
}

int run_srv(int c) {
  ComChannel* ch = chn_open(c, "run_srv");
  if (ch == nullptr) return -E_INVALID;
  if (ch->after_send == nullptr) return 0;
  // The server reads what was sent: nothing may stay in the buffer.
  int r = w_flush(c);
  return r < 0 ? r : ch->after_send();
}

int w_req(int c, int code, const void* body, int n) {
  int r = w_msg(c, code, n, body);
  if (r < 0) return r;
  ComChannel* ch = chnptr(c);
  return ch != nullptr && ch->after_send != nullptr ? run_srv(c) : r;
}

int w_reqv(int c, int code, const void* body, int n, int count,
           const void* const* blocks, const int* lens) {
  // Unbuffered, a small request leaves with its blocks in one write.
  ComChannel* ch = chnptr(c);
  if (ch != nullptr && chn_outbuf(c).cap == 0 && chn_outbuf(c).pending == 0 && chn_getdbg() == nullptr &&
      n >= 0 && n <= kMsgBodyMax) {
    uint8_t all[kOutBufMax];
    int at = kMsgHead + n;
    for (int i = 0; i < count && at <= kOutBufMax; ++i) at = lens[i] >= 0 ? at + lens[i] : kOutBufMax + 1;
    if (at <= kOutBufMax) {
      all[0] = static_cast<uint8_t>(code);
      wire_put16(all + 1, n);
      if (n > 0) std::memcpy(all + kMsgHead, body, static_cast<size_t>(n));
      at = kMsgHead + n;
      for (int i = 0; i < count; ++i) {
        if (lens[i] > 0) std::memcpy(all + at, blocks[i], static_cast<size_t>(lens[i]));
        at += lens[i];
      }
      int r = req_send(ch, all, at);
      return r < 0 ? r : run_srv(c);
    }
  }
  int r = w_msg(c, code, n, body);
  for (int i = 0; r >= 0 && i < count; ++i) r = w_qraw(c, blocks[i], lens[i]);
  return r < 0 ? r : run_srv(c);
}

int w_qstr(int c, const char* text) {
  ComChannel* ch = chn_open(c, "w_qstr");
  if (ch == nullptr) return -E_INVALID;
  int len = text_length(text, kText1Max, "w_qstr");
  if (len < 0) return len;
  uint8_t head[1] = {static_cast<uint8_t>(len)};
  return send_buffered(c, ch, head, 1, text, len);
}

int w_qraw(int c, const void* bytes, int n) {
  ComChannel* ch = chn_open(c, "w_qraw");
  if (ch == nullptr) return -E_INVALID;
  return send_now(c, ch, bytes, n);
}

int w_qlblk(int c, const void* data, int n) {
  ComChannel* ch = chn_open(c, "w_qlblk");
  if (ch == nullptr) return -E_INVALID;
  if (n < 0) return 0;
  uint8_t head[4];
  wire_put32(head, n);
  return send_now2(c, ch, head, 4, data, n);
}

int w_qstblk(int c, const void* data, int n) {
  ComChannel* ch = chn_open(c, "w_qstblk");
  if (ch == nullptr) return -E_INVALID;
  uint8_t head[5] = {static_cast<uint8_t>(n & 0xff)};
  if (n < 0) return send_now(c, ch, head, 1);
  head[0] = kStatusOk;
  wire_put32(head + 1, n);
  return send_now2(c, ch, head, 5, data, n);
}

int w_qlen(int c, const void* data, int n) {
  ComChannel* ch = chn_open(c, "w_qlen");
  if (ch == nullptr) return -E_INVALID;
  if (n < 0) return seterr(E_BOUNDS, "w_qlen");
  uint8_t head[4];
  wire_put32(head, n);
  return send_now2(c, ch, head, 4, data, n);
}

int w_qlong(int c, int32_t number) {
  ComChannel* ch = chn_open(c, "w_qlong");
  if (ch == nullptr) return -E_INVALID;
  uint8_t b[4];
  wire_put32(b, number);
  return send_now(c, ch, b, 4);
}

int w_qsstr(int c, const char* text) {
  ComChannel* ch = chn_open(c, "w_qsstr");
  if (ch == nullptr) return -E_INVALID;
  int len = text_length(text, kText2SendMax, "w_qsstr");
  if (len < 0) return len;
  uint8_t head[2];
  wire_put16(head, len);
  return send_now2(c, ch, head, 2, text, len);
}

}  // namespace tmr
