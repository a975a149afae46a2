// key_value.cpp - key values of open tables: the accessors of a key's
// parts, the values of its parts in the current record, packing values
// into a KeyVal and comparing key values in key order.
//
// NOTES
// - Every part read from a KeyVal is checked against the 500 bytes; every
//   field address against the record length.
// - Errors that name the key carry its name (55 for a part or a value
//   outside the key, 8 for a size asked over a count outside it).
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/table_slots/slot_state.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

// The key descriptor of (slot, key), key 1..nbind. Errors 20, 21.
FilKey* key_of(int slot, int key, FilDesc** dout = nullptr) {
  // Returns null for a slot with no open table. A key number outside 1..nbind, above kKeyParts or
  // with no descriptor sets E_NOKEY, so keyptr is indexed by the key number itself.
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return nullptr;
  if (key < 1 || key > d->nbind || key > kKeyParts || d->keyptr[key] == nullptr) {
    seterr(E_NOKEY, "");
    return nullptr;
  }
  if (dout != nullptr) *dout = d;
  return d->keyptr[key];
}

// Copies at most 13 bytes of the key's name and ends them, so the error carries the key's name
// even when that name fills its field.
int key_err(int number, const FilKey* k) {
  char name[14];
  std::memcpy(name, k->name, 13);
  name[13] = '\0';
  return seterr(number, name);
}

// The negative of the last error number: what the functions here return after key_of or gt_fil has
// set an error and returned null.
int fail() { return -err_last(); }

// Cuts a text value to characters from..to (1-based, 0 = start / end).
void cut_text(TypedValue* v, int from, int to) {
  // Only long text is cut, and the end is applied before the start, so `to` counts from the
  // original first character. Example: "ABCDEFG" with from 3, to 5 becomes "ABCDE", then "CDE"
  // (len 3). The move includes the terminator, and a start past the end leaves empty text.
  if (v->type != VT_LONGTEXT || v->text == nullptr) return;
  WString* w = v->text;
  if (to > 0 && w->len > to) {
    w->len = to;
    w->text[to] = 0;
  }
  if (from > 1) {
    int drop = from - 1 < w->len ? from - 1 : w->len;
    std::memmove(w->text, w->text + drop,
                 sizeof(char16_t) * static_cast<size_t>(w->len - drop + 1));
    w->len -= drop;
  }
}

// Address and stored size of a field part's element in the record.
int part_field(const FilDesc* d, const FilKey* k, int p, uint8_t** at,
               int* type, int* size) {
  // Field numbers are 1-based. An array part's element lies el bytes apart. The record is the base
  // table's for a link (base ≥ 1), otherwise that of the zone's own slot. Example: offset 10, el
  // 4, elem 2 gives off 18, which a 20-byte record refuses (18 + 4 > 20). Returns the element's
  // size.
  int fno = k->field[p];
  if (fno < 1 || fno > d->nfields) return seterr(E_NOKEY, "");
  const FldDesc& f = d->fields[fno - 1];
  int el = valsiz(f.type, f.size);
  int64_t off = static_cast<int64_t>(f.offset) + static_cast<int64_t>(el) * k->elem[p];
  uint8_t* buf = nullptr;
  int32_t len = 0;
  int base = gt_recbuf(d->base >= 1 ? d->base : zon_slot(d->zone), &buf, &len);
  if (base < 0) return base;
  if (buf == nullptr || el <= 0 || off < 0 || off + el > len)
    return seterr(E_INVALID, "gt_keyprt");
  *at = buf + off;
  *type = f.type;
  *size = f.size;
  return el;
}

}  // namespace

int gt_keynam(int slot, int key, char out[13]) {
  out[0] = '\0';
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  std::memcpy(out, k->name, 12);
  out[12] = '\0';
  return 0;
}

int gt_keynbp(int slot, int key) {
  FilKey* k = key_of(slot, key);
  return k == nullptr ? fail() : k->nparts;
}

