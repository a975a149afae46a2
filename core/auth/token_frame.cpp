// token_frame.cpp - the frames of the Kerberos token exchange: status
// words, token blocks and short texts, on either side of a connection.
//
// NOTES
// - The client writes the request stream and reads the reply stream; the
//   server the reverse. Writers on the request stream send the pending
//   output first and write at once; readers on the reply stream send the
//   pending output first (wire_io.h).
// - Every length from the peer is checked before anything is allocated.
#include <cstring>

#include "core/auth/auth.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

int put(int c, TokSide side, const void* p, int n) {
  return side == kTokClient ? w_qraw(c, p, n) : w_raw(c, p, n);
}

int get(int c, TokSide side, void* p, int n) {
  return side == kTokClient ? r_raw(c, p, n) : r_qraw(c, p, n);
}

}  // namespace

int tok_send_status(int c, TokSide side, int32_t status) {
  uint8_t b[4];
  wire_put32(b, status);
  return put(c, side, b, 4);
}

int tok_send(int c, TokSide side, int32_t status, const void* token, int n) {
  if (n < 0 || n > kTokenMax || (n > 0 && token == nullptr)) return seterr(E_BOUNDS, "tok_send");
  uint8_t b[8];
  wire_put32(b, status);
  wire_put32(b + 4, n);
  int r = put(c, side, b, 8);
  if (r >= 0 && n > 0) r = put(c, side, token, n);
  return r;
}

int tok_send_error(int c, TokSide side, int number, const char* text) {
  size_t n = text == nullptr ? 0 : strlen(text);
  if (n > kText2SendMax) n = kText2SendMax;
  uint8_t b[6 + kText2SendMax];
  wire_put32(b, tok_error_status(number));
  wire_put16(b + 4, static_cast<int>(n));
  if (n > 0) memcpy(b + 6, text, n);
  return put(c, side, b, static_cast<int>(6 + n));
}

int tok_recv_status(int c, TokSide side, int32_t* status) {
  uint8_t b[4];
  int r = get(c, side, b, 4);
  if (r < 0) return r;
  *status = wire_get32(b);
  return 0;
}

int tok_recv_token(int c, TokSide side, ZoneHandle zone, void** token, int32_t* len) {
  *token = nullptr;
  *len = 0;
  uint8_t b[4];
  int r = get(c, side, b, 4);
  if (r < 0) return r;
  int32_t n = wire_get32(b);
  if (n < 0 || n > kTokenMax) {
    clschn(c);  // the stream can no longer be followed
    return seterr(E_KERBEROS, "token length");
  }
  if (n == 0) return 0;
  void* p = tmg_malloc(zone, static_cast<size_t>(n));
  if (p == nullptr) return err_last() > 0 ? -err_last() : seterr(E_NOMEM, "tok_recv_token");
  if ((r = get(c, side, p, n)) < 0) return r;
  *token = p;
  *len = n;
  return 0;
}

int tok_recv_text(int c, TokSide side, char text[1024]) {
  text[0] = '\0';
  uint8_t b[2];
  int r = get(c, side, b, 2);
  if (r < 0) return r;
  int n = wire_get16u(b);
  if (n > kText2RecvMax) {
    for (int left = n; left > 0;) {
      int take = left < 1023 ? left : 1023;
      if ((r = get(c, side, text, take)) < 0) return r;
      left -= take;
    }
    text[0] = '\0';
    return seterr(E_BOUNDS, "tok_recv_text");
  }
  if (n > 0 && (r = get(c, side, text, n)) < 0) return r;
  text[n] = '\0';
  return n;
}

}  // namespace tmr
