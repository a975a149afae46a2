// ldap_entry.cpp - an entry's attribute values placed into the client's
// result buffer.
#include <cstring>

#include "core/err/err.h"
#include "core/text/text.h"
#include "core/values/values.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {

namespace {

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void put_ch(uint8_t* p, char16_t c) {
  p[0] = static_cast<uint8_t>(c >> 8);
  p[1] = static_cast<uint8_t>(c);
}

// The attribute's name in UCS-2, upper-cased: a-z and the lower-case
// Latin-1 letters lose 32.
std::u16string upper_name(const std::string& name) {
  std::u16string w(name.size() + 1, u'\0');
  int n = u8tow(w.data(), name.c_str(), static_cast<int>(w.size()));
  w.resize(n < 0 ? 0 : static_cast<size_t>(n));
  for (char16_t& c : w)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
  return w;
}

void put_text(uint8_t* el, int size, const std::string& v) {
  // At most `size` characters and the zero character (2 x size + 2 bytes).
  int n = u8ntob(el, v.data(), size + 1, static_cast<int>(v.size()));
  (void)n;  // a bad sequence keeps the characters before it
}

void put_binary(uint8_t* el, int elsize, const std::string& v) {
  int room = elsize - 4;
  int n = static_cast<int>(v.size()) < room ? static_cast<int>(v.size()) : room;
  put_be32(el, static_cast<uint32_t>(n));  // the length stored, never more
  std::memcpy(el + 4, v.data(), static_cast<size_t>(n));
}

void put_escaped(uint8_t* el, int elsize, const std::string& v) {
  static const char kHex[] = "0123456789abcdef";
  int room = (elsize - 4 - 2) / 6;  // bytes that fit with the zero character
  int n = static_cast<int>(v.size()) < room ? static_cast<int>(v.size()) : room;
  uint8_t* p = el + 4;
  for (int i = 0; i < n; ++i, p += 6) {
    auto b = static_cast<uint8_t>(v[static_cast<size_t>(i)]);
    put_ch(p, u'\\');
    put_ch(p + 2, static_cast<char16_t>(kHex[b >> 4]));
    put_ch(p + 4, static_cast<char16_t>(kHex[b & 15]));
  }
  put_ch(p, 0);
  put_be32(el, static_cast<uint32_t>(6 * n));
}

}  // namespace

int ldap_put_entry(const std::vector<LdapDesc>& desc, const std::vector<LdapAttr>& attrs,
                   uint8_t* buf, int32_t reclen) {
  // Cleared for each entry: no value of the previous entry stays behind.
  std::memset(buf, 0, static_cast<size_t>(reclen));
  const int n = static_cast<int>(desc.size());
  std::vector<bool> taken(static_cast<size_t>(n), false);
  int last = -1;
  for (const LdapAttr& a : attrs) {
    std::u16string name = upper_name(a.name);
    int found = -1;
    for (int k = 1; k <= n && found < 0; ++k) {
      int i = (last + k) % n;
      if (!taken[static_cast<size_t>(i)] && desc[static_cast<size_t>(i)].name == name) found = i;
    }
    if (found < 0) {
      // Named as the ring compares it: upper-cased.
      char shown[256];
      wtou8(shown, name.c_str(), static_cast<int>(sizeof shown), nullptr);
      return seterr(E_INVALID, shown);
    }
    taken[static_cast<size_t>(found)] = true;
    last = found;
    const LdapDesc& d = desc[static_cast<size_t>(found)];
    int count = static_cast<int>(a.values.size()) < d.count ? static_cast<int>(a.values.size()) : d.count;
    for (int i = 0; i < count; ++i) {
      int64_t off = static_cast<int64_t>(d.offset) + static_cast<int64_t>(i) * d.elsize;
      if (off < 0 || off + d.elsize > reclen) break;  // checked when the search was read
      uint8_t* el = buf + off;
      const std::string& v = a.values[static_cast<size_t>(i)];
      switch (d.type) {
        case VT_TEXT16: put_text(el, d.size, v); break;
        case VT_BINARY: put_binary(el, d.elsize, v); break;
        case VT_LONGTEXT: put_escaped(el, d.elsize, v); break;
        default: return seterr(E_INVALID, "ldapsr : type incorrecte");
      }
    }
  }
  return 0;
}

}  // namespace tmr
