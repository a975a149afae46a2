// tiv_record_test.cpp - the field encoding of binary-table records.
#include "data/local_tables/tiv_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/values/values.h"

namespace tmr {
namespace {

// Formats n bytes as upper-case two-digit hex joined by single spaces, so {0x00, 0x02, 0x41} gives
// "00 02 41", the form of the expected encodings below; b holds two digits and the terminator.
std::string hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; i++) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    s += (i ? " " : "") + std::string(b);
  }
  return s;
}

// One round-trip case: a one-field layout, the bytes stored for that field, and the hex its
// encoding must give.
struct EncCase {
  const char* what;
  LocField f;
  std::string field;  // the stored field (element bytes)
  const char* enc;    // hex of the encoded form
};

TEST(TivRecord, EncodesEachTypeAndDecodesBack) {
  // The expected hex shows the rules: text is a 2-byte big-endian count and its characters, with
  // trailing zero bytes dropped but inner ones kept ("A\0\0B" counts 4). Binary keeps its 4-byte
  // length and only that many bytes (2, then 11 22), not the zero tail. INT elements are written
  // as stored, and a field of dimension 0 encodes to nothing.
  const EncCase cases[] = {
      {"306 short text", {0, VT_TEXT8, 10, 1}, std::string("AB\0\0\0\0\0\0\0\0", 10), "00 02 41 42"},
      {"306 full", {0, VT_TEXT8, 3, 1}, "ABC", "00 03 41 42 43"},
      {"306 tenth byte set", {0, VT_TEXT8, 4, 1}, std::string("A\0\0B", 4), "00 04 41 00 00 42"},
      {"370", {0, VT_TEXTZ, 4, 1}, std::string("XY\0\0\0", 5), "00 02 58 59"},
      {"378", {0, VT_TEXT16, 3, 1}, std::string("\0A\0B\0\0\0\0", 8), "00 02 00 41 00 42"},
      {"302 x 2", {0, VT_INT, 0, 2}, std::string("\0\0\0\x01\0\0\0\x02", 8), "00 00 00 01 00 00 00 02"},
      {"380", {0, VT_BINARY, 0, 1}, std::string("\0\0\0\x02\x11\x22", 6) + std::string(1018, '\0'),
       "00 00 00 02 11 22"},
      {"dimension 0", {0, VT_TEXT8, 5, 0}, "", ""},
  };
  for (const auto& c : cases) {
    // A dimension of 0 still sizes the record for one element, so the "dimension 0" case gets a
    // buffer of valsiz(VT_TEXT8, 5) bytes to encode from and decode into.
    int reclen = valsiz(c.f.type, c.f.size) * (c.f.dim > 0 ? c.f.dim : 1);
    std::string rec = c.field;
    // Zero-pads the given field bytes to the full record, so a case lists only its meaningful
    // prefix and the decoded record must reproduce the padding.
    rec.resize(static_cast<size_t>(reclen), '\0');
    int max = tiv_maxlen(&c.f, 1, reclen);
    ASSERT_GE(max, 0) << c.what;
    // Filled with 0x55 rather than zeros, so a byte the encoder should have written but skipped
    // shows as 55 in the hex.
    std::string out(static_cast<size_t>(max), '\x55');
    int n = tiv_encode(reinterpret_cast<const uint8_t*>(rec.data()), reclen, &c.f, 1,
                       reinterpret_cast<uint8_t*>(out.data()), max);
    ASSERT_GE(n, 0) << c.what;
    EXPECT_EQ(hex(reinterpret_cast<uint8_t*>(out.data()), n), c.enc) << c.what;
    // Pre-filled with 0x55 so that decoding must write every byte of the record, padding included,
    // for back to equal rec.
    std::string back(static_cast<size_t>(reclen), '\x55');
    ASSERT_EQ(tiv_decode(reinterpret_cast<uint8_t*>(out.data()), n, &c.f, 1,
                         reinterpret_cast<uint8_t*>(back.data()), reclen, "T"),
              0)
        << c.what;
    EXPECT_EQ(back, rec) << c.what;
    // An open table's decoding, its element sizes worked out at the open.
    const int32_t elem = valsiz(c.f.type, c.f.size);
    std::string kept(static_cast<size_t>(reclen), '\x55');
    ASSERT_EQ(tiv_decode(reinterpret_cast<uint8_t*>(out.data()), n, &c.f, &elem, 1,
                         reinterpret_cast<uint8_t*>(kept.data()), reclen, "T"),
              0)
        << c.what;
    EXPECT_EQ(kept, rec) << c.what;
  }
}

// Layout is a 4-character text field then a binary field. Each malformed input must fail with
// -E_FORMAT and name the table "TBL" in the error, through both decode overloads.
TEST(TivRecord, DecodeRefusesCountsBeyondBytesOrField) {
  const LocField f[] = {{0, VT_TEXT8, 4, 1}, {4, VT_BINARY, 0, 1}};
  const int reclen = 4 + 1024;
  uint8_t rec[reclen];
  struct Bad {
    const char* what;
    std::string enc;
  } cases[] = {
      {"text count above the field", std::string("\0\x05" "ABCDE", 7)},
      {"text count past the bytes", std::string("\0\x03" "AB", 4)},
      {"binary length above the field", std::string("\0\0", 2) + std::string("\0\0\x04\0", 4)},
      {"binary length negative", std::string("\0\0", 2) + std::string("\xff\xff\xff\xff", 4)},
      {"binary bytes missing", std::string("\0\0", 2) + std::string("\0\0\0\x09", 4) + "abc"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    // Clears the error state so err_name reports only this case's failure.
    raz_err();
    EXPECT_EQ(tiv_decode(reinterpret_cast<const uint8_t*>(c.enc.data()), static_cast<int>(c.enc.size()), f,
                         2, rec, reclen, "TBL"),
              -E_FORMAT)
        << c.what;
    EXPECT_STREQ(err_name(), "TBL") << c.what;
    // The same inputs through the overload with element sizes worked out beforehand must be
    // refused alike.
    const int32_t elems[] = {valsiz(f[0].type, f[0].size), valsiz(f[1].type, f[1].size)};
    EXPECT_EQ(tiv_decode(reinterpret_cast<const uint8_t*>(c.enc.data()), static_cast<int>(c.enc.size()), f,
                         elems, 2, rec, reclen, "TBL"),
              -E_FORMAT)
        << c.what;
  }
}

}  // namespace
}  // namespace tmr
