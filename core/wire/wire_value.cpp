// wire_value.cpp - encoding and decoding `WireValue` items (`pk_val`,
// `up_val`). The layout and the choices of type and size code are in
// wire_value.h.
//
// NOTES: a text or binary always takes a size code large enough to hold it
// whole, so nothing is cut on the wire; the counted form's UTF-8 text is
// measured exactly before anything is written.
#include <algorithm>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/typed_value_internal.h"
#include "core/wire/wire_value.h"

namespace tmr {
namespace {

struct Choice {
  int type;        // storage type
  int k;           // size code
  int64_t count;   // counted form of "}" and "|": bytes after the count
  bool counted;    // the item is written in the counted form
};

int choose_text(const TypedValue* v, int utf8, Choice* c) {
  int n = val_textlen(v);
  if (n < kWireShortText) {
    *c = {VT_TEXT16, n, 0, false};
    return 0;
  }
  int64_t need = 4 + 2 * int64_t{n} + 2;
  int64_t bytes = 0;
  if (utf8) {
    bytes = utf8_length(val_textbuf(v), n);
    need = std::max(need, 4 + bytes + 1);
  }
  if (need > long_capacity(kLongSizeCodeMax)) return seterr(E_BOUNDS, "pk_val");
  *c = {VT_LONGTEXT, sizcod(VT_LONGTEXT, static_cast<int>(need)), bytes, utf8 != 0};
  return 0;
}

int choose_binary(const TypedValue* v, int utf8, Choice* c) {
  int32_t len = bin_len(v);
  if (len < 0) return seterr(E_RANGE, "");
  int64_t need = 4 + int64_t{len};
  if (need > long_capacity(kLongSizeCodeMax)) return seterr(E_BOUNDS, "pk_val");
  *c = {VT_BINARY, sizcod(VT_BINARY, static_cast<int>(need)), len, utf8 != 0};
  return 0;
}

int choose(const TypedValue* v, int utf8, Choice* c) {
  switch (v->type) {
    case VT_INT: *c = {VT_INT, 0, 0, false}; return 0;
    case VT_DOUBLE: *c = {VT_DOUBLE, 0, 0, false}; return 0;
    case VT_DATE: *c = {VT_DATE, 3, 0, false}; return 0;
    case VT_DECIMAL: *c = {VT_DECIMAL, kWireDecKey, 0, false}; return 0;
    case VT_LONGTEXT: return choose_text(v, utf8, c);
    case VT_BINARY: return choose_binary(v, utf8, c);
    default: return seterr(E_TYPE, "");
  }
}

void write_counted(uint8_t* p, const TypedValue* v, const Choice& c) {
  wire_put32(p, static_cast<uint32_t>(c.count));
  if (c.type == VT_LONGTEXT) {
    utf8_write(p + 4, static_cast<int>(c.count), val_textbuf(v), val_textlen(v));
  } else if (c.count > 0) {
    std::memcpy(p + 4, v->binary + 4, static_cast<size_t>(c.count));
  }
}

}  // namespace

int pk_val(uint8_t* buf, int room, TypedValue* v, int utf8) {
  Choice c{};
  int r = choose(v, utf8, &c);
  if (r < 0) return r;
  int64_t item = kWireHead + (c.counted ? 4 + c.count : valsiz(c.type, c.k));
  if (item > room) return 0;
  buf[0] = static_cast<uint8_t>(c.type - 256);
  buf[1] = static_cast<uint8_t>(c.k);
  if (c.counted) {
    write_counted(buf + kWireHead, v, c);
  } else {
    r = st_val(buf + kWireHead, c.type, c.k, v, 0);
    if (r < 0) return r;
  }
  return static_cast<int>(item);
}

int up_val(TypedValue* v, const uint8_t* buf, size_t len, int utf8) {
  if (len < kWireHead) return seterr(E_FORMAT, "up_val");
  int type = buf[0] + 256;
  int k = buf[1];
  if (buf[0] == 0) {
    v->type = VT_EMPTY;
    return 0;
  }
  size_t left = len - kWireHead;
  if (utf8 && (type == VT_LONGTEXT || type == VT_BINARY)) {
    int r = ld_val(v, buf + kWireHead, type, k, type == VT_LONGTEXT, left);
    if (r < 0) return r;
    return static_cast<int>(4 + wire_get32u(buf + kWireHead));
  }
  int size = valsiz(type, k);
  if (static_cast<size_t>(size) > left) return seterr(E_FORMAT, "up_val");
  int r = ld_val(v, buf + kWireHead, type, k, 0, static_cast<size_t>(size));
  return r < 0 ? r : size;
}

}  // namespace tmr
