// wire_typed.cpp - typed values on channels: w_val on the reply stream,
// r_val and r_valb reading them back.
//
// An item is a type byte (type code - 256), a size code and the stored
// field (wire_value.h). Long texts ("}") and binaries ("|") travel in the
// counted form: a 4-byte count, then that many bytes (UTF-8 for a text).
//
// NOTES
// - The count of a long item is checked against its size code's field
//   before anything is allocated, and the scratch buffer grows only as
//   bytes actually arrive (doubling), so a peer cannot make the reader
//   reserve memory it does not send.
// - An item whose type byte or size code has no field, or whose count does
//   not fit its field, cannot be skipped: the size of what follows is
//   unknown. The channel is then broken (clschn) and error 30 returned.
#include <cstring>

#include "core/wire/channel.h"
#include "core/wire/channel_debug.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"
#include "core/wire/wire_value.h"

namespace tmr {

namespace {

constexpr int kFieldMax = 600;         // largest short field: 378 of code 255
constexpr int64_t kFirstChunk = 65536;  // first piece of a long item
constexpr int kTypedDropPiece = 255;

int typed_recv(ComChannel* ch, void* p, int n) {
  if (n <= 0) return 0;
  int r = ch->read(ch->reply_r, p, n);
  if (r >= 0) chn_dbgblk(ch, '<', p, n);
  return r;
}

int typed_drop(ComChannel* ch, int64_t n) {
  uint8_t piece[kTypedDropPiece];
  while (n > 0) {
    int take = n < kTypedDropPiece ? static_cast<int>(n) : kTypedDropPiece;
    int r = typed_recv(ch, piece, take);
    if (r < 0) return r;
    n -= take;
  }
  return 0;
}

int broken(int c) {
  clschn(c);
  return seterr(E_BADANSWER, "r_val");
}

bool short_type(int type) {
  return (type >= VT_BYTE && type <= VT_PACKED) || type == VT_TEXTZ || type == VT_TEXT16;
}

// Reads n bytes of a long item into the scratch buffer after a 4-byte
// count (and a zero byte after them). Returns the buffer, or null with the
// error in *err (the rest of the item read and dropped when memory failed).
uint8_t* read_long(ComChannel* ch, int32_t n, int* err) {
  uint8_t* s = chn_scratch(static_cast<size_t>(4 + 1));
  int64_t got = 0;
  while (s != nullptr && got < n) {
    int64_t want = n - got;
    int64_t chunk = got > kFirstChunk ? got : kFirstChunk;
    if (want > chunk) want = chunk;
    s = chn_scratch(static_cast<size_t>(4 + got + want + 1));
    if (s == nullptr) break;
    if ((*err = typed_recv(ch, s + 4 + got, static_cast<int>(want))) < 0) return nullptr;
    got += want;
  }
  if (s == nullptr) {
    *err = -err_last();
    int r = typed_drop(ch, n - got);
    if (r < 0) *err = r;
    return nullptr;
  }
  wire_put32(s, n);
  s[4 + n] = 0;
  return s;
}

// Copies a received binary into v's own buffer (capacity v->integer),
// keeping at most capacity - 4 bytes.
int keep_binary(TypedValue* v, const uint8_t* s, int32_t n) {
  if (v->binary == nullptr || v->integer < 4) return seterr(E_INVALID, "r_val");
  int32_t keep = n < v->integer - 4 ? n : v->integer - 4;
  std::memcpy(v->binary + 4, s + 4, static_cast<size_t>(keep));
  wire_put32(v->binary, keep);
  v->type = VT_BINARY;
  return VT_BINARY;
}

int read_value(int c, TypedValue* v, bool binary_in_scratch) {
  ComChannel* ch = chn_open(c, binary_in_scratch ? "r_valb" : "r_val");
  if (ch == nullptr) return -E_INVALID;
  int r = w_flush(c);
  if (r < 0) return r;
  uint8_t head[kWireHead];
  if ((r = typed_recv(ch, head, kWireHead)) < 0) return r;
  if (head[0] == 0) return 0;
  int type = head[0] + 256;
  int k = head[1];
  if (type == VT_LONGTEXT || type == VT_BINARY) {
    int cap = valsiz(type, k);  // 0 beyond the largest size code
    uint8_t cnt[4];
    if (cap == 0) return broken(c);
    if ((r = typed_recv(ch, cnt, 4)) < 0) return r;
    int32_t n = wire_get32(cnt);
    if (n < 0 || n > cap - 4) return broken(c);
    uint8_t* s = read_long(ch, n, &r);
    if (s == nullptr) return r;
    if (type == VT_BINARY && !binary_in_scratch) return keep_binary(v, s, n);
    int kk = type == VT_BINARY ? sizcod(VT_BINARY, n + 4) : k;
    r = ld_val(v, s, type, kk, type == VT_LONGTEXT, static_cast<size_t>(n) + 4);
    return r < 0 ? r : v->type;
  }
  int size = short_type(type) ? valsiz(type, k) : -1;
  if (size < 0 || size > kFieldMax) return broken(c);
  uint8_t field[kFieldMax];
  if ((r = typed_recv(ch, field, size)) < 0) return r;
  r = ld_val(v, field, type, k, 0, static_cast<size_t>(size));
  return r < 0 ? r : v->type;
}

}  // namespace

int w_val(int c, TypedValue* v) {
  ComChannel* ch = chn_open(c, "w_val");
  if (ch == nullptr) return -E_INVALID;
  uint8_t area[kValArea] = {};
  int n = kWireHead;  // the empty value: 0 0
  if (v->type != VT_EMPTY) {
    n = pk_val(area, kValArea, v, 1);
    if (n < 0) return n;
    if (n == 0) return seterr(E_BOUNDS, "w_val");
  }
  return chn_rpl_write(c, ch, area, n);
}

int r_val(int c, TypedValue* v) { return read_value(c, v, false); }

int r_valb(int c, TypedValue* v) { return read_value(c, v, true); }

}  // namespace tmr
