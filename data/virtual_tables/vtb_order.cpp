// vtb_order.cpp - sorting a virtual table's records by a declared key.
//
// NOTES
// Numbers compare as decimals (a double through its significant digits),
// so that the order is total and the sort's comparison consistent.
#include "data/virtual_tables/vtb_order.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "core/mem/error.h"
#include "core/text/wstring.h"
#include "core/values/decimal.h"
#include "core/wire/wire_bytes.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

constexpr int kMaxParts = 16;

struct SortKey {
  int kind = 0;  // 0 none, 1 number, 2 date, 3 text, 4 binary
  Decimal number{};
  int32_t date = 0;
  std::u16string text;
  std::string bytes;
};

SortKey make_key(TypedValue* v) {
  SortKey k;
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
      if (v->binary != nullptr && v->integer >= 4) {
        int32_t len = wire_get32(v->binary);
        if (len > 0 && len <= v->integer - 4)
          k.bytes.assign(reinterpret_cast<const char*>(v->binary + 4), static_cast<size_t>(len));
      }
      break;
    default:
      break;
  }
  return k;
}

int cmp_key(const SortKey& a, const SortKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  switch (a.kind) {
    case 1: return dcbcmp(&a.number, &b.number);
    case 2: return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    case 3: return a.text < b.text ? -1 : a.text == b.text ? 0 : 1;
    case 4:
      if (a.bytes.size() != b.bytes.size()) return a.bytes.size() < b.bytes.size() ? -1 : 1;
      return a.bytes < b.bytes ? -1 : a.bytes == b.bytes ? 0 : 1;
    default: return 0;
  }
}

}  // namespace

int vtb_order(int32_t* order, int32_t n, int nparts, const uint8_t* desc, VtbPartFn load,
              void* ctx) {
  if (nparts > kMaxParts || nparts < 0) return seterr(E_NINDEX, "vtb_order");
  std::vector<SortKey> keys(static_cast<size_t>(n) * static_cast<size_t>(nparts));
  for (int32_t r = 0; r < n; r++) {
    for (int p = 0; p < nparts; p++) {
      TypedValue v{};
      if (load(ctx, r, p, &v) < 0) {
        raz_err();
      } else {
        keys[static_cast<size_t>(r) * nparts + p] = make_key(&v);
      }
      tmp_free(&v);
    }
  }
  std::iota(order, order + n, 0);
  std::sort(order, order + n, [&](int32_t a, int32_t b) {
    for (int p = 0; p < nparts; p++) {
      int c = cmp_key(keys[static_cast<size_t>(a) * nparts + p], keys[static_cast<size_t>(b) * nparts + p]);
      if (c != 0) return desc[p] ? c > 0 : c < 0;
    }
    return a < b;
  });
  for (int32_t i = 0; i < n; i++) order[n + i] = order[n - 1 - i];
  return 0;
}

}  // namespace tmr
