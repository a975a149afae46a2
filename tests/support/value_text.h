// value_text.h - typed values written as short texts, made and shown in
// tests.
//
// A value is written "i:42" integer, "d:3.5" decimal, "r:1e79" double,
// "D:20240131" date (yyyymmdd; "D:0" the empty date), "t:abc" text (UTF-8; a byte that starts no UTF-8 sequence is read as
// itself),
// "b:" binary, "e:" the empty value. Val makes a value from that form and
// value_text gives the same form back, so case tables compare texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/values/values.h"

namespace tmr::testkit {

// The written form of v (see the head of this file). A text whose kept
// length disagrees with its terminator gets " (len N)" added; an unknown
// type gives "type N".
std::string value_text(const TypedValue& v);
inline std::string value_text(const TypedValue* v) { return value_text(*v); }

// Sets v from its written form, freeing nothing: v must be empty or hold a
// text made by an earlier call (its zone is reused).
void set_value(TypedValue* v, const char* form);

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

  void release();
  void set(const char* form) { set_value(&v_, form); }
  void set_text(const std::u16string& t);

 private:
  TypedValue v_;
};

// Hex text of n bytes ("0a1b...").
std::string hex(const uint8_t* p, size_t n);

// Bytes of a hex text (spaces allowed).
std::string unhex(const char* h);

// The 2 and 4 big-endian bytes of v (core/mem/byte_order.h), as a byte
// text to build file images with.
std::string be16(int v);
std::string be32(uint32_t v);

}  // namespace tmr::testkit
