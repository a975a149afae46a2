// typed_value_set.cpp - making a value of one type.
#include <cstdint>
#include <cstring>

#include "core/text/text.h"
#include "core/values/typed_value_internal.h"

namespace tmr {

int val_setdbl(TypedValue* v, double x) {
  v->type = VT_DOUBLE;
  v->real = x;
  return 0;
}

int val_setdate(TypedValue* v, DateNum d) {
  v->type = VT_DATE;
  v->date = d;
  return 0;
}

// A negative len means s is zero-terminated, so its length is counted with stulen.
int val_settext(TypedValue* v, const char16_t* s, int len) {
  if (len < 0) len = stulen(s);
  WString* w = v->text;
  const auto at = reinterpret_cast<uintptr_t>(s);
  if (w != nullptr && w->text != nullptr) {
    const auto base = reinterpret_cast<uintptr_t>(w->text);
    // The address of s is compared with the value's own buffer of cap characters, because a source
    // inside it overlaps the destination and must be moved with memmove, not copied.
    if (at >= base && at < base + static_cast<uintptr_t>(w->cap) * sizeof(char16_t)) {
      // Inside the value's own buffer: move the characters to its start.
      int from = static_cast<int>((at - base) / sizeof(char16_t));
      // The length is clipped to the characters the text holds from that offset: with len 12, from
      // 5 and a requested 10, only 7 are kept.
      if (from + len > w->len) len = w->len - from;
      if (len < 0) len = 0;
      if (len > 0) std::memmove(w->text, w->text + from, static_cast<size_t>(len) * sizeof(char16_t));
      w->text[len] = 0;
      w->len = len;
      v->type = VT_LONGTEXT;
      return 0;
    }
  }
  int r = val_textroom(v, len);
  if (r < 0) return r;
  w = v->text;
  if (len > 0) std::memcpy(w->text, s, static_cast<size_t>(len) * sizeof(char16_t));
  w->text[len] = 0;
  w->len = len;
  v->type = VT_LONGTEXT;
  return 0;
}

int val_settext8(TypedValue* v, const char* s) {
  // Room is asked for by the byte count of s before wst_seta writes the text.
  int r = val_textroom(v, static_cast<int>(std::strlen(s)));
  if (r < 0) return r;
  r = wst_seta(v->text, s, 0);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

}  // namespace tmr
