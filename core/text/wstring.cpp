// wstring.cpp - growable UCS-2 strings (`WString`).
//
// NOTES: the header and the buffer are blocks of the string's zone. A
// source text may lie inside the string's own buffer: appending notes its
// offset before growing and copies with memmove, so growing never leaves it
// dangling. Lengths stay below kWstMax so that every size computation fits
// in 32 bits.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/wstring.h"

namespace tmr {

namespace {

constexpr int kGrain = 256;

inline bool usable(const WString* ws) { return ws != nullptr && ws->text != nullptr; }

// The zone layer's error for a failed allocation, negated.
int zone_error(const char* name) {
  return err_last() != 0 ? -err_last() : seterr(E_NOMEM, name);
}

// Appends `n` characters read from src (which may lie in ws's buffer).
int append(WString* ws, const char16_t* src, int n) {
  if (n > kWstMax - 1 - ws->len) return seterr(E_NOMEM, "wst_grow");
  const char16_t* base = ws->text;
  bool inside = src >= base && src < base + ws->cap;
  ptrdiff_t off = src - base;
  int rc = wst_grow(ws, ws->len + n + 1);
  if (rc < 0) return rc;
  if (inside) src = ws->text + off;
  std::memmove(ws->text + ws->len, src, static_cast<size_t>(n) * sizeof(char16_t));
  ws->len += n;
  ws->text[ws->len] = 0;
  return 0;
}

}  // namespace

WString* wst_new(ZoneHandle zone, int n) {
  if (n < 0) n = 0;
  if (n > kWstMax - 1) {
    seterr(E_NOMEM, "wst_new");
    return nullptr;
  }
  ZoneHandle z = zone;
  if (z == 0) {
    z = tmg_new(nullptr, nullptr);
    if (z == 0) return nullptr;
  }
  auto* ws = static_cast<WString*>(tmg_malloc(z, sizeof(WString)));
  char16_t* text = nullptr;
  if (ws != nullptr) {
    text = static_cast<char16_t*>(tmg_malloc(z, static_cast<size_t>(n + 1) * sizeof(char16_t)));
  }
  if (text == nullptr) {
    // A zone made here goes with the failure (unless the zone layer already
    // freed it); a caller's zone keeps the header block until it is freed.
    if (zone == 0 && tmg_index(z) != 0) tmg_free(z);
    return nullptr;
  }
  text[0] = 0;
  *ws = WString{text, 0, n + 1, z};
  return ws;
}

int wst_grow(WString* ws, int n) {
  if (!usable(ws) || n <= ws->cap) return 0;
  if (n > kWstMax) return seterr(E_NOMEM, "wst_grow");
  int cap = (n + kGrain - 1) / kGrain * kGrain;
  void* p = tmg_realloc(ws->zone, ws->text, static_cast<size_t>(cap) * sizeof(char16_t));
  if (p == nullptr) return zone_error("wst_grow");
  ws->text = static_cast<char16_t*>(p);
  ws->cap = cap;
  return 0;
}

int wst_seta(WString* ws, const char* src8, int n) {
  if (!usable(ws)) return 0;
  int max = n > 0 ? n : kWstMax - 1;
  int len = 0;
  while (len < max && src8[len] != '\0') ++len;
  int rc = wst_grow(ws, len + 1);
  if (rc < 0) return rc;
  for (int i = 0; i < len; ++i) ws->text[i] = static_cast<unsigned char>(src8[i]);
  ws->len = len;
  ws->text[len] = 0;
  return 0;
}

int wst_set(WString* ws, const char16_t* src) {
  if (!usable(ws)) return 0;
  ws->len = 0;
  return append(ws, src, stulen(src));
}

int wst_setu(WString* ws, const char16_t* src) { return wst_set(ws, src); }

int wst_setb(WString* ws, const void* src, int n) {
  if (!usable(ws)) return 0;
  const unsigned char* s = static_cast<const unsigned char*>(src);
  int len = 0;
  while (len < n && len < kWstMax - 1 && (s[2 * len] | s[2 * len + 1]) != 0) ++len;
  int rc = wst_grow(ws, len + 1);
  if (rc < 0) return rc;
  for (int i = 0; i < len; ++i) ws->text[i] = static_cast<char16_t>((s[2 * i] << 8) | s[2 * i + 1]);
  ws->len = len;
  ws->text[len] = 0;
  return 0;
}

int wst_cat(WString* ws, const char16_t* src) {
  if (!usable(ws)) return 0;
  return append(ws, src, stulen(src));
}

int wst_addc(WString* ws, char16_t c) {
  if (!usable(ws)) return 0;
  return append(ws, &c, 1);
}

int wst_del(WString* ws, int n) {
  if (!usable(ws) || n <= 0) return 0;
  if (n >= ws->len) return wst_clr(ws);
  std::memmove(ws->text, ws->text + n, static_cast<size_t>(ws->len - n + 1) * sizeof(char16_t));
  ws->len -= n;
  return 0;
}

int wst_trunc(WString* ws, int n) {
  if (!usable(ws) || n < 0 || n >= ws->len) return 0;
  ws->len = n;
  ws->text[n] = 0;
  return 0;
}

int wst_clr(WString* ws) {
  if (!usable(ws)) return 0;
  ws->len = 0;
  ws->text[0] = 0;
  return 0;
}

int wst_relen(WString* ws) {
  if (!usable(ws)) return 0;
  int n = 0;
  while (n < ws->cap - 1 && ws->text[n] != 0) ++n;
  ws->text[n] = 0;
  ws->len = n;
  return n;
}

int wst_len(const WString* ws) { return ws == nullptr ? 0 : ws->len; }

char16_t* wst_buf(const WString* ws) { return ws == nullptr ? nullptr : ws->text; }

}  // namespace tmr
