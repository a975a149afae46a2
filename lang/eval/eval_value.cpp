// eval_value.cpp - value helpers of the evaluator: negation, truth
// conversion, the text object of a result and the release of temporaries.
#include <climits>

#include "core/mem/mem.h"
#include "core/text/wstring_pool.h"
#include "lang/eval/eval.h"

namespace tmr {

int neg_val(TypedValue* v) {
  switch (v->type) {
    case VT_INT:
      if (v->integer == INT32_MIN) {
        // 2147483648 has no integer form: it becomes a Decimal, as other
        // integer results that leave the range do.
        lngdcb(&v->decimal, v->integer);
        dcbneg(&v->decimal);
        v->type = VT_DECIMAL;
      } else {
        v->integer = -v->integer;
      }
      return 0;
    case VT_DECIMAL:
      dcbneg(&v->decimal);
      return 0;
    case VT_DOUBLE:
      v->real = -v->real;
      return 0;
    default:
      return seterr(E_TYPE, "");
  }
}

int tobool(TypedValue* v) {
  bool zero;
  switch (v->type) {
    case VT_INT:
      zero = v->integer == 0;
      break;
    case VT_DECIMAL:
      zero = v->decimal.count == 0;
      break;
    case VT_DOUBLE:
      zero = v->real == 0.0;
      break;
    default:
      return seterr(E_TYPE, "");
  }
  v->type = VT_INT;
  v->integer = zero ? 0 : 1;
  return zero ? 1 : 0;
}

void tmp_free_text(TypedValue* v) {
  wst_give(v->text);
  v->text = nullptr;
}

int val_text(TypedValue* v, int room) {
  if (v->text != nullptr) return 0;
  v->text = wst_take(room);
  if (v->text != nullptr) return 0;
  int last = err_last();
  return last > 0 ? -last : seterr(E_NOMEM, "");
}

}  // namespace tmr
