// utf8_zone.cpp - converting a whole UCS-2 text to UTF-8 into a growing
// zone buffer (`wtou8z`).
//
// NOTES: the buffer grows by 255 bytes each time the conversion stops
// short, as the callers size their first buffer for the usual text.
#include "core/mem/mem.h"
#include "core/text/utf8.h"

namespace tmr {

int wtou8z(char** buf, int offset, const char16_t* src, int* capacity,
           ZoneHandle zone) {
  constexpr int kStep = 255;
  if (*buf == nullptr) {
    int size = *capacity > offset ? *capacity : offset + kStep;
    void* p = tmg_malloc(zone, static_cast<size_t>(size));
    if (p == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "wtou8z");
    *buf = static_cast<char*>(p);
    *capacity = size;
  }
  int total = 0;
  for (;;) {
    int chars = 0;
    int w = wtou8(*buf + offset + total, src, *capacity - offset - total, &chars);
    total += w;
    src += chars;
    if (*src == 0 && *capacity - offset - total > 0) return total;
    void* p = tmg_realloc(zone, *buf, static_cast<size_t>(*capacity) + kStep);
    if (p == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "wtou8z");
    *buf = static_cast<char*>(p);
    *capacity += kStep;
  }
}

}  // namespace tmr
