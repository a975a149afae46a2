// wire_request_read.cpp - the request stream, serving side: messages,
// raw bytes, longs, blocks and texts with a 2-byte length.
//
// NOTES
// - Replies the serving side holds back (setrplbuf) are sent before any
//   read here: the peer may be waiting for them before it writes more.
// - Every length comes from the peer and is checked against the buffer
//   it fills. A body or text that does not fit is read and dropped, so the
//   next message is still found, and the read fails with error 50.
#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

constexpr int kReqDropPiece = 255;

int req_recv(ComChannel* ch, void* p, int n) {
  return n > 0 ? ch->read(ch->req_r, p, n) : 0;
}

// Reads and drops n bytes in pieces.
int drop(ComChannel* ch, int64_t n) {
  uint8_t piece[kReqDropPiece];
  while (n > 0) {
    int take = n < kReqDropPiece ? static_cast<int>(n) : kReqDropPiece;
    int r = req_recv(ch, piece, take);
    if (r < 0) return r;
    n -= take;
  }
  return 0;
}

}  // namespace

int r_msg(int c, int* code, int* len, void* body, int size) {
  ComChannel* ch = chn_open(c, "r_msg");
  if (ch == nullptr) return -E_INVALID;
  if (int f = chn_rpl_flush(c, ch); f < 0) return f;
  uint8_t head[kMsgHead];
  int r = req_recv(ch, head, kMsgHead);
  if (r < 0) return r;
  int n = wire_get16s(head + 1);
  *code = head[0];
  *len = n;
  if (n < 0) return 0;
  char* out = static_cast<char*>(body);
  if (n + 1 > size) {
    int keep = size > 0 ? size - 1 : 0;
    if ((r = req_recv(ch, out, keep)) < 0 || (r = drop(ch, n - keep)) < 0) return r;
    if (size > 0) out[keep] = '\0';
    return seterr(E_BOUNDS, "r_msg");
  }
  if ((r = req_recv(ch, out, n)) < 0) return r;
  out[n] = '\0';
  return 0;
}

int r_qraw(int c, void* buffer, int n) {
  ComChannel* ch = chn_open(c, "r_qraw");
  if (ch == nullptr) return -E_INVALID;
  if (int f = chn_rpl_flush(c, ch); f < 0) return f;
  return buffer != nullptr ? req_recv(ch, buffer, n) : drop(ch, n);
}

int r_qlong(int c, int32_t* out) {
  ComChannel* ch = chn_open(c, "r_qlong");
  if (ch == nullptr) return -E_INVALID;
  if (int f = chn_rpl_flush(c, ch); f < 0) return f;
  uint8_t b[4];
  int r = req_recv(ch, b, 4);
  if (r < 0) return r;
  *out = wire_get32(b);
  return 0;
}

int r_qlalloc(int c, ZoneHandle zone, void** out, int32_t* len) {
  ComChannel* ch = chn_open(c, "r_qlalloc");
  if (ch == nullptr) return -E_INVALID;
  if (int f = chn_rpl_flush(c, ch); f < 0) return f;
  uint8_t b[4];
  int r = req_recv(ch, b, 4);
  if (r < 0) return r;
  int32_t n = wire_get32(b);
  if (n < 0) return seterr(E_BOUNDS, "r_qlalloc");
  *out = nullptr;
  *len = n;
  if (n == 0) return 0;
  void* p = tmg_malloc(zone, static_cast<size_t>(n));
  if (p == nullptr) return err_last() > 0 ? -err_last() : seterr(E_NOMEM, "r_qlalloc");
  if ((r = req_recv(ch, p, n)) < 0) {
    if (tmg_index(zone) != 0) tmg_memfree(zone, p);
    return r;
  }
  *out = p;
  return 0;
}

int r_qsstr(int c, char* buffer) {
  ComChannel* ch = chn_open(c, "r_qsstr");
  if (ch == nullptr) return -E_INVALID;
  if (int f = chn_rpl_flush(c, ch); f < 0) return f;
  uint8_t b[2];
  int r = req_recv(ch, b, 2);
  if (r < 0) return r;
  int n = wire_get16u(b);
  if (n > kText2RecvMax) {
    if ((r = drop(ch, n)) < 0) return r;
    return seterr(E_BOUNDS, "r_qsstr");
  }
  if ((r = req_recv(ch, buffer, n)) < 0) return r;
  buffer[n] = '\0';
  return n;
}

}  // namespace tmr
