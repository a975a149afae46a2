// screens_internal.h - what the files of ui/screens share among
// themselves (not for other folders: they include screens.h).
#pragma once

#include <cstring>

#include "core/text/textbuf.h"
#include "ui/screens/screens.h"

namespace tmr {

// ---- key handlers (key_handlers.cpp) ----

constexpr int kKeySlots = 256;
// Empties the table and sets slots 16 (debugger) and 17 (calculator).
void key_reset();

// The pending memory error, or 31 named `who` when none was recorded.
inline int scr_memerr(const char* who) { return err_last() != 0 ? -err_last() : seterr(E_NOMEM, who); }

// src into dst (size bytes), cut and terminated.
inline void scr_copy(char* dst, size_t size, const char* src) {
  size_t n = 0;
  while (n + 1 < size && src != nullptr && src[n] != '\0') {
    dst[n] = src[n];
    ++n;
  }
  if (size > 0) dst[n] = '\0';
}

// n zeroed records (at least one) in zone z, null when the zone refuses.
template <typename T>
T* zalloc(ZoneHandle z, int n) {
  void* m = tmg_malloc(z, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
  if (m != nullptr) std::memset(m, 0, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
  return static_cast<T*>(m);
}

// ---- buffers (screen_sysvars.cpp) ----

// The buffers of a binary value entered and of long field values, made at
// the first call (4096 bytes each, in zones of their own); text is null
// when that failed (the memory error recorded).
TextBuf* scr_binbuf();
TextBuf* scr_longbuf();
// A text into a plain-storage field of `size` bytes (zero-filled).
void scr_sv_set(char* field, int size, const char* text);

}  // namespace tmr
