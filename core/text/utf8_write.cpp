// utf8_write.cpp - writing UTF-8 from UCS-2, big-endian UCS-2 and 8-bit
// text (`u8put`, `atou8`, `wtou8`, `btou8`).
//
// NOTES: each UCS-2 unit is written on its own (surrogates included, as the
// 3-byte form of their value). A converter stops before a character that
// would not fit with the terminator, so the output always ends on a whole
// character.
#include "core/text/utf8.h"

namespace tmr {

namespace {

// Converts characters from `next` (which yields 0 at the end) into dest.
template <class Next>
int convert(char* dest, int room, int* count, Next next) {
  int written = 0;
  int chars = 0;
  if (room > 0) {
    for (char16_t c; (c = next()) != 0; ++chars) {
      int k = u8put(dest + written, room - 1 - written, c);
      if (k == 0) break;
      written += k;
    }
    dest[written] = '\0';
  }
  if (count != nullptr) *count = chars;
  return written;
}

}  // namespace

int u8put(char* dest, int room, char16_t c) {
  if (c < 0x80) {
    if (room < 1) return 0;
    dest[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    if (room < 2) return 0;
    dest[0] = static_cast<char>(0xC0 | (c >> 6));
    dest[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (room < 3) return 0;
  dest[0] = static_cast<char>(0xE0 | (c >> 12));
  dest[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  dest[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

int atou8(char* dest, const char* src8, int room, int* count) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src8);
  return convert(dest, room, count, [&s]() -> char16_t { return *s != 0 ? *s++ : 0; });
}

int wtou8(char* dest, const char16_t* src, int room, int* count) {
  return convert(dest, room, count, [&src]() -> char16_t { return *src != 0 ? *src++ : 0; });
}

int btou8(char* dest, const void* src, int room, int* count) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  return convert(dest, room, count, [&s]() -> char16_t {
    char16_t c = static_cast<char16_t>((s[0] << 8) | s[1]);
    if (c != 0) s += 2;
    return c;
  });
}

}  // namespace tmr