int gt_keyrdl(int slot, int key) {
  if (key == 0) return ck_fil(slot);
  FilKey* k = key_of(slot, key);
  return k == nullptr ? fail() : k->rdlen;
}

int gt_keyflg(int slot, int key) {
  FilKey* k = key_of(slot, key);
  return k == nullptr ? fail() : k->flags;
}

// The part's own flag XOR the key's flag. A descending part in a descending key reads as ascending
// (1 ^ 1 = 0).
int gt_keydsc(int slot, int key, int part) {
  if (key == 0) return ck_fil(slot);
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  if (part < 1 || part > k->nparts) return key_err(E_NINDEX, k);
  return (k->desc_part[part - 1] ^ k->desc) & 1;
}

int gt_keytyp(int slot, int key, int part, int* type, int* size) {
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  if (part < 1 || part > k->nparts) return key_err(E_NINDEX, k);
  *type = k->ptype[part - 1];
  *size = k->psize[part - 1];
  return 0;
}

// Key 0 (the record number) always takes 4 bytes. Count 0 means every part. Example: parts of
// sizes 4 and 10, count 1, give 4.
int gt_keysiz(int slot, int key, int count) {
  if (key == 0) {
    int r = ck_fil(slot);
    return r < 0 ? r : 4;
  }
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  if (count == 0) count = k->nparts;
  if (count < 1 || count > k->nparts) return key_err(E_INDEX, k);
  int sum = 0;
  for (int p = 0; p < count; ++p) sum += valsiz(k->ptype[p], k->psize[p]);
  return sum;
}

// An empty or null name is no key (0) and sets no error. Names are compared over 12 characters,
// and the lowest matching key number wins.
int gt_keybynmd(const FilDesc* d, const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  for (int key = 1; key <= d->nbind && key <= kKeyParts; ++key)
    if (d->keyptr[key] != nullptr && std::strncmp(d->keyptr[key]->name, name, 12) == 0)
      return key;
  return seterr(E_NOKEY, name);
}

int gt_keybynam(int slot, const char* name) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? fail() : gt_keybynmd(d, name);
}

// Field 0 marks a computed part: it is evaluated at its node in the key's compiled unit. Other
// parts are loaded from the current record and cut to their character range.
int gt_keyprt(int slot, int key, int part, TypedValue* v) {
  FilDesc* d = nullptr;
  FilKey* k = key_of(slot, key, &d);
  if (k == nullptr) return fail();
  if (part < 1 || part > k->nparts) return key_err(E_NINDEX, k);
  int p = part - 1;
  if (k->field[p] == 0) {
    int idx = d->kunit_idx[key];
    CodeUnit* u = idx >= 0 && idx < kFilKeyUnits ? d->kunit[idx] : nullptr;
    if (u == nullptr) return seterr(E_INVALID, "gt_keyprt");
    int r = calchk(v, u, k->node[p]);
    return r < 0 ? r : 0;
  }
  uint8_t* at = nullptr;
  int type = 0, size = 0;
  int el = part_field(d, k, p, &at, &type, &size);
  if (el < 0) return el;
  int r = ld_val(v, at, type, size, 0, static_cast<size_t>(el));
  if (r < 0) return r;
  cut_text(v, k->sub_from[p], k->sub_to[p]);
  return 0;
}

