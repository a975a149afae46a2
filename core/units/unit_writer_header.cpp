// unit_writer_header.cpp - the header line and trailer of a compiled-unit
// file.
//
//   "#<Tmr" type subtype ">@(#)" version title LF [trailer]
//
// The version is "%I% " (the unexpanded version keyword) when the first
// version number is negative, else the four numbers in decimal joined by
// "." and followed by a blank. The trailer (8 bytes, big-endian) follows
// unless the type letter is an upper-case letter: the text's 4 bytes
// NUL-padded, the format version, the entry word.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/units/unit_writer.h"
#include "core/units/unit_writer_internal.h"

namespace tmr {

namespace {

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

std::string version_text(const UnitHeader* h) {
  if (h->version[0] < 0) return "%I% ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d ", h->version[0], h->version[1],
                h->version[2], h->version[3]);
  return buf;
}

}  // namespace

int wr_hdr(int slot, const UnitHeader* h) {
  if (h == nullptr) return seterr(E_INVALID, "wr_hdr");
  std::string line = "#<Tmr";
  line += h->type;
  line += h->subtype;
  line += ">@(#)";
  line += version_text(h);
  line.append(h->title, strnlen(h->title, sizeof h->title));
  line += '\n';
  if (!upper_letter(h->type)) {
    char trailer[kHeaderTrailer] = {};
    std::memcpy(trailer, h->text, strnlen(h->text, 4));
    trailer[4] = static_cast<char>((h->format >> 8) & 0xff);
    trailer[5] = static_cast<char>(h->format & 0xff);
    trailer[6] = static_cast<char>(h->entry >> 8);
    trailer[7] = static_cast<char>(h->entry & 0xff);
    line.append(trailer, sizeof trailer);
  }
  return uw_write(slot, line.data(), static_cast<int>(line.size()));
}

}  // namespace tmr
