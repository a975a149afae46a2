// ldap_request.cpp - decoding the open and search requests of stmldap.
#include <cstring>

#include "core/err/err.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {

namespace {

// Decodes the open and search requests: fixed-size numbers come from the message body, and texts,
// descriptors and the names block are read in order from channel c's stream. read_text takes a
// count of big-endian UCS-2 characters plus a closing zero character, and keeps the characters
// before the first zero. ldap_read_search records bad descriptors or names and keeps reading until
// base and filter are consumed, and only then returns the error.
constexpr int kTextMax = 1023;  // characters of one text

// Big-endian value of n bytes; n is at most 4, so the result fits in uint32_t.
uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A text of `count` characters and its zero character from the stream.
int read_text(int c, int count, std::u16string* out, const char* who) {
  // The bound keeps 2 * (count + 1) bytes within raw, which holds at most 2048 bytes.
  if (count < 0 || count > kTextMax) return seterr(E_BOUNDS, who);
  uint8_t raw[2 * (kTextMax + 1)];
  // Reads count + 1 characters so that the zero character is taken from the stream as well.
  int r = r_qraw(c, raw, 2 * (count + 1));
  if (r < 0) return r;
  out->clear();
  for (int i = 0; i < count; ++i) {
    char16_t ch = static_cast<char16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
    if (ch == 0) break;
    out->push_back(ch);
  }
  return 0;
}

}  // namespace

int ldap_read_open(int c, const uint8_t* body, int n, LdapOpenReq* out) {
  constexpr const char* who = "ldap open";
  // Port (4 bytes), mode (1) and six 2-byte counts make 17 bytes.
  if (n < 4 + 1 + 12) return seterr(E_BOUNDS, who);
  out->port = static_cast<int32_t>(be(body, 4));
  out->mode = body[4];
  for (int i = 0; i < 6; ++i) {
    // Text i's count sits at body offset 5 + 2i, so text 2's count is in bytes 9 and 10.
    int r = read_text(c, static_cast<int>(be(body + 5 + 2 * i, 2)), &out->text[i], who);
    if (r < 0) return r;
  }
  return 0;
}

int ldap_read_search(int c, const uint8_t* body, int n, LdapSearchReq* out) {
  constexpr const char* who = "ldap search";
  if (n < 4 + 1 + 2 + 2 + 2) return seterr(E_BOUNDS, who);
  out->conn = static_cast<int32_t>(be(body, 4));
  out->scope = body[4];
  int nattr = static_cast<int>(be(body + 5, 2));
  int names_size = static_cast<int>(be(body + 7, 2));
  out->reclen = static_cast<int32_t>(be(body + 9, 2));
  // With n = 3 the body needs 11 + 6 + 2 + 2 + 4 + 4 = 29 bytes.
  if (nattr > kLdapAttrMax || n < 11 + 2 * nattr + 2 + 2 + 4 + 4) return seterr(E_BOUNDS, who);
  const uint8_t* p = body + 11;
  std::vector<int> lens(static_cast<size_t>(nattr));
  int total = 0;
  for (int i = 0; i < nattr; ++i, p += 2) {
    lens[static_cast<size_t>(i)] = static_cast<int>(be(p, 2));
    // Each name counts its zero byte: CN, MAIL and PHOTO give 3 + 5 + 6 = 16 bytes.
    total += lens[static_cast<size_t>(i)] + 1;
  }
  int base_count = static_cast<int>(be(p, 2));
  int filter_count = static_cast<int>(be(p + 2, 2));
  out->size_limit = static_cast<int32_t>(be(p + 4, 4));
  out->time_limit = static_cast<int32_t>(be(p + 8, 4));
  // On a mismatch this returns before any descriptor is read from the stream.
  if (total != names_size) return seterr(E_BOUNDS, who);

  out->desc.assign(static_cast<size_t>(nattr), LdapDesc{});
  bool bad = false;
  for (int i = 0; i < nattr; ++i) {
    uint8_t d[kLdapDescBytes];
    int r = r_qraw(c, d, kLdapDescBytes);
    if (r < 0) return r;
    LdapDesc& x = out->desc[static_cast<size_t>(i)];
    // Offset, type and count are at bytes 4, 10 and 12 of the 36-byte descriptor, and the size
    // code is at byte 31.
    x.offset = static_cast<int32_t>(be(d + 4, 4));
    x.type = static_cast<int>(be(d + 10, 2));
    x.count = static_cast<int>(be(d + 12, 2));
    x.size = d[31];
    x.elsize = valsiz(x.type, x.size);
    bool known = x.type == VT_TEXT16 || x.type == VT_BINARY || x.type == VT_LONGTEXT;
    // The end is computed in 64 bits so that count * elsize cannot overflow.
    int64_t end = static_cast<int64_t>(x.offset) + static_cast<int64_t>(x.count) * x.elsize;
    if (!known || x.elsize <= 0 || x.offset < 0 || end > out->reclen) bad = true;
  }
  std::vector<char> block(static_cast<size_t>(names_size) + 1, 0);
  int r = r_qraw(c, block.data(), names_size);
  if (r < 0) return r;
  out->names.clear();
  int at = 0;
  for (int i = 0; i < nattr; ++i) {
    int len = lens[static_cast<size_t>(i)];
    // The name must end exactly at its zero byte and hold no zero inside.
    if (block[static_cast<size_t>(at + len)] != 0 ||
        std::memchr(block.data() + at, 0, static_cast<size_t>(len)) != nullptr) {
      bad = true;
      break;
    }
    out->names.emplace_back(block.data() + at, static_cast<size_t>(len));
    char16_t wide[256];
    int w = u8tow(wide, out->names.back().c_str(), 256);
    if (w < 0) bad = true;
    // A name that fails conversion leaves the descriptor with an empty name.
    out->desc[static_cast<size_t>(i)].name.assign(wide, static_cast<size_t>(w < 0 ? 0 : w));
    at += len + 1;
  }
  r = read_text(c, base_count, &out->base, who);
  if (r >= 0) r = read_text(c, filter_count, &out->filter, who);
  if (r < 0) return r;
  return bad ? seterr(E_BOUNDS, who) : 0;
}

}  // namespace tmr
