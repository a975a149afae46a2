// code_unit_const.cpp - constants, strings and names stored in a unit.
//
// NOTES
// The string walks of stu and ide are bounded by the pool's count, so a
// pool without its final terminator (never made here; refused at load)
// still cannot be read past.
#include <cstring>

#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/text/text.h"

namespace tmr {

int stfint(CodeUnit* u, int32_t value) { return gc_add(&u->ints, &value, 1); }

int stfdcb(CodeUnit* u, const Decimal* value) {
  for (int i = 1; i <= u->dcb.count; ++i)
    if (dcbcmp(static_cast<const Decimal*>(gc_item(&u->dcb, i)), value) == 0)
      return i;
  return gc_add(&u->dcb, value, 1);
}

// Length of the string at offset `off` of a pool of `count` elements of
// type T, the terminator not counted, bounded by the pool.
template <typename T>
static int pool_strlen(const T* base, int off, int count) {
  int n = 0;
  while (off + n <= count && base[off + n] != 0) ++n;
  return n;
}

static int ustrlen(const char16_t* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

int stfstu(CodeUnit* u, const char16_t* text) {
  int len = ustrlen(text);
  const char16_t* base = reinterpret_cast<const char16_t*>(u->stu.buf);
  for (int off = 1; off <= u->stu.count;) {
    int n = pool_strlen(base, off, u->stu.count);
    if (n == len &&
        std::memcmp(base + off, text, sizeof(char16_t) * static_cast<size_t>(len)) == 0)
      return off;
    off += n + 1;
  }
  return gc_add(&u->stu, text, len + 1);
}

int stfstr(CodeUnit* u, const char* text) {
  char16_t wide[256];
  int r = u8tow(wide, text, 256);
  if (r < 0) return r;
  return stfstu(u, wide);
}

int fndide(const CodeUnit* u, const char* name) {
  size_t len = std::strlen(name);
  const char* base = reinterpret_cast<const char*>(u->ide.buf);
  for (int off = 1; off <= u->ide.count;) {
    int n = pool_strlen(base, off, u->ide.count);
    if (static_cast<size_t>(n) == len && std::memcmp(base + off, name, len) == 0)
      return off;
    off += n + 1;
  }
  return 0;
}

int stfide(CodeUnit* u, const char* name) {
  int off = fndide(u, name);
  if (off > 0) return off;
  return gc_add(&u->ide, name, static_cast<int>(std::strlen(name)) + 1);
}

int stfcla(CodeUnit* u, const ClassRef* ref) { return gc_add(&u->cla, ref, 1); }

int stfcid(CodeUnit* u, const VarRef* ref) { return gc_add(&u->cid, ref, 1); }

}  // namespace tmr
