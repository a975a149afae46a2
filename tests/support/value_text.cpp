// value_text.cpp - the written form of typed values in tests.
#include "tests/support/value_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"

namespace tmr::testkit {

namespace {

// Writes one UCS-2 unit as 1 to 3 bytes. For example U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 &
// 0x3F = 0x29 gives 0xA9.
void put_utf8(std::string* s, char16_t c) {
  if (c < 0x80) {
    *s += static_cast<char>(c);
  } else if (c < 0x800) {
    *s += static_cast<char>(0xC0 | (c >> 6));
    *s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *s += static_cast<char>(0xE0 | (c >> 12));
    *s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 to UCS-2; a byte that starts no sequence stands for itself.
std::u16string from_utf8(const char* s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p != 0) {
    // p[2] is tested only after p[1] passed, so a terminator in p[1] stops the && before p[2] is
    // read. For example, "\xC3\xA9" gives (0x03 << 6) | 0x29 = U+00E9.
    if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      out += static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      out += static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      // Other bytes, such as stray continuation bytes or 4-byte leads, each become a unit of the
      // same value: 0xFF gives U+00FF.
      out += static_cast<char16_t>(*p++);
    }
  }
  return out;
}

void set_text16(TypedValue* v, const std::u16string& t) {
  // A buffer is made only for a value without text; an existing one is grown and reused. The size
  // is t.size() + 1 to leave room for the terminator.
  if (v->text == nullptr) v->text = wst_new(0, static_cast<int>(t.size()) + 1);
  wst_grow(v->text, static_cast<int>(t.size()) + 1);
  wst_setu(v->text, t.c_str());
  v->type = VT_LONGTEXT;
}

}  // namespace

std::string value_text(const TypedValue& v) {
  char buf[64];
  switch (v.type) {
    case VT_INT: return "i:" + std::to_string(v.integer);
    case VT_DECIMAL:
      // A negative result from dcbstr becomes "d:?" instead of an unfinished buffer.
      if (dcbstr(&v.decimal, buf, 40) < 0) return "d:?";
      return std::string("d:") + buf;
    // %.10g keeps at most 10 significant digits: 1.0/3 gives "r:0.3333333333", and 0.5 gives
    // "r:0.5".
    case VT_DOUBLE: std::snprintf(buf, sizeof buf, "r:%.10g", v.real); return buf;
    case VT_DATE: {
      // The empty date is written without conversion, because date_ymd is not asked to convert 0.
      if (v.date == 0) return "D:0";
      int y = 0, m = 0, d = 0;
      if (date_ymd(v.date, &y, &m, &d) < 0) return "D:?";
      std::snprintf(buf, sizeof buf, "D:%04d%02d%02d", y, m, d);
      return buf;
    }
    case VT_LONGTEXT: {
      std::string s = "t:";
      if (v.text != nullptr) {
        int n = 0;
        // n counts the units up to the terminator, to compare with the length the text keeps.
        for (const char16_t* p = wst_buf(v.text); *p != 0; ++p, ++n) put_utf8(&s, *p);
        // The kept length must agree with the terminator.
        if (v.text->len != n) s += " (len " + std::to_string(v.text->len) + ")";
      }
      return s;
    }
    case VT_BINARY: return "b:";
    case VT_EMPTY: return "e:";
    default: return "type " + std::to_string(v.type);
  }
}

void set_value(TypedValue* v, const char* form) {
  // Skips the type letter and the ':', so form must hold at least those two characters.
  const char* s = form + 2;
  switch (form[0]) {
    // The strtoll result is cast to 32 bits, so values outside that range wrap.
    case 'i': v->integer = static_cast<int32_t>(std::strtoll(s, nullptr, 10)); v->type = VT_INT; break;
    case 'd': dcbasc(&v->decimal, s); v->type = VT_DECIMAL; break;
    case 'r': v->real = std::strtod(s, nullptr); v->type = VT_DOUBLE; break;
    case 'D': {
      long n = std::strtol(s, nullptr, 10);
      DateNum d = 0;
      // For "D:20240131", n = 20240131 gives y = 20240131 / 10000 = 2024, m = 202401 % 100 = 1 and
      // d = 31. For n = 0 the date stays 0.
      if (n != 0) ymd_date(&d, static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100), 0);
      v->date = d;
      v->type = VT_DATE;
      break;
    }
    case 't': set_text16(v, from_utf8(s)); break;
    // An unknown letter sets only the type and leaves the other fields as they were.
    default: v->type = VT_EMPTY; break;
  }
}

void Val::release() {
  // Resetting v_ afterwards leaves text null, so a second release or the destructor frees nothing
  // more.
  if (v_.text != nullptr) tmg_free(v_.text->zone);
  v_ = TypedValue{};
}

void Val::set_text(const std::u16string& t) { set_text16(&v_, t); }

std::string hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    // Two lowercase digits plus the terminator fit b[3].
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

std::string be16(int v) {
  uint8_t b[2];
  wire_put16(b, v);
  return std::string(reinterpret_cast<char*>(b), 2);
}

std::string be32(uint32_t v) {
  uint8_t b[4];
  // The cast keeps the bit pattern, so values of 2^31 and above still give their 4 bytes.
  wire_put32(b, static_cast<int32_t>(v));
  return std::string(reinterpret_cast<char*>(b), 4);
}

std::string unhex(const char* h) {
  std::string out;
  int hi = -1;
  for (; *h; ++h) {
    if (*h == ' ') continue;
    // Characters from 'a' up are read as lowercase hex letters, others as decimal digits: "0a 1b"
    // gives 0x0A, 0x1B. A final unpaired digit is dropped.
    int d = (*h >= 'a') ? *h - 'a' + 10 : *h - '0';
    if (hi < 0) {
      hi = d;
    } else {
      out += static_cast<char>(hi * 16 + d);
      hi = -1;
    }
  }
  return out;
}

}  // namespace tmr::testkit
