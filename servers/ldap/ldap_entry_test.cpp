// ldap_entry_test.cpp - an entry's values placed into the result buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/values/values.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {
namespace {

LdapDesc desc(const char16_t* name, int type, int size, int count, int32_t offset) {
  LdapDesc d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.count = count;
  d.offset = offset;
  d.elsize = valsiz(type, size);
  return d;
}

std::vector<uint8_t> ucs2(const std::u16string& s, size_t room) {
  std::vector<uint8_t> out(room, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(s[i] >> 8);
    out[2 * i + 1] = static_cast<uint8_t>(s[i]);
  }
  return out;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::vector<uint8_t>(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// CN: text of 5 characters, two values (offset 0, 12 bytes each); MAIL:
// text of 8 (offset 24); PHOTO: binary of 1 KiB (offset 42).
class LdapEntry : public ::testing::Test {
 protected:
  std::vector<LdapDesc> d_ = {desc(u"CN", VT_TEXT16, 5, 2, 0), desc(u"MAIL", VT_TEXT16, 8, 1, 24),
                              desc(u"PHOTO", VT_BINARY, 0, 1, 42)};
  int32_t reclen_ = 42 + 1024;
  std::vector<uint8_t> buf_ = std::vector<uint8_t>(static_cast<size_t>(42 + 1024), 0xAA);
};

// Names in any case, values cut to the size code and to the count, UTF-8
// to UCS-2.
TEST_F(LdapEntry, TextValuesInTheirPlaces) {
  ASSERT_EQ(ldap_put_entry(d_, {{"cn", {"alice", "al\xC3\xA9xandra", "third"}}, {"Mail", {"a@t"}}}, buf_.data(),
                           reclen_),
            0);
  EXPECT_EQ(slice(buf_, 0, 12), ucs2(u"alice", 12));
  EXPECT_EQ(slice(buf_, 12, 12), ucs2(u"al\u00e9xa", 12));
  EXPECT_EQ(slice(buf_, 24, 18), ucs2(u"a@t", 18));
}

// Each entry starts from a cleared buffer: an attribute the entry lacks is
// empty, never the previous entry's value.
TEST_F(LdapEntry, BufferIsClearedForEachEntry) {
  ASSERT_EQ(ldap_put_entry(d_, {{"cn", {"bob"}}, {"mail", {"bob@test"}}}, buf_.data(), reclen_), 0);
  ASSERT_EQ(ldap_put_entry(d_, {{"cn", {"carol"}}}, buf_.data(), reclen_), 0);
  EXPECT_EQ(slice(buf_, 24, 18), std::vector<uint8_t>(18, 0));
  EXPECT_EQ(slice(buf_, 12, 12), std::vector<uint8_t>(12, 0));
}

// A binary value's length word is what was stored: a value longer than
// its element is cut and says so.
TEST_F(LdapEntry, BinaryValuesCarryTheirStoredLength) {
  struct Case {
    size_t len;
    uint32_t stored;
  } cases[] = {{3, 3}, {1020, 1020}, {5000, 1020}};
  for (const Case& c : cases) {
    std::string v(c.len, '\x7f');
    ASSERT_EQ(ldap_put_entry(d_, {{"photo", {v}}}, buf_.data(), reclen_), 0);
    uint32_t got = static_cast<uint32_t>(buf_[42]) << 24 | buf_[43] << 16 | buf_[44] << 8 | buf_[45];
    EXPECT_EQ(got, c.stored) << c.len;
    EXPECT_EQ(buf_[46 + c.stored - 1], 0x7f) << c.len;
  }
}

// A large text is written as backslash and two hex digits a byte, as far
// as the element holds them and the zero character.
TEST(LdapEntryEscaped, LargeTextIsEscapedAsFarAsItFits) {
  std::vector<LdapDesc> d = {desc(u"SID", VT_LONGTEXT, 0, 1, 0)};
  std::vector<uint8_t> buf(1024, 0xAA);
  ASSERT_EQ(ldap_put_entry(d, {{"sid", {std::string("\x01\xab", 2)}}}, buf.data(), 1024), 0);
  EXPECT_EQ(slice(buf, 0, 4), (std::vector<uint8_t>{0, 0, 0, 12}));
  EXPECT_EQ(slice(buf, 4, 14), ucs2(u"\\01\\ab", 14));
  ASSERT_EQ(ldap_put_entry(d, {{"sid", {std::string(400, 'x')}}}, buf.data(), 1024), 0);
  EXPECT_EQ(slice(buf, 0, 4), (std::vector<uint8_t>{0, 0, 0x03, 0xF6}));  // 169 bytes of 6
  EXPECT_EQ(buf[4 + 6 * 169], 0);
  EXPECT_EQ(buf[4 + 6 * 169 + 1], 0);
}

// An attribute without descriptor is error 26 named by it, upper-cased as
// it was compared.
TEST_F(LdapEntry, UndescribedAttributeIsNamed) {
  raz_err();
  EXPECT_EQ(ldap_put_entry(d_, {{"cn", {"a"}}, {"telephoneNumber", {"1"}}}, buf_.data(), reclen_), -E_INVALID);
  EXPECT_STREQ(err_name(), "TELEPHONENUMBER");
  raz_err();
}

}  // namespace
}  // namespace tmr
