// value_sort_key.cpp - a typed value as a key of a total order.
#include "core/values/value_sort_key.h"

#include "core/mem/mem.h"
#include "core/text/text.h"

namespace tmr {

// All three number types share kind 1 through a Decimal made from a copy, so v keeps its type. A
// failed conversion clears the error state and returns the kind-0 key.
ValueSortKey sort_key_of(const TypedValue* v) {
  ValueSortKey k;
  switch (v->type) {
    case VT_INT:
    case VT_DECIMAL:
    case VT_DOUBLE: {
      TypedValue x = *v;
      x.text = nullptr;
      if (todcb(&x) < 0) {
        raz_err();
        return k;
      }
      k.kind = 1;
      k.number = x.decimal;
      k.whole = v->type == VT_INT;
      k.integer = v->type == VT_INT ? v->integer : 0;
      break;
    }
    case VT_DATE:
      k.kind = 2;
      k.date = v->date;
      break;
    case VT_LONGTEXT:
      k.kind = 3;
      if (v->text != nullptr) k.text = wst_buf(v->text);
      break;
    case VT_BINARY:
      k.kind = 4;
      // The first 4 bytes hold a length, and integer counts the whole buffer. With integer 10, a
      // stored length of 6 fits, while 7 leaves the bytes empty.
      if (v->binary != nullptr && v->integer >= 4) {
        uint32_t len = wire_get32u(v->binary);
        if (len <= static_cast<uint32_t>(v->integer - 4))
          k.bytes.assign(reinterpret_cast<const char*>(v->binary + 4), len);
      }
      break;
    default:
      break;
  }
  return k;
}

int sort_key_cmp(const ValueSortKey& a, const ValueSortKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  switch (a.kind) {
    case 1:
      // Two Integers compare as they are; their decimals are the same values.
      if (a.whole && b.whole) return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
      return dcbcmp(&a.number, &b.number);
    case 2: return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    case 3: {
      int c = a.text.compare(b.text);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case 4:
      // Length decides first: a 2-byte binary sorts before a 3-byte one whatever its bytes.
      if (a.bytes.size() != b.bytes.size()) return a.bytes.size() < b.bytes.size() ? -1 : 1;
      return a.bytes < b.bytes ? -1 : a.bytes == b.bytes ? 0 : 1;
    default: return 0;
  }
}

}  // namespace tmr
