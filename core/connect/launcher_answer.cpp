// launcher_answer.cpp - the answer that ends a connection's handshake: the
// started server's process id, or a refusal with a system code and a text.
#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

int cnx_pack_pid(uint8_t out[4], int32_t pid) {
  wire_put32(out, pid);
  return 4;
}

int cnx_pack_refusal(uint8_t out[kRefusalMax], int32_t code, const char* text) {
  size_t n = text == nullptr ? 0 : strlen(text);
  if (n > kRefusalTextMax) n = kRefusalTextMax;
  wire_put32(out, -1);
  out[4] = static_cast<uint8_t>(n + 5);
  wire_put32(out + 5, code);
  if (n > 0) memcpy(out + 9, text, n);
  out[9 + n] = 0;
  return static_cast<int>(10 + n);
}

int w_cnx_pid(int c, int32_t pid) {
  uint8_t b[4];
  return w_raw(c, b, cnx_pack_pid(b, pid));
}

int w_cnx_refusal(int c, int32_t code, const char* text) {
  uint8_t b[kRefusalMax];
  return w_raw(c, b, cnx_pack_refusal(b, code, text));
}

int r_cnx_answer(int c, CnxAnswer* a) {
  a->pid = 0;
  a->code = 0;
  a->text[0] = '\0';
  uint8_t head[4];
  int r = r_raw(c, head, 4);
  if (r < 0) return r;
  a->pid = wire_get32(head);
  // A process id is positive; 0 and -1 announce a refusal. Any other
  // negative number is no answer of a launcher: named as such here, not
  // by whatever reads the bytes that follow.
  if (a->pid < -1) return seterr(E_BADANSWER, "r_cnx");
  if (a->pid != 0 && a->pid != -1) return 0;
  uint8_t n = 0;
  if ((r = r_raw(c, &n, 1)) < 0) return r;
  uint8_t body[256];
  if (n > 0 && (r = r_raw(c, body, n)) < 0) return r;
  if (n < 5) return seterr(E_BADANSWER, "r_cnx");
  a->code = wire_get32(body);
  int len = n - 4;
  const void* zero = memchr(body + 4, 0, static_cast<size_t>(len));
  // The text is ours to end: it stops at its zero byte, and is cut to the
  // N bytes received when the peer sent none.
  int tn = zero != nullptr ? static_cast<int>(static_cast<const uint8_t*>(zero) - (body + 4)) : len;
  memcpy(a->text, body + 4, static_cast<size_t>(tn));
  a->text[tn] = '\0';
  if (zero == nullptr) return seterr(E_BADANSWER, "r_cnx");
  return 1;
}

}  // namespace tmr
