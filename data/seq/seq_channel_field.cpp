// seq_channel_field.cpp - reading one text field of a record (rd_field).
//
// A field ends at the field separator, at the record separator, at the end
// of the file, or - when there is no field separator - once it holds its
// width in characters. Bytes are decoded one character at a time: with
// encoding 50 each byte is a character, otherwise UTF-8 sequences of 1 to
// 3 bytes; a fourth byte held without a character is refused (error 50).
//
// NOTES
// - The separators are matched on bytes at character boundaries only.
// - With a two-byte record separator whose first byte is not followed by
//   the second, the first byte is data and the byte after it is read as
//   the next byte of the field.
#include "core/mem/mem.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"

namespace tmr {

namespace {

// The state of one field being read.
struct Field {
  const char* name;
  char16_t* out;
  int max;
  int stored = 0;
  int enc = 0;
  char fs = 0;
  char rs[2] = {};
  unsigned char held[3] = {};
  int nheld = 0;

  // Stores a decoded character. Returns 1 when the field has reached its
  // width (fixed-width fields), else 0.
  int put(char16_t ch) {
    if (stored >= max) return 0;
    out[stored++] = ch;
    return stored == max && fs == '\0' ? 1 : 0;
  }

  // Adds one byte. Returns 1 when the field is complete by its width, 0 to
  // go on, or error 50 for a sequence that is not UTF-8.
  int decode(unsigned char b) {
    if (enc == kEncByte) return put(b);
    if (nheld == 3) return seterr(E_BOUNDS, name);  // a fourth byte held
    held[nheld++] = b;
    char16_t ch;
    if (nheld == 1 && b < 0x80) {
      ch = b;
    } else if (nheld == 2 && (held[0] & 0xE0) == 0xC0) {
      ch = static_cast<char16_t>(((held[0] & 0x1F) << 6) | (held[1] & 0x3F));
    } else if (nheld == 3 && (held[0] & 0xF0) == 0xE0) {
      ch = static_cast<char16_t>(((held[0] & 0x0F) << 12) | ((held[1] & 0x3F) << 6) |
                                 (held[2] & 0x3F));
    } else {
      return 0;
    }
    nheld = 0;
    return put(ch);
  }

  int end(int result) {
    out[stored] = u'\0';
    return result;
  }
};

}  // namespace

int rd_field(const char* name, char16_t* out, int max, int* recend) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  Field f{name, out, max < 0 ? 0 : max};
  f.enc = chn_enc(c);
  if (f.enc == kEncUcs2) return seterr(E_BOUNDS, name);
  f.fs = chn_fs(c);
  chn_rs(c, f.rs);
  out[0] = u'\0';
  char b = 0;
  int r = rd_byte(name, &b);
  if (f.fs == ' ')
    while (r == 1 && b == ' ') r = rd_byte(name, &b);
  for (;;) {
    if (r < 0) return f.end(r);
    if (r == 0) return f.end(0);
    if (f.nheld == 0) {
      if (f.fs != '\0' && b == f.fs) return f.end(1);
      if (f.fs == '\0' && b == '\0') return f.end(1);
      if (b == f.rs[0]) {
        if (f.rs[0] == '\0' || f.rs[1] == '\0') {
          *recend = 1;
          return f.end(1);
        }
        char b2 = 0;
        r = rd_byte(name, &b2);
        if (r < 0) return f.end(r);
        if (r == 1 && b2 == f.rs[1]) {
          *recend = 1;
          return f.end(1);
        }
        // The first separator byte is data; b2 (if any) is handled next.
        int d = f.decode(static_cast<unsigned char>(b));
        if (d != 0) return f.end(d);
        if (r == 0) return f.end(0);
        b = b2;
        continue;
      }
    }
    int d = f.decode(static_cast<unsigned char>(b));
    if (d != 0) return f.end(d);
    r = rd_byte(name, &b);
  }
}

}  // namespace tmr

