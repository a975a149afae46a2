// uic_codec.cpp - the test client's codec (uic_codec.h).
#include "tests/uiclient/uic_codec.h"

#include <cstdio>

namespace uic {

// Writes the low 16 bits of v big-endian: 0x1234 gives 12 34, and -1 gives FF FF.
void put16(Bytes* b, int v) {
  b->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  b->push_back(static_cast<uint8_t>(v & 0xFF));
}

// The value is made unsigned before shifting, so a negative value still splits into its two
// halves: -2 gives FF FF FF FE.
void put32(Bytes* b, int32_t v) {
  put16(b, static_cast<int>((static_cast<uint32_t>(v) >> 16) & 0xFFFF));
  put16(b, static_cast<int>(static_cast<uint32_t>(v) & 0xFFFF));
}

// get16s sign-extends the big-endian pair and get16u does not: FF FE reads as -2 and as 65534.
int get16s(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
int get16u(const uint8_t* p) { return (p[0] << 8) | p[1]; }
// The first byte is made unsigned before the 24-bit shift, so a top byte of 0x80 or more does not
// shift into the sign of an int.
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) |
                              p[3]);
}

// Characters are counted as the bytes that are not UTF-8 continuation bytes (10xxxxxx), and the
// length field adds 2 for the count field; "é" (C3 A9) gives 00 04 00 01 C3 A9.
void put_text(Bytes* b, const std::string& utf8) {
  int chars = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++chars;
  put16(b, static_cast<int>(utf8.size()) + 2);
  put16(b, chars);
  b->insert(b->end(), utf8.begin(), utf8.end());
}

// The character count is skipped and only the byte length is used. *pos moves only on success:
// body 00 04 00 01 C3 A9 with n 6 gives 2 bytes, and *pos goes from 0 to 6.
bool get_text(const uint8_t* body, int n, int* pos, std::string* out) {
  if (n - *pos < 4) return false;
  int bytes = get16u(body + *pos) - 2;
  if (bytes < 0 || n - *pos - 4 < bytes) return false;
  out->assign(reinterpret_cast<const char*>(body + *pos + 4), static_cast<size_t>(bytes));
  *pos += 4 + bytes;
  return true;
}

// Each byte becomes a BE16 character after a count byte capped at 254, then a 0 terminator: "ab"
// gives 7A 02 00 61 00 62 00 00.
Bytes typed_text(const std::string& t) {
  Bytes a = {0x7A, static_cast<uint8_t>(t.size() > 254 ? 254 : t.size())};
  for (size_t i = 0; i < t.size() && i < 254; ++i) put16(&a, static_cast<unsigned char>(t[i]));
  put16(&a, 0);
  return a;
}

// Wraps value as a typed integer (2E 00 and BE32) and leaves the framing to answer_typed.
Bytes answer(int level, int32_t value, int code, const Bytes& data) {
  Bytes typed = {0x2E, 0};
  put32(&typed, value);
  return answer_typed(level, typed, code, data);
}

// The two numbers are appended only when either is nonzero, so a text alone ends at its 00 00.
Bytes old_desig(const std::string& text, int number, int second) {
  Bytes d;
  for (unsigned char c : text) put16(&d, c);
  put16(&d, 0);
  if (number != 0 || second != 0) {
    put16(&d, number);
    put16(&d, second);
  }
  return d;
}

// Example at level 1 with typed 2E 00 00 00 00 05, code 1 and no data: body 00 01, length byte 02,
// then the body.
Bytes answer_typed(int level, const Bytes& typed, int code, const Bytes& data, const Bytes& desig) {
  Bytes a = typed;
  if (level > 64) a.push_back(0);
  Bytes body;
  put16(&body, level >= 2 ? code + 1024 : code);
  // Given designation bytes take the place of the placeholder; with no designation and no data,
  // the body is the code alone.
  if (!desig.empty()) {
    body.insert(body.end(), desig.begin(), desig.end());
  } else if (!data.empty()) {
    if (level >= 2) {
      for (int i = 0; i < 6; ++i) body.push_back(0);
    } else {
      put16(&body, 0);  // an empty designation text
    }
  }
  if (!data.empty()) {
    body.insert(body.end(), data.begin(), data.end());
  }
  if (level >= 2) {
    put16(&a, static_cast<int>(body.size()));
  } else {
    a.push_back(static_cast<uint8_t>(body.size()));
  }
  a.insert(a.end(), body.begin(), body.end());
  return a;
}

// half holds a pending high digit, and blanks may fall even between two digits ("0 a" gives 0A).
// An odd digit count returns false after the whole bytes were already appended.
bool from_hex(const std::string& hex, Bytes* out) {
  int half = -1;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c == ' ' || c == '\t') {
      continue;
    } else {
      return false;
    }
    if (half < 0) {
      half = d;
    } else {
      out->push_back(static_cast<uint8_t>(half * 16 + d));
      half = -1;
    }
  }
  return half < 0;
}

// Lowercase pairs separated by single spaces; the 4-byte buffer holds two digits and the
// terminator.
std::string to_hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    if (i > 0) s += ' ';
    s += b;
  }
  return s;
}

}  // namespace uic
