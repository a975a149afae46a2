// typed_value_testkit.h - making and describing typed values in tests.
//
// A value is written as a short text: "i:42" integer, "d:3.5" decimal,
// "r:1e79" double, "D:20240131" date (yyyymmdd, "D:0" the empty date),
// "t:abc" text (8-bit characters), "e:" the empty value. `describe` gives
// the same form back, so that case tables compare texts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/values/decimal.h"
#include "core/values/typed_value.h"
#include "core/mem/zone.h"

namespace tmr::testkit {

// A value that frees its text zone when it goes away.
class Val {
 public:
  Val() : v_{} {}
  explicit Val(const char* form) : v_{} { set(form); }
  ~Val() { release(); }
  Val(const Val&) = delete;
  Val& operator=(const Val&) = delete;

  TypedValue* get() { return &v_; }
  TypedValue* operator->() { return &v_; }
  TypedValue& operator*() { return v_; }

  void release() {
    if (v_.text != nullptr) tmg_free(v_.text->zone);
    v_ = TypedValue{};
  }

  // Sets the value from its short text (see the head of this file).
  void set(const char* form) {
    const char* s = form + 2;
    switch (form[0]) {
      case 'i': v_.integer = static_cast<int32_t>(std::strtoll(s, nullptr, 10)); v_.type = VT_INT; break;
      case 'd': dcbasc(&v_.decimal, s); v_.type = VT_DECIMAL; break;
      case 'r': v_.real = std::strtod(s, nullptr); v_.type = VT_DOUBLE; break;
      case 'D': {
        long n = std::strtol(s, nullptr, 10);
        DateNum d = 0;
        if (n != 0) ymd_date(&d, static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100), 0);
        v_.date = d;
        v_.type = VT_DATE;
        break;
      }
      case 't': set_text(std::u16string(s, s + std::strlen(s))); break;
      default: v_.type = VT_EMPTY; break;
    }
  }

  void set_text(const std::u16string& t) {
    if (v_.text == nullptr) v_.text = wst_new(0, static_cast<int>(t.size()) + 1);
    wst_grow(v_.text, static_cast<int>(t.size()) + 1);
    wst_setu(v_.text, t.c_str());
    v_.type = VT_LONGTEXT;
  }

 private:
  TypedValue v_;
};

inline std::string describe(const TypedValue* v) {
  char buf[64];
  switch (v->type) {
    case VT_INT: std::snprintf(buf, sizeof buf, "i:%d", v->integer); return buf;
    case VT_DECIMAL: {
      char d[48];
      dcbstr(&v->decimal, d, 40);
      return std::string("d:") + d;
    }
    case VT_DOUBLE: std::snprintf(buf, sizeof buf, "r:%.10g", v->real); return buf;
    case VT_DATE: {
      int y = 0, m = 0, d = 0;
      date_ymd(v->date, &y, &m, &d);
      if (v->date == 0) return "D:0";
      std::snprintf(buf, sizeof buf, "D:%04d%02d%02d", y, m, d);
      return buf;
    }
    case VT_LONGTEXT: {
      std::string out = "t:";
      for (int i = 0; i < wst_len(v->text); ++i) out += static_cast<char>(v->text->text[i]);
      return out;
    }
    case VT_BINARY: return "b:";
    default: return "e:";
  }
}

// Hex text of n bytes ("0a1b...").
inline std::string hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

// Bytes of a hex text (spaces allowed).
inline std::string unhex(const char* h) {
  std::string out;
  int hi = -1;
  for (; *h; ++h) {
    if (*h == ' ') continue;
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
