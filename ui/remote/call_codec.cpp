// call_codec.cpp - building and reading the bytes of a cross-session
// call (layouts in call_codec.h).
#include <cstring>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "lang/eval/eval.h"
#include "ui/remote/call_codec.h"

namespace tmr {

namespace {

// Capacity given to a buffer that starts empty; cb_init reserves this much before anything is
// appended.
constexpr int kBufFirst = 256;
// Upper bound on a buffer's length (1 GiB); cb_room refuses any growth past it.
constexpr int kBufMax = 1 << 30;

int bad(const char* who) { return seterr(E_BADANSWER, who); }

// Room for n more bytes. 0 or an error.
int cb_room(CallBuf* b, int n) {
  // Comparing len against kBufMax - n instead of computing len + n keeps the test from overflowing
  // int; a negative n is refused the same way.
  if (n < 0 || b->len > kBufMax - n) return seterr(E_BOUNDS, "cb_put");
  if (b->len + n <= b->cap) return 0;
  int cap = b->cap > 0 ? b->cap : kBufFirst;
  while (cap < b->len + n) cap = cap > kBufMax / 2 ? kBufMax : cap * 2;
  void* p = b->p == nullptr ? tmg_malloc(b->zone, cap) : tmg_realloc(b->zone, b->p, cap);
  if (p == nullptr) return -E_NOMEM;
  // p and cap change only after a successful allocation, so on failure the buffer keeps its old
  // bytes.
  b->p = static_cast<uint8_t*>(p);
  b->cap = cap;
  return 0;
}

// The UTF-8 bytes of a long text: what wtou8z makes of it, into the call
// buffer after a LobForm head.
int lob_text(CallBuf* b, TypedValue* v) {
  const char16_t* t = v->text != nullptr ? wst_buf(v->text) : u"";
  int n = v->text != nullptr ? wst_len(v->text) : 0;
  // Three UTF-8 bytes per UTF-16 unit bound the converted form, plus one byte; e.g. 10 units give
  // room for 31 bytes.
  int64_t most = 3 * static_cast<int64_t>(n) + 1;
  if (most > kBufMax) return seterr(E_BOUNDS, "put_lob");
  // The offset, not a pointer, is kept because cb_room may move the buffer.
  int at = b->len;
  int r = cb_room(b, 6 + static_cast<int>(most));
  if (r < 0) return r;
  int cnt = 0;
  int bytes = wtou8(reinterpret_cast<char*>(b->p + at + 6), t, static_cast<int>(most), &cnt);
  // The 6-byte head is written after conversion because only then is the byte count known.
  b->p[at] = kLobText;
  b->p[at + 1] = kLobSizeCode;
  wire_put32(b->p + at + 2, bytes);
  b->len = at + 6 + bytes;
  return 6 + bytes;
}

// A WireString of UTF-8 text into buf (room bytes), cut at a character so
// that it fits. Returns the bytes used (at least 4 when room allows).
int put_str8u(uint8_t* buf, int room, const char* text) {
  // Fewer than 4 bytes cannot hold the two counts: nothing is written and 0 is returned.
  if (room < 4) return 0;
  int n = static_cast<int>(std::strlen(text));
  if (n > room - 4) {
    n = room - 4;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  }
  int chars = 0;
  for (int i = 0; i < n; ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) ++chars;
  // The first count is the byte count plus 2, the form get_wstr undoes by subtracting 2.
  wire_put16(buf, n + 2);
  wire_put16(buf + 2, chars);
  std::memcpy(buf + 4, text, static_cast<size_t>(n));
  return 4 + n;
}

}  // namespace

int cb_init(CallBuf* b, ZoneHandle zone) {
  b->zone = zone;
  b->p = nullptr;
  b->len = 0;
  b->cap = 0;
  return cb_room(b, kBufFirst);
}

int cb_put(CallBuf* b, const void* bytes, int n) {
  int r = cb_room(b, n);
  if (r < 0) return r;
  // With n 0 nothing is copied, so bytes may then be null.
  if (n > 0) std::memcpy(b->p + b->len, bytes, static_cast<size_t>(n));
  b->len += n;
  return 0;
}

int cb_put16(CallBuf* b, int v) {
  uint8_t x[2];
  wire_put16(x, v);
  return cb_put(b, x, 2);
}

int cb_put32(CallBuf* b, int32_t v) {
  uint8_t x[4];
  wire_put32(x, v);
  return cb_put(b, x, 4);
}

int put_lob(CallBuf* b, TypedValue* v) {
  if (v->type == VT_LONGTEXT) return lob_text(b, v);
  if (v->type != VT_BINARY) return seterr(E_TYPE, "put_lob");
  // A binary is held as a 4-byte length followed by its bytes.
  int32_t n = v->binary != nullptr ? wire_get32(v->binary) : 0;
  if (n < 0 || n > kBufMax - 6) return seterr(E_BOUNDS, "put_lob");
  uint8_t head[6] = {static_cast<uint8_t>(kLobBinary), kLobSizeCode, 0, 0, 0, 0};
  wire_put32(head + 2, n);
  // Room for the whole LobForm is reserved first, so the two cb_put calls below cannot fail and
  // their results go unchecked.
  int r = cb_room(b, 6 + n);
  if (r < 0) return r;
  cb_put(b, head, 6);
  cb_put(b, v->binary + 4, n);
  return 6 + n;
}

int put_callval(CallBuf* b, TypedValue* v) {
  if (v->type == VT_EMPTY) {
    static const uint8_t kEmpty[2] = {0, 0};
    int r = cb_put(b, kEmpty, 2);
    return r < 0 ? r : 2;
  }
  if (v->type == VT_BINARY) return put_lob(b, v);
  // Values other than long texts are packed into at most 64 bytes; pk_val returning 0 is taken as
  // not fitting (E_BOUNDS below).
  int room = 64;
  if (v->type == VT_LONGTEXT) {
    int n = v->text != nullptr ? wst_len(v->text) : 0;
    // For a long text, 16 bytes plus 5 per character.
    room = 16 + 3 * n + 2 * n;
  }
  int r = cb_room(b, room);
  if (r < 0) return r;
  int used = pk_val(b->p + b->len, room, v, 1);
  if (used < 0) return used;
  if (used == 0) return seterr(E_BOUNDS, "put_callval");
  b->len += used;
  return used;
}

int get_callval(const uint8_t* p, int len, TypedValue* v, int* used) {
  *used = 0;
  if (len < 2) return bad("get_callval");
  // A first byte of 0 is the empty value; the second byte is not looked at.
  if (p[0] == 0) {
    v->type = VT_EMPTY;
    *used = 2;
    return 0;
  }
  // The byte is the type less 256: '|' (124) reads as 380, '}' (125) as 381.
  int type = p[0] + 256;
  if (type == VT_BINARY || type == VT_LONGTEXT) {
    // Counted form or LobForm alike: the count says how many bytes follow,
    // whatever the size-code byte; the field is read with a size code that
    // holds it.
    if (len < 6) return bad("get_callval");
    int32_t n = wire_get32(p + 2);
    if (n < 0 || n > len - 6) return bad("get_callval");
    // Computed in 64 bits; e.g. n 10 needs 26 for a long text (two bytes per character plus 6) and
    // 14 for a binary.
    int64_t need = type == VT_LONGTEXT ? 4 + 2 * int64_t{n} + 2 : 4 + int64_t{n};
    int k = 0;
    while (k <= kLongSizeCodeMax && valsiz(type, k) < need) ++k;
    if (k > kLongSizeCodeMax) return seterr(E_BOUNDS, "get_callval");
    int r = ld_val(v, p + 2, type, k, 1, static_cast<size_t>(len - 2));
    if (r < 0) return r;
    *used = 6 + n;
    return 0;
  }
  int r = up_val(v, p, static_cast<size_t>(len), 1);
  if (r < 0) return r == -E_FORMAT ? bad("get_callval") : r;
  *used = 2 + r;
  return 0;
}

int get_wstr(const uint8_t* p, int len, const uint8_t** text, int* bytes) {
  if (len < 4) return bad("get_wstr");
  // A stored count below 2 gives a negative n and is refused.
  int n = wire_get16u(p) - 2;
  if (n < 0 || n > len - 4) return bad("get_wstr");
  *text = p + 4;
  *bytes = n;
  return 4 + n;
}

int call_desc(const uint8_t* p, int len, int words, CallArg* args) {
  if (len < 2 || (words != 3 && words != 4)) return bad("call_desc");
  int w = wire_get16u(p);
  // W words of 2 bytes each follow the 2-byte W, so the block needs 2 + 2W bytes.
  if (w % words != 0 || 2 + 2 * w > len) return bad("call_desc");
  int n = w / words;
  if (n > kCallArgsMax) return bad("call_desc");
  const uint8_t* q = p + 2;
  for (int i = 0; i < n; ++i, q += 2 * words) {
    CallArg& a = args[i];
    a.count = wire_get16u(q);
    a.sent = wire_get16u(q + 2);
    a.sizcode = wire_get16u(q + 4);
    a.type = words == 4 ? wire_get16u(q + 6) : 0;
    if (a.count < 1 || a.count > kCallElemsMax || a.sent > a.count) return bad("call_desc");
    if (a.type != 0 && (typconv(a.type) < 0 || a.type == VT_EMPTY)) {
      // typconv's own error is cleared so that only "call_desc" is reported.
      raz_err();
      return bad("call_desc");
    }
  }
  return n;
}

int call_vals(const uint8_t* p, int len, const CallArg* args, int nargs, int* first) {
  if (len < 2) return bad("call_vals");
  int v = wire_get16u(p);
  int sum = 0;
  for (int i = 0; i < nargs; ++i) sum += args[i].sent;
  if (v != sum) return bad("call_vals");
  *first = 2;
  // Only the count is checked; the values are not read here and start right after V.
  return v;
}

int ca_head_put(uint8_t* buf, int room, const CallHead* h) {
  if (room < 20) return seterr(E_BOUNDS, "ca_head");
  // Capping room cuts the texts to fit kCallHeadMax whatever buffer is given.
  if (room > kCallHeadMax) room = kCallHeadMax;
  static const uint8_t kLead[8] = {19, 1, 1, 0, 0, 0, 0, 0};
  std::memcpy(buf, kLead, sizeof kLead);
  wire_put16(buf + 8, h->err);
  wire_put16(buf + 10, h->line);
  int k = 12;
  // Each text gets what is left, the process keeping room for the flag and
  // an empty message.
  int used = put_str8u(buf + k, room - k - 5, h->proc);
  k += used;
  buf[k++] = static_cast<uint8_t>(h->failed ? 1 : 0);
  k += put_str8u(buf + k, room - k, h->msg);
  return k;
}

int ca_head_get(const uint8_t* p, int len, CallHead* h) {
  // Both texts start empty so that a head cut short still leaves terminated strings.
  h->proc[0] = h->msg[0] = 0;
  if (len < 4) return bad("ca_head");
  h->err = static_cast<int16_t>(wire_get16u(p));
  h->line = static_cast<int16_t>(wire_get16u(p + 2));
  int k = 4;
  const uint8_t* t;
  int n;
  int r = get_wstr(p + k, len - k, &t, &n);
  if (r < 0) return r;
  k += r;
  // At most kCallTextMax bytes are kept; the arrays have one more byte for the terminator.
  int keep = n < kCallTextMax ? n : kCallTextMax;
  std::memcpy(h->proc, t, static_cast<size_t>(keep));
  h->proc[keep] = 0;
  if (k >= len) return bad("ca_head");
  h->failed = p[k++];
  if ((r = get_wstr(p + k, len - k, &t, &n)) < 0) return r;
  k += r;
  keep = n < kCallTextMax ? n : kCallTextMax;
  std::memcpy(h->msg, t, static_cast<size_t>(keep));
  h->msg[keep] = 0;
  return k;
}

int ca_outs(const uint8_t* p, int len, CallOutFn fn, void* ctx) {
  if (len < 2) return bad("ca_outs");
  int n = wire_get16u(p);
  int k = 2;
  for (int i = 0; i < n; ++i) {
    // An entry needs at least 6 bytes: argument, index and a 2-byte value.
    if (len - k < 6) return bad("ca_outs");
    int arg = wire_get16u(p + k);
    int index = wire_get16u(p + k + 2);
    k += 4;
    TypedValue v{};
    int used = 0;
    int r = get_callval(p + k, len - k, &v, &used);
    if (r >= 0) r = fn(ctx, arg, index, &v);
    // The value is freed after fn returns, so fn must copy anything it keeps.
    tmp_free(&v);
    if (r < 0) return r;
    k += used;
  }
  return n;
}

}  // namespace tmr