// Only field parts can be set, since a computed part has no place in the record. For a text part
// starting after character 1, the value is stored into that range alone. Example: an 8-bit text
// part with from 3 and no end over a 10-character field is written at byte 2 with size 8.
int st_keyprt(int slot, int key, int part, TypedValue* v) {
  FilDesc* d = nullptr;
  FilKey* k = key_of(slot, key, &d);
  if (k == nullptr) return fail();
  if (part < 1 || part > k->nparts) return key_err(E_NINDEX, k);
  int p = part - 1;
  if (k->field[p] == 0) return seterr(E_NOKEY, "");
  uint8_t* at = nullptr;
  int type = 0, size = 0;
  int el = part_field(d, k, p, &at, &type, &size);
  if (el < 0) return el;
  int from = k->sub_from[p];
  if (from > 1 && (type == VT_TEXT8 || type == VT_TEXT16 || type == VT_TEXTZ)) {
    int unit = type == VT_TEXT16 ? 2 : 1;
    int chars = type == VT_TEXT16 ? size : (type == VT_TEXTZ ? size : size);
    int last = k->sub_to[p] != 0 ? k->sub_to[p] : chars;
    int n = last - from + 1;
    if (n <= 0 || (from - 1) * unit >= el) return seterr(E_INDEX, "st_keyprt");
    at += (from - 1) * unit;
    size = n;
  }
  return st_val(at, type, size, v, 0);
}

// Layout: byte 0 holds the count of parts packed, then each part has a header (the type less 256,
// then the size, one byte each) followed by its value. Key 0 holds only a record number, and with
// no value the buffer stays zeroed. Values beyond the parts allowed are an error, unless maxp caps
// them, in which case they are dropped.
int pk_keyval(int slot, int key, int maxp, uint8_t* kv, TypedValue* vals,
              int nvals) {
  std::memset(kv, 0, kKeyValSize);
  if (key == 0) {
    int r = ck_fil(slot);
    if (r < 0) return r;
    if (nvals == 0) return 0;
    int32_t recno = 0;
    r = exintg(&vals[0], &recno);
    if (r < 0) return r;
    kv_key0(kv, recno);
    return 0;
  }
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  int n = k->nparts;
  if (maxp > 0 && maxp < n) n = maxp;
  int pos = 1;
  int packed = 0;
  for (int i = 0; i < nvals; ++i) {
    if (packed == n) {
      if (maxp > 0) break;
      return key_err(E_NINDEX, k);
    }
    TypedValue* v = &vals[i];
    // A value for an 8-bit text part: as the field would hold it.
    if (k->ptype[packed] == VT_TEXT8 || k->ptype[packed] == VT_TEXTZ) fit_text8(v);
    int type = v->type, size = 0;
    // Long text is packed as 16-bit text of its length. Dates take size 3, and decimals take
    // kWireDecKey.
    if (type == VT_LONGTEXT) {
      type = VT_TEXT16;
      size = v->text != nullptr ? v->text->len : 0;
    } else if (type == VT_DATE) {
      size = 3;
    } else if (type == VT_DECIMAL) {
      size = kWireDecKey;
    }
    int sz = valsiz(type, size);
    if (sz <= 0 || kWireHead + sz > kKeyValSize - pos) return key_err(E_NINDEX, k);
    kv[pos] = static_cast<uint8_t>(type - 256);
    kv[pos + 1] = static_cast<uint8_t>(size);
    int r = st_val(kv + pos + kWireHead, type, size, v, 0);
    if (r < 0) return r;
    pos += kWireHead + sz;
    // The count is raised after each part, so a failure leaves byte 0 counting only whole parts.
    kv[0] = static_cast<uint8_t>(++packed);
  }
  return 0;
}

// Evaluates the expression nodes from `first` along their next links until the list ends or
// reaches a separator (code 0). Returns the node after the separator (0 when the list ran out), so
// a caller can go on with the next list. The values are freed after packing.
int ev_keyval(int slot, int key, int maxp, uint8_t* kv, CodeUnit* u,
              int first) {
  TypedValue vals[kKeyParts + 1];
  std::memset(static_cast<void*>(vals), 0, sizeof vals);
  int n = 0;
  int node = first;
  int after = 0;
  int r = 0;
  while (node != 0) {
    if (node < 1 || node > u->exp.count) {
      r = seterr(E_INVALID, "ev_keyval");
      break;
    }
    const ExprNode* e = reinterpret_cast<const ExprNode*>(u->exp.buf) + node;
    int next = e->next;
    if (e->code == 0) {  // separator: the next list starts after it
      after = next;
      break;
    }
    if (n == kKeyParts) {
      FilKey* k = key_of(slot, key);
      r = k != nullptr ? key_err(E_NINDEX, k) : fail();
      break;
    }
    r = calchk(&vals[n], u, node);
    if (r < 0) break;
    ++n;
    node = next;
  }
  if (r >= 0) r = pk_keyval(slot, key, maxp, kv, vals, n);
  for (int i = 0; i < n; ++i) tmp_free(&vals[i]);
  return r < 0 ? r : after;
}

