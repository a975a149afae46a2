// textbuf.cpp - growable 8-bit text buffers (`TextBuf`): set-up.
//
// NOTES: the capacity fits the 16-bit fields: at most 0x7fff characters
// and the terminator.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/textbuf.h"

namespace tmr {

namespace {

// The zone layer's error for a failed allocation, negated.
int zone_error() { return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "varinit"); }

}  // namespace

int varinit(ZoneHandle zone, TextBuf* buf, int n) {
  *buf = TextBuf{nullptr, 0, 0, 0};
  // Checked before any zone is made, so a bad n leaves *buf empty and allocates nothing.
  if (n < 0 || n > kTextBufMax) return seterr(E_NOMEM, "varinit");
  ZoneHandle z = zone;
  // With zone 0 the buffer gets a zone of its own, and the TextBuf records it as its owner.
  if (z == 0) {
    z = tmg_new(nullptr, nullptr);
    if (z == 0) return zone_error();
  }
  // One byte more than n for the terminator; cap records n alone.
  auto* text = static_cast<char*>(tmg_malloc(z, static_cast<size_t>(n) + 1));
  if (text == nullptr) {
    int rc = zone_error();
    // Only a zone made here is freed again, guarded by tmg_index; a caller's zone is never freed.
    if (zone == 0 && tmg_index(z) != 0) tmg_free(z);
    return rc;
  }
  text[0] = '\0';
  *buf = TextBuf{text, 0, static_cast<uint16_t>(n), z};
  return 0;
}

TextBuf* var_new(ZoneHandle zone, int n) {
  // Checked before making a zone, so a bad n leaves no zone behind.
  if (n < 0 || n > kTextBufMax) {
    seterr(E_NOMEM, "varinit");
    return nullptr;
  }
  ZoneHandle z = zone;
  if (z == 0) {
    z = tmg_new(nullptr, nullptr);
    if (z == 0) return nullptr;
  }
  auto* b = static_cast<TextBuf*>(tmg_malloc(z, sizeof(TextBuf)));
  // varinit gets z rather than zone, so the text lives in the same zone as the TextBuf block; on
  // failure the block, and a zone made here, are released.
  if (b == nullptr || varinit(z, b, n) < 0) {
    if (b != nullptr) tmg_memfree(z, b);
    if (zone == 0 && tmg_index(z) != 0) tmg_free(z);
    return nullptr;
  }
  return b;
}

void var_free(TextBuf* buf) {
  if (buf == nullptr) return;
  ZoneHandle z = buf->zone;
  var_freetext(buf);
  if (z != 0) tmg_memfree(z, buf);
}

void var_freetext(TextBuf* buf) {
  if (buf == nullptr) return;
  if (buf->text != nullptr && buf->zone != 0) tmg_memfree(buf->zone, buf->text);
  buf->text = nullptr;
  buf->len = 0;
  buf->cap = 0;
}

// Releases the whole zone with every block in it; the buffer's fields are not cleared.
void var_freezone(TextBuf* buf) {
  if (buf == nullptr || buf->zone == 0) return;
  tmg_free(buf->zone);
}

int varext(TextBuf* buf, int n) {
  if (buf == nullptr || buf->text == nullptr) return 0;
  if (n < 0 || n > kTextBufMax) return seterr(E_NOMEM, "varext");
  if (buf->cap - buf->len >= n) return 0;
  // Growth example: cap 10, len 8, n 5 leaves free room 2 < 5, so cap becomes 265; len 100, n 300
  // gives 400, since 355 is short.
  int cap = buf->cap + 255;
  if (buf->len + n > cap) cap = buf->len + n;
  if (cap > kTextBufMax) return seterr(E_NOMEM, "varext");
  // One byte more for the terminator; on a failed realloc buf keeps its old text and cap.
  auto* t = static_cast<char*>(tmg_realloc(buf->zone, buf->text, static_cast<size_t>(cap) + 1));
  if (t == nullptr) return zone_error();
  buf->text = t;
  buf->cap = static_cast<uint16_t>(cap);
  return 0;
}

int varncat(TextBuf* buf, const char* text, int n) {
  if (buf == nullptr || buf->text == nullptr || n <= 0) return 0;
  if (int r = varext(buf, n); r < 0) return r;
  std::memcpy(buf->text + buf->len, text, static_cast<size_t>(n));
  buf->len = static_cast<uint16_t>(buf->len + n);
  // Rewrites the terminator after the appended bytes, so the source needs none.
  buf->text[buf->len] = '\0';
  return 0;
}

int varcat(TextBuf* buf, const char* text) {
  if (text == nullptr) return 0;
  size_t n = std::strlen(text);
  // Checked as size_t before the cast, so a very long text cannot wrap to a small int.
  if (n > static_cast<size_t>(kTextBufMax)) return seterr(E_NOMEM, "varext");
  return varncat(buf, text, static_cast<int>(n));
}

int varchr(TextBuf* buf, char c) { return varncat(buf, &c, 1); }

int varset(TextBuf* buf, const char* text) {
  // Empties first, so a failed append leaves the buffer empty rather than unchanged.
  var_clr(buf);
  return varcat(buf, text);
}

int var_clr(TextBuf* buf) {
  if (buf == nullptr || buf->text == nullptr) return 0;
  buf->text[0] = '\0';
  buf->len = 0;
  return 0;
}

int varzero(TextBuf* buf, int n) {
  if (buf == nullptr || buf->text == nullptr || n <= 0) return 0;
  if (int r = varext(buf, n); r < 0) return r;
  // After varext, cap - len >= n, so the n + 1 bytes from len, terminator included, stay inside
  // the cap + 1 byte block.
  std::memset(buf->text + buf->len, 0, static_cast<size_t>(n) + 1);
  return 0;
}

int varcut(TextBuf* buf, int n) {
  // Only shortens: an n outside 0 to len is ignored and still returns 0.
  if (buf == nullptr || buf->text == nullptr || n < 0 || n > buf->len) return 0;
  buf->len = static_cast<uint16_t>(n);
  buf->text[n] = '\0';
  return 0;
}

}  // namespace tmr
