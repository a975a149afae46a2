// typed_value_copy.cpp - copying values (`cpyval`) and assignment with
// conversion back to the destination's type (`asgval`).
//
// NOTES: a value owns its text object, so a copy never shares one: texts are
// copied into the destination's own object, and the copy of any other type
// leaves the destination's text pointer alone.
#include <string>

#include "core/values/typed_value_internal.h"

namespace tmr {

int cpyval(TypedValue* dst, const TypedValue* src) {
  if (dst == src) return 0;
  switch (src->type) {
    case VT_INT: dst->integer = src->integer; break;
    case VT_DECIMAL: dst->decimal = src->decimal; break;
    case VT_DOUBLE: dst->real = src->real; break;
    case VT_DATE: dst->date = src->date; break;
    case VT_LONGTEXT: {
      if (dst->text != nullptr && dst->text == src->text) break;
      int r = val_textroom(dst, val_textlen(src));
      if (r < 0) return r;
      r = wst_setu(dst->text, val_textbuf(src));
      if (r < 0) return r;
      break;
    }
    default: {
      WString* own = dst->text;
      *dst = *src;
      dst->text = own;
      break;
    }
  }
  dst->type = src->type;
  return 0;
}

int asgval(TypedValue* dst, const TypedValue* src) {
  int former = dst->type;
  int r = cpyval(dst, src);
  if (r < 0) return r;
  return rsconv(dst, former);
}

}  // namespace tmr
