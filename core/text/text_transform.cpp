// text_transform.cpp - UCS-2 copies that change the text: blank handling
// (`stutrm`), character mapping (`wtrans`) and character entities
// (`stutoent`).
//
// NOTES: `stutrm` and `wtrans` never write ahead of what they read, so the
// destination may be the source itself.
#include <cstdio>

#include "core/text/text.h"

namespace tmr {

int stutrm(char16_t* dest, const char16_t* src, int mode) {
  const char16_t kBlank = u' ';
  if (mode != 1 && mode != 5) {
    while (*src == kBlank) ++src;
  }
  int n = 0;
  bool in_blank = false;
  for (; *src != 0; ++src) {
    char16_t c = *src;
    if (c == kBlank) {
      if (mode == 3) break;
      if (mode == 4) continue;
      if (mode == 5 && in_blank) continue;
    }
    in_blank = (c == kBlank);
    dest[n++] = c;
  }
  if (mode == 1 || mode == 2) {
    while (n > 0 && dest[n - 1] == kBlank) --n;
  }
  dest[n] = 0;
  return n;
}

int wtrans(char16_t* dest, const char16_t* src, const char16_t* from,
           const char16_t* to) {
  int n = 0;
  int to_len = (from != nullptr && to != nullptr) ? stulen(to) : 0;
  for (; *src != 0; ++src) {
    char16_t c = *src;
    if (from == nullptr) {
      dest[n++] = c < 256 ? char_fold[c] : c;
      continue;
    }
    int p = 0;
    for (int i = 0; i < 255 && from[i] != 0; ++i) {
      if (from[i] == c) {
        p = i + 1;
        break;
      }
    }
    if (p == 0) {
      dest[n++] = c;
    } else if (p <= to_len) {
      dest[n++] = to[p - 1];
    }
  }
  dest[n] = 0;
  return n;
}

int stutoent(char* dest, const char16_t* src, int n, int* consumed) {
  int written = 0;
  int taken = 0;
  if (n > 0) {
    for (; src[taken] != 0; ++taken) {
      char16_t c = src[taken];
      if (c < 128) {
        if (written + 1 > n - 1) break;
        dest[written++] = static_cast<char>(c);
      } else {
        char ent[16];
        int len = std::snprintf(ent, sizeof ent, "&#%d;", static_cast<int>(c));
        if (written + len > n - 1) break;
        for (int i = 0; i < len; ++i) dest[written++] = ent[i];
      }
    }
    dest[written] = '\0';
  }
  if (consumed != nullptr) *consumed = taken;
  return written;
}

}  // namespace tmr
