// fde_parse.cpp - reading a table description file held in memory.
//
// NOTES
// Every count, length and index read from the file is checked before it is
// used: a section is read only within its own body, a body only within the
// file, a name only up to its terminator inside the body. The parse never
// writes past the descriptor's fixed arrays.
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "data/table_open/fde_format.h"

namespace tmr {

namespace {

// A bounded reader over one part of the file.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  bool bad = false;

  bool need(size_t n) {
    if (bad || static_cast<size_t>(end - p) < n) bad = true;
    return !bad;
  }
  int u8() { return need(1) ? *p++ : 0; }
  int u16() {
    if (!need(2)) return 0;
    int v = wire_get16u(p);
    p += 2;
    return v;
  }
  int s16() {
    if (!need(2)) return 0;
    int v = wire_get16s(p);
    p += 2;
    return v;
  }
  int32_t s32() {
    if (!need(4)) return 0;
    int32_t v = wire_get32(p);
    p += 4;
    return v;
  }
  void skip(size_t n) {
    if (need(n)) p += n;
  }
  // A zero-terminated text inside the cursor: its length, the cursor after
  // its terminator; -1 (and bad) when no terminator is left.
  int text(const char** s) {
    if (bad) return -1;
    const void* z = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (z == nullptr) {
      bad = true;
      return -1;
    }
    *s = reinterpret_cast<const char*>(p);
    int len = static_cast<int>(static_cast<const uint8_t*>(z) - p);
    p += len + 1;
    return len;
  }
};

bool is_text(int type) { return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16; }

bool sql_kind(int kind) { return kind == 2 || kind == 4 || kind == 5; }

// One section: its body as a cursor and its element count.
bool section(Cursor& file, Cursor* body, int* count) {
  int len = file.u16();
  *count = file.u16();
  if (file.bad) return false;
  if (*count == 0) len = 0;
  if (!file.need(static_cast<size_t>(len))) return false;
  body->p = file.p;
  body->end = file.p + len;
  body->bad = false;
  file.p += len;
  return true;
}

int header(Cursor& c, FdeDesc* d, const char* path) {
  if (c.u8() != '#') return seterr(E_FORMAT, path);
  const void* lf = std::memchr(c.p, '\n', static_cast<size_t>(c.end - c.p));
  if (lf == nullptr) return seterr(E_FORMAT, path);
  int n = static_cast<int>(static_cast<const uint8_t*>(lf) - c.p);
  UnitHeader h;
  std::memset(&h, 0, sizeof h);
  int r = hdr_line(reinterpret_cast<const char*>(c.p), n, &h, path);
  if (r < 0) return r;
  c.p += n + 1;
  if (h.type != 'f' || h.subtype > 'L' || !c.need(kHeaderTrailer)) return seterr(E_FORMAT, path);
  std::memcpy(d->abbr, c.p, 4);
  d->abbr[4] = 0;
  c.p += kHeaderTrailer;
  d->subtype = h.subtype;
  std::memcpy(d->title, h.title, sizeof d->title - 1);
  d->title[sizeof d->title - 1] = 0;
  return 0;
}

int table_part(Cursor& file, FdeDesc* d, const char* path) {
  Cursor b{nullptr, nullptr};
  int count;
  if (!section(file, &b, &count) || count != 1) return seterr(E_FORMAT, path);
  d->reclen = b.s32();
  b.skip(2);
  const char* s = nullptr;
  int len = b.text(&s);
  if (len >= 2 && s[0] == '#' && s[1] == 'V') {
    d->flags |= kFdeViewFlag;
    s += 2;
    len -= 2;
  }
  if (len > kFdePathMax) return seterr(E_FORMAT, path);
  int kind = b.u16();
  if (b.bad || d->reclen < 0) return seterr(E_FORMAT, path);
  std::memcpy(d->path, s, static_cast<size_t>(len));
  d->path[len] = 0;
  d->kind = static_cast<uint8_t>(kind & 0xff);
  return 0;
}

int fields_part(Cursor& file, FdeDesc* d, ZoneHandle zone, const char* path, int64_t* grown) {
  Cursor b{nullptr, nullptr};
  int count;
  if (!section(file, &b, &count)) return seterr(E_FORMAT, path);
  // Each field takes at least its terminator and its fixed bytes: a count
  // that the body cannot hold is refused before anything is allocated.
  if (static_cast<size_t>(count) * (kFdeFieldBytes + 1) > static_cast<size_t>(b.end - b.p))
    return seterr(E_FORMAT, path);
  FdeField* f = nullptr;
  if (count > 0) {
    f = static_cast<FdeField*>(tmg_malloc(zone, sizeof(FdeField) * static_cast<size_t>(count)));
    if (f == nullptr) return -E_NOMEM;
    std::memset(f, 0, sizeof(FdeField) * static_cast<size_t>(count));
  }
  int64_t sum = 0;
  for (int i = 0; i < count; i++) {
    const char* s = nullptr;
    int len = b.text(&s);
    if (len < 0 || len > kFdeNameMax) return seterr(E_FORMAT, path);
    std::memcpy(f[i].name, s, static_cast<size_t>(len));
    int type = b.u16();
    b.skip(1);
    int size = b.u8();
    int dim = b.s16();
    int extra = b.u16();
    if (b.bad || dim < 0) return seterr(E_FORMAT, path);
    if (sql_kind(d->kind) && type == VT_TEXT8) {
      type = VT_TEXTZ;  // one more byte per element than the file counts
      *grown += dim;
    }
    int elem = valsiz(type, size);
    if (elem <= 0) return seterr(E_FORMAT, path);
    f[i].type = static_cast<uint16_t>(type);
    f[i].size = static_cast<uint8_t>(size);
    f[i].dim = static_cast<uint16_t>(dim);
    f[i].extra = d->subtype > 'J' ? static_cast<uint16_t>(extra) : 0;
    f[i].offset = static_cast<int32_t>(sum);
    f[i].elem = elem;
    sum += static_cast<int64_t>(elem) * dim;
    if (sum > INT32_MAX) return seterr(E_FORMAT, path);
  }
  d->fields = f;
  d->nfields = count;
  return static_cast<int>(sum);
}

int part_of(Cursor& b, const FdeDesc* d, FdePart* p, const char* path) {
  int field = b.u16();
  int index = b.u16();
  b.skip(3);
  int start = b.u8();
  b.skip(1);
  int end = b.u8();
  b.skip(1);
  int desc = b.u8();
  if (b.bad || field < 1 || field > d->nfields) return seterr(E_FORMAT, path);
  const FdeField& f = d->fields[field - 1];
  if (index >= f.dim) return seterr(E_FORMAT, path);
  int type = f.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : static_cast<int>(f.type);
  int size = f.size;
  if (start != 0 || end != 0) {
    // Substring bounds only on texts, within the text's characters.
    if (!is_text(f.type) || start > f.size || end > f.size || (end != 0 && start > end))
      return seterr(E_FORMAT, path);
    if (end != 0) size = end;
    if (start != 0) size -= start - 1;
  }
  p->field = static_cast<uint16_t>(field);
  p->index = static_cast<uint16_t>(index);
  p->start = static_cast<uint8_t>(start);
  p->end = static_cast<uint8_t>(end);
  p->desc = desc != 0 ? 1 : 0;
  p->type = static_cast<uint16_t>(type);
  p->size = static_cast<uint16_t>(size);
  return 0;
}

int keys_part(Cursor& file, FdeDesc* d, const char* path) {
  Cursor b{nullptr, nullptr};
  int count;
  if (!section(file, &b, &count) || count > kFdeKeysMax) return seterr(E_FORMAT, path);
  for (int k = 0; k < count; k++) {
    FdeKey& key = d->keys[k];
    const char* s = nullptr;
    int len = b.text(&s);
    if (len < 0) return seterr(E_FORMAT, path);
    std::memcpy(key.name, s, static_cast<size_t>(len < kFdeNameMax ? len : kFdeNameMax));
    b.skip(1);
    key.flags = static_cast<uint8_t>(b.u8());
    int parts = b.u16();
    if (b.bad || parts < 1 || parts > kFdePartsMax) return seterr(E_FORMAT, path);
    key.nparts = parts;
    for (int j = 0; j < parts; j++) {
      int r = part_of(b, d, &key.parts[j], path);
      if (r < 0) return r;
    }
  }
  d->nkeys = count;
  return 0;
}

}  // namespace

int fde_parse(const uint8_t* data, size_t n, ZoneHandle zone, const char* path, FdeDesc* d) {
  std::memset(d, 0, sizeof *d);
  Cursor file{data, data + n};
  int r = header(file, d, path);
  if (r >= 0) r = table_part(file, d, path);
  int sum = 0;
  int64_t grown = 0;
  if (r >= 0) r = sum = fields_part(file, d, zone, path, &grown);
  if (r >= 0) {
    if (d->reclen + grown != sum) r = seterr(E_INVALID, "Controle Taille Enreg");
    else d->reclen = sum;
  }
  if (r >= 0) r = keys_part(file, d, path);
  if (r < 0) {
    d->nfields = 0;
    d->fields = nullptr;
    d->nkeys = 0;
    return r;
  }
  return 0;
}

}  // namespace tmr