// Packs the current record's parts, each read through gt_keyprt, and returns the bytes used
// including the count byte. Key 0 only checks the slot. A part that does not fit (pk_val using 0
// bytes) is an error.
int gt_keyval(int slot, int key, int maxp, uint8_t* kv) {
  std::memset(kv, 0, kKeyValSize);
  if (key == 0) return ck_fil(slot);
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  int n = k->nparts;
  if (maxp > 0 && maxp < n) n = maxp;
  kv[0] = static_cast<uint8_t>(n);
  int pos = 1;
  for (int p = 1; p <= n; ++p) {
    EvalTemp v;
    int r = gt_keyprt(slot, key, p, &v.v);
    if (r < 0) return r;
    int used = pk_val(kv + pos, kKeyValSize - pos, &v.v, 0);
    if (used < 0) return used;
    if (used == 0) return key_err(E_NINDEX, k);
    pos += used;
  }
  return pos;
}

// Key 0 compares the record numbers at byte 3, and only when both buffers are non-empty. Other
// keys compare over the smaller part count, capped by maxp. The return is the 1-based part that
// differs, with *result negated for a descending part; 0 means all compared parts are equal.
int cmp_keyval(int* result, int slot, int key, int maxp, const uint8_t* a,
               const uint8_t* b) {
  *result = 0;
  if (key == 0) {
    int r = ck_fil(slot);
    if (r < 0) return r;
    if (a[0] == 0 || b[0] == 0) return 0;
    int32_t x = wire_get32(a + 3), y = wire_get32(b + 3);
    *result = x < y ? -1 : x > y ? 1 : 0;
    return 0;
  }
  FilKey* k = key_of(slot, key);
  if (k == nullptr) return fail();
  int n = k->nparts;
  if (a[0] < n) n = a[0];
  if (b[0] < n) n = b[0];
  if (maxp > 0 && maxp < n) n = maxp;
  int pa = 1, pb = 1;
  for (int p = 1; p <= n; ++p) {
    EvalTemp x, y;
    if (pa + kWireHead > kKeyValSize || pb + kWireHead > kKeyValSize)
      return key_err(E_NINDEX, k);
    int ua = up_val(&x.v, a + pa, static_cast<size_t>(kKeyValSize - pa), 0);
    if (ua < 0) return ua;
    int ub = up_val(&y.v, b + pb, static_cast<size_t>(kKeyValSize - pb), 0);
    if (ub < 0) return ub;
    pa += kWireHead + ua;
    pb += kWireHead + ub;
    int c = 0;
    int r = cmpval(&x.v, &y.v, &c);
    if (r < 0) return r;
    if (c != 0) {
      *result = gt_keydsc(slot, key, p) == 1 ? -c : c;
      return p;
    }
  }
  return 0;
}

// Returns the sign of the current record's key against kv. Key 0 always compares equal.
int cmp_curkey(int slot, int key, int maxp, const uint8_t* kv) {
  uint8_t cur[kKeyValSize];
  int r = gt_keyval(slot, key, maxp, cur);
  if (r < 0) return r;
  if (key == 0) return 0;
  int c = 0;
  r = cmp_keyval(&c, slot, key, maxp, cur, kv);
  return r < 0 ? r : c;
}

}  // namespace tmr
