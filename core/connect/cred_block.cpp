// cred_block.cpp - the credential block of a connection: packing with the
// caps that keep its one-byte total, splitting with every length checked.
#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

// Length of `text` clipped to `cap`; a null text counts as empty, so it packs as a lone zero
// length byte.
int capped(const char* text, int cap) {
  if (text == nullptr) return 0;
  size_t n = strlen(text);
  return n > static_cast<size_t>(cap) ? cap : static_cast<int>(n);
}

// Writes one length-prefixed text with no terminator and returns n + 1. The caller keeps n within
// 0..255 and leaves room in `p`.
int put_text(uint8_t* p, const char* text, int n) {
  p[0] = static_cast<uint8_t>(n);
  if (n > 0) memcpy(p + 1, text, static_cast<size_t>(n));
  return n + 1;
}

// One Text1 of the block at body[*at] into out; false when it runs past t.
bool take_text(const uint8_t* body, int t, int* at, char out[256]) {
  if (*at >= t) return false;
  int n = body[*at];
  // n must fit in the t - *at - 1 bytes left after the length byte. Since n is at most 255, `out`
  // always has room for the text and its terminating zero.
  if (n > t - *at - 1) return false;
  memcpy(out, body + *at + 1, static_cast<size_t>(n));
  out[n] = '\0';
  *at += n + 1;
  return true;
}

}  // namespace

int cred_pack(uint8_t out[kCredBlockMax], const char* user, const char* client_user,
              const char* password) {
  int nu = capped(user, kCredNameMax);
  int nc = capped(client_user, kCredNameMax);
  // The password gets what the three length bytes and both names leave of 255, so out[0] can hold
  // the total. For example, with nu = 1 and nc = 2, the cap is 249 and the body is 3 + 1 + 2 + 249
  // = 255 bytes.
  int np = capped(password, 255 - 3 - nu - nc);
  int at = 1;
  at += put_text(out + at, user, nu);
  at += put_text(out + at, client_user, nc);
  at += put_text(out + at, password, np);
  // out[0] counts the body after itself, so the whole block is out[0] + 1 bytes, which is what
  // this returns.
  out[0] = static_cast<uint8_t>(at - 1);
  return at;
}

int cred_split(const uint8_t* body, int t, CredTexts* out) {
  out->user[0] = out->client_user[0] = out->password[0] = '\0';
  // An empty block means three empty texts, not an error; `body` is not touched, so it may be
  // null.
  if (t == 0) return 0;
  int at = 0;
  if (!take_text(body, t, &at, out->user) || !take_text(body, t, &at, out->client_user) ||
      !take_text(body, t, &at, out->password) || at != t) {
    // Cleared again so that texts taken before the failure are not handed to the caller.
    out->user[0] = out->client_user[0] = out->password[0] = '\0';
    return seterr(E_BADANSWER, "credsplit");
  }
  return 0;
}

int w_credblk(int c, const char* user, const char* client_user, const char* password) {
  uint8_t block[kCredBlockMax];
  int n = cred_pack(block, user, client_user, password);
  return w_qraw(c, block, n);
}

int r_credblk(int c, CredTexts* out) {
  out->user[0] = out->client_user[0] = out->password[0] = '\0';
  uint8_t t = 0;
  int r = r_qraw(c, &t, 1);
  if (r < 0) return r;
  uint8_t body[255];
  // T is at most 255, so the body fits `body`; nothing more is read when T is zero.
  if (t > 0 && (r = r_qraw(c, body, t)) < 0) return r;
  if ((r = cred_split(body, t, out)) < 0) return r;
  // Returns the body length T, without the length byte itself.
  return t;
}

}  // namespace tmr
