// tiv_record.cpp - encoding and decoding the records of binary tables.
//
// NOTES
// Every length taken from a record is checked against both the encoded
// bytes left and the field it fills; the record image is never written
// outside the field's own bytes.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/local_tables/tiv_format.h"

namespace tmr {

namespace {

bool counted(int type) { return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16; }
bool long_type(int type) { return type == VT_BINARY || type == VT_LONGTEXT; }

// Bytes of text in a 306 or 370 element: up to the first zero, at most k.
int text_len(const uint8_t* p, int k) {
  const void* z = std::memchr(p, 0, static_cast<size_t>(k));
  return z == nullptr ? k : static_cast<int>(static_cast<const uint8_t*>(z) - p);
}

// Characters of a 378 element of k characters: up to the first zero one.
int wide_len(const uint8_t* p, int k) {
  int n = 0;
  while (n < k && (p[2 * n] != 0 || p[2 * n + 1] != 0)) n++;
  return n;
}

}  // namespace

int tiv_maxlen(const LocField* f, int n, int32_t reclen) {
  int64_t total = 0;
  for (int i = 0; i < n; i++) {
    int elem = valsiz(f[i].type, f[i].size);
    if (elem <= 0 || f[i].dim < 0 || f[i].offset < 0 ||
        f[i].offset + static_cast<int64_t>(elem) * f[i].dim > reclen)
      return seterr(E_INVALID, "tiv_maxlen");
    total += static_cast<int64_t>(elem + (counted(f[i].type) ? 2 : 0)) * f[i].dim;
    if (total > INT32_MAX / 2) return seterr(E_INVALID, "tiv_maxlen");
  }
  return static_cast<int>(total);
}

int tiv_encode(const uint8_t* rec, int32_t reclen, const LocField* f, int n, uint8_t* out,
               int room) {
  int pos = 0;
  for (int i = 0; i < n; i++) {
    int elem = valsiz(f[i].type, f[i].size);
    if (elem <= 0 || f[i].offset + static_cast<int64_t>(elem) * f[i].dim > reclen)
      return seterr(E_INVALID, "tiv_encode");
    for (int e = 0; e < f[i].dim; e++) {
      const uint8_t* p = rec + f[i].offset + static_cast<int64_t>(e) * elem;
      int head = 0, body = 0;
      switch (f[i].type) {
        case VT_TEXT8:
          head = 2;
          body = p[elem - 1] == 0 ? text_len(p, elem) : elem;
          break;
        case VT_TEXTZ:
          head = 2;
          body = text_len(p, elem - 1);
          break;
        case VT_TEXT16:
          head = 2;
          body = 2 * wide_len(p, f[i].size);
          break;
        case VT_BINARY:
        case VT_LONGTEXT: {
          int32_t len = wire_get32(p);
          if (len < 0 || len > elem - 4) return seterr(E_INVALID, "tiv_encode");
          body = 4 + len;
          break;
        }
        default:
          body = elem;
      }
      if (pos + head + body > room) return seterr(E_INVALID, "tiv_encode");
      if (head != 0) wire_put16(out + pos, f[i].type == VT_TEXT16 ? body / 2 : body);
      std::memcpy(out + pos + head, p, static_cast<size_t>(body));
      pos += head + body;
    }
  }
  return pos;
}

namespace {

// A field's bytes into the record: the sizes of the fixed fields copied
// inline.
inline void put_body(uint8_t* p, const uint8_t* src, int n) {
  switch (n) {
    case 1: *p = *src; return;
    case 2: std::memcpy(p, src, 2); return;
    case 4: std::memcpy(p, src, 4); return;
    case 8: std::memcpy(p, src, 8); return;
    default: std::memcpy(p, src, static_cast<size_t>(n));
  }
}

// The decoding, with the element size of field i from elem_of(i).
template <typename ElemOf>
int decode_record(const uint8_t* enc, int len, const LocField* f, int n, uint8_t* rec,
                  int32_t reclen, const char* name, ElemOf elem_of) {
  std::memset(rec, 0, static_cast<size_t>(reclen));
  int pos = 0;
  for (int i = 0; i < n; i++) {
    int elem = elem_of(i);
    if (elem <= 0 || f[i].offset + static_cast<int64_t>(elem) * f[i].dim > reclen)
      return seterr(E_FORMAT, name);
    for (int e = 0; e < f[i].dim; e++) {
      uint8_t* p = rec + f[i].offset + static_cast<int64_t>(e) * elem;
      int body;
      if (counted(f[i].type)) {
        if (len - pos < 2) return seterr(E_FORMAT, name);
        int count = wire_get16u(enc + pos);
        pos += 2;
        // Room in the element: all of a 306, all but the terminator of a
        // 370, k characters of a 378.
        int room = f[i].type == VT_TEXT8 ? elem : f[i].type == VT_TEXTZ ? elem - 1 : f[i].size;
        if (count > room) return seterr(E_FORMAT, name);
        body = f[i].type == VT_TEXT16 ? 2 * count : count;
      } else if (long_type(f[i].type)) {
        if (len - pos < 4) return seterr(E_FORMAT, name);
        int32_t l = wire_get32(enc + pos);
        if (l < 0 || l > elem - 4) return seterr(E_FORMAT, name);
        body = 4 + l;
      } else {
        body = elem;
      }
      if (len - pos < body) return seterr(E_FORMAT, name);
      put_body(p, enc + pos, body);
      pos += body;
    }
  }
  return 0;
}

}  // namespace

int tiv_decode(const uint8_t* enc, int len, const LocField* f, int n, uint8_t* rec,
               int32_t reclen, const char* name) {
  return decode_record(enc, len, f, n, rec, reclen, name,
                       [f](int i) { return valsiz(f[i].type, f[i].size); });
}

int tiv_decode(const uint8_t* enc, int len, const LocField* f, const int32_t* elem, int n,
               uint8_t* rec, int32_t reclen, const char* name) {
  return decode_record(enc, len, f, n, rec, reclen, name, [elem](int i) { return elem[i]; });
}

}  // namespace tmr
