// ldap_wire.cpp - the LDAP requests and answers as the runtime writes and
// reads them.
#include <cstring>

#include "core/err/err.h"
#include "core/text/text.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "data/ldap/ldap.h"

namespace tmr {

namespace {

// Bit 7 of a status byte marks a failed request.
constexpr int kErrBit = 0x80;

// Appends the low n bytes of v with the most significant first; for example, v = 0x0102 with n = 2
// gives 01 02.
void put(std::vector<uint8_t>* out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Each text is written as big-endian UCS-2 followed by a zero character; for example "ab" gives 00
// 61 00 62 00 00, and an empty text gives 00 00.
std::vector<uint8_t> ldap_texts(const std::u16string* text, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) {
    for (char16_t c : text[i]) put(&out, c, 2);
    put(&out, 0, 2);
  }
  return out;
}

// 18 bytes: command 1, the port in 4 bytes, the mode in 1 byte, then six lengths in characters
// without the terminator; the texts themselves go in the blocks.
std::vector<uint8_t> ldap_open_body(int32_t port, int mode, const std::u16string text[6]) {
  std::vector<uint8_t> b = {1};
  put(&b, static_cast<uint32_t>(port), 4);
  put(&b, static_cast<uint32_t>(mode), 1);
  for (int i = 0; i < 6; ++i) put(&b, static_cast<uint32_t>(text[i].size()), 2);
  return b;
}

// Offsets are packed in target order; for example, a 20-byte target followed by three 8-byte
// elements gives offsets 0 and 20, and R = 44. The total is clamped at INT32_MAX so that the
// 0xffff checks reject it.
int32_t ldap_layout(std::vector<LdapTarget>* targets) {
  int64_t off = 0;
  for (LdapTarget& t : *targets) {
    t.offset = static_cast<int32_t>(off);
    off += static_cast<int64_t>(t.count) * valsiz(t.type, t.size);
    if (off > INT32_MAX) off = INT32_MAX;
  }
  return static_cast<int32_t>(off);
}

int ldap_search_req(int32_t handle, int scope, const std::vector<LdapTarget>& targets,
                    const std::u16string& base, const std::u16string& filter, int32_t size_limit,
                    int32_t time_limit, std::vector<uint8_t>* body, std::vector<uint8_t>* blocks) {
  int64_t reclen = 0;
  int64_t names = 0;
  for (const LdapTarget& t : targets) {
    // R is taken as the end of the last target, which relies on ldap_layout having assigned
    // ascending offsets beforehand.
    reclen = static_cast<int64_t>(t.offset) + static_cast<int64_t>(t.count) * valsiz(t.type, t.size);
    names += static_cast<int64_t>(t.attr.size()) + 1;
    if (t.attr.size() > 0xffff || t.count > 0xffff) return seterr(E_BOUNDS, "srldap");
  }
  if (reclen > 0xffff || names > 0xffff || targets.size() > 4000 || base.size() > 1023 || filter.size() > 1023)
    return seterr(E_BOUNDS, "srldap");
  body->assign({2});
  put(body, static_cast<uint32_t>(handle), 4);
  put(body, static_cast<uint32_t>(scope), 1);
  put(body, static_cast<uint32_t>(targets.size()), 2);
  put(body, static_cast<uint32_t>(names), 2);
  put(body, static_cast<uint32_t>(reclen), 2);
  for (const LdapTarget& t : targets) put(body, static_cast<uint32_t>(t.attr.size()), 2);
  put(body, static_cast<uint32_t>(base.size()), 2);
  put(body, static_cast<uint32_t>(filter.size()), 2);
  put(body, static_cast<uint32_t>(size_limit), 4);
  put(body, static_cast<uint32_t>(time_limit), 4);
  blocks->clear();
  for (const LdapTarget& t : targets) {
    // Each descriptor is 36 bytes: the offset at bytes 4-7, the type at 10-11, the count at 12-13,
    // the variable name in up to 13 bytes from byte 18, the size code at 31, and zeros elsewhere.
    uint8_t d[kLdapDesc] = {};
    d[4] = static_cast<uint8_t>(t.offset >> 24);
    d[5] = static_cast<uint8_t>(t.offset >> 16);
    d[6] = static_cast<uint8_t>(t.offset >> 8);
    d[7] = static_cast<uint8_t>(t.offset);
    d[10] = static_cast<uint8_t>(t.type >> 8);
    d[11] = static_cast<uint8_t>(t.type);
    d[12] = static_cast<uint8_t>(t.count >> 8);
    d[13] = static_cast<uint8_t>(t.count);
    std::strncpy(reinterpret_cast<char*>(d + 18), t.var.c_str(), 13);
    d[31] = static_cast<uint8_t>(t.size);
    blocks->insert(blocks->end(), d, d + kLdapDesc);
  }
  for (const LdapTarget& t : targets) {
    blocks->insert(blocks->end(), t.attr.begin(), t.attr.end());
    blocks->push_back(0);
  }
  std::vector<uint8_t> texts = ldap_texts(&base, 1);
  std::vector<uint8_t> f = ldap_texts(&filter, 1);
  blocks->insert(blocks->end(), texts.begin(), texts.end());
  blocks->insert(blocks->end(), f.begin(), f.end());
  return static_cast<int>(reclen);
}

int ldap_status(int c) {
  uint8_t s = 0;
  int r = r_byte(c, &s);
  if (r < 0) return r;
  if ((s & kErrBit) == 0) return s;
  // The server's text of its first error.
  uint8_t body[1] = {5};
  // Starts with bit 7 set so that a failed fetch counts as no text.
  uint8_t s2 = 0xff;
  char text[256] = {};
  r = w_msg(c, 0, 1, body);
  if (r >= 0) r = w_flush(c);
  if (r >= 0) r = r_byte(c, &s2);
  // Reads the server's text only when the fetch answered without bit 7; an unreadable or refused
  // text becomes empty.
  if (r >= 0 && (s2 & kErrBit) == 0 && r_str(c, text) < 0) text[0] = '\0';
  if ((s2 & kErrBit) != 0) text[0] = '\0';
  // Fails whether or not the text was obtained, with the error derived from the original status s.
  return seterr(server_status_error(s), text);
}

}  // namespace tmr
