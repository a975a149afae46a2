// typed_value_size.cpp - field sizes, size codes and evaluation types of
// the storage types.
//
// NOTES: the long types (380, 381) have fields of 2^(k+10) bytes; their size
// codes stop at kLongSizeCodeMax so that every size fits a signed 32-bit
// count. A size code beyond it has no field (0), as an unknown type.
#include "core/mem/mem.h"
#include "core/values/typed_value.h"
#include "core/values/typed_value_internal.h"

namespace tmr {

int valsiz(int type, int k) {
  switch (type) {
    case VT_BYTE: return 1;
    case VT_SHORT: return 2;
    case VT_INT: return 4;
    case VT_DECIMAL: return k == 0 ? kDecRawSize : k;
    case VT_FLOAT: return 4;
    case VT_DOUBLE: return 8;
    case VT_TEXT8: return k;
    case VT_DATE: return k == 0 ? 4 : k;
    case VT_PACKED: return k >> 4;
    case VT_TEXTZ: return k + 1;
    case VT_TEXT16: return 2 * k + 2;
    case VT_BINARY:
    case VT_LONGTEXT: return static_cast<int>(long_capacity(k));
    default: return 0;
  }
}

int sizcod(int type, int bytes) {
  switch (type) {
    case VT_DECIMAL: return bytes == kDecRawSize ? 0 : bytes;
    case VT_TEXT8: return bytes;
    case VT_DATE: return bytes == 4 ? 0 : bytes;
    case VT_PACKED: return bytes * 16;
    case VT_TEXTZ: return bytes - 1;
    case VT_TEXT16: return (bytes - 2) / 2;
    case VT_BINARY:
    case VT_LONGTEXT: {
      int k = 0;
      while ((int64_t{1024} << k) < bytes) ++k;
      return k;
    }
    default: return 0;
  }
}

int typconv(int type) {
  switch (type) {
    case VT_BYTE: case VT_SHORT: case VT_INT: return VT_INT;
    case VT_DECIMAL: case VT_PACKED: return VT_DECIMAL;
    case VT_FLOAT: case VT_DOUBLE: return VT_DOUBLE;
    case VT_TEXT8: case VT_TEXTZ: case VT_TEXT16: case VT_LONGTEXT: return VT_LONGTEXT;
    case VT_DATE: return VT_DATE;
    case VT_BINARY: return VT_BINARY;
    default: return seterr(E_INVALID, "typconv");
  }
}

int hvalsz(const uint8_t* field) { return valsiz(field[0] + 256, field[1]) + 2; }

}  // namespace tmr
