// typed_value_textobj.cpp - the text object of a typed value.
//
// A value's text is a WString that the value owns, made on first need in a
// memory zone of its own. These helpers make and grow it, and measure and
// write UCS-2 texts as UTF-8 for the long-text forms.
#include <algorithm>

#include "core/mem/mem.h"
#include "core/values/typed_value_internal.h"
#include "core/text/text.h"
#include "core/text/wstring_pool.h"

namespace tmr {

// The negative number of the memory error the zone layer recorded.
static int memory_error() {
  int n = err_last();
  return n > 0 ? -n : seterr(E_NOMEM, "");
}

int val_textroom(TypedValue* v, int n) {
  if (v->text == nullptr) {
    v->text = wst_take(std::max(n, kValTextRoom));
    if (v->text == nullptr) return memory_error();
  } else {
    int r = wst_grow(v->text, n + 1);
    if (r < 0) return r;
  }
  if (v->text->text == nullptr || v->text->cap < n + 1) return memory_error();
  return 0;
}

int date_to_text(TypedValue* v) {
  char16_t buf[kDateCompactLen + 1];
  int r = date_ymd8(v->date, buf, kDateCompactLen + 1);
  if (r < 0) return r;
  r = val_textroom(v, r);
  if (r < 0) return r;
  r = wst_setu(v->text, buf);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

static int utf8_units(char16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

int64_t utf8_length(const char16_t* text, int n) {
  int64_t bytes = 0;
  for (int i = 0; i < n; ++i) bytes += utf8_units(text[i]);
  return bytes;
}

int utf8_write(uint8_t* out, int room, const char16_t* text, int n) {
  int used = 0;
  for (int i = 0; i < n; ++i) {
    int w = u8put(reinterpret_cast<char*>(out) + used, room - used, text[i]);
    if (w == 0) break;
    used += w;
  }
  return used;
}

}  // namespace tmr
