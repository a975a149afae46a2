// archive_entry.cpp - reading an entry header and a section of the
// archive's data file.
//
// The entry header is read as the archive writer lays it out
// (atx_format.h): the header line, the second text line, the trailer unless
// the type letter is upper case, the chain links W1 and W2, the twelve
// positions, then V2, V3 and V1, each exactly 4 bytes and a line feed.
//
// NOTES
// - The three values are binary: each is read as 4 bytes, never as a line,
//   since any of its bytes may be 0x0A.
// - A text line is read up to its line feed whatever its length; its first
//   255 bytes are kept. A line cut by the end of the file is a damaged
//   entry (error 19), as is any binary part cut short.
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/units/atx_format.h"
#include "core/units/section.h"
#include "core/mem/mem.h"
#include "core/units/unit_header.h"

namespace tmr {

namespace {

// Reads exactly n bytes: 0, error 19 named by the source when fewer come,
// or the read error.
int read_exact(AtxSource& src, void* buf, int n) {
  int got = src.read(buf, n);
  if (got < 0) return got;
  if (got < n) return seterr(E_FORMAT, src.name());
  return 0;
}

// Reads a line up to its line feed (not kept) into `out` (256 bytes),
// keeping the first 255 bytes. Returns the bytes kept; error 19 when the
// end of the source comes first; read errors.
int read_line(AtxSource& src, char* out) {
  int n = 0;
  for (;;) {
    char c;
    int got = src.read(&c, 1);
    if (got < 0) return got;
    if (got == 0) return seterr(E_FORMAT, src.name());
    if (c == '\n') break;
    if (n < kAtxLineMax) out[n++] = c;
  }
  out[n] = 0;
  return n;
}

// The trailer text: its first bytes after blanks, up to a zero byte, at
// most 4 characters.
void trailer_text(const uint8_t* t, char out[5]) {
  int i = 0;
  while (i < 4 && (t[i] == ' ' || t[i] == '\t')) ++i;
  int n = 0;
  while (i < 4 && t[i] != 0) out[n++] = static_cast<char>(t[i++]);
  out[n] = 0;
}

bool upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The header line after its "#".
int read_header_line(AtxSource& src, AtxHead* h) {
  char line[kAtxLineMax + 1];
  int n = read_line(src, line);
  if (n < 0) return n;
  UnitHeader uh{};
  int r = hdr_line(line, n, &uh, src.name());
  if (r < 0) return r;
  std::memcpy(h->version, uh.version, sizeof h->version);
  h->type = uh.type;
  h->subtype = uh.subtype;
  std::memcpy(h->title, uh.title, sizeof h->title);
  h->title[sizeof h->title - 1] = 0;
  return 0;
}

// Everything after the second text line.
int read_binary_part(AtxSource& src, AtxHead* h) {
  if (upper_letter(h->type)) {
    h->format = 1;
  } else {
    uint8_t t[kAtxTrailer];
    int r = read_exact(src, t, kAtxTrailer);
    if (r < 0) return r;
    trailer_text(t, h->text);
    h->format = static_cast<int16_t>(wire_get16u(t + 4));
    h->entry = wire_get16u(t + 6);
  }
  uint8_t b[kAtxLinks + kAtxPositionBytes];
  int r = read_exact(src, b, sizeof b);
  if (r < 0) return r;
  h->w1 = wire_get32u(b);
  h->w2 = wire_get32u(b + 4);
  for (int i = 0; i < kAtxPositions; ++i) h->pos[i] = wire_get32u(b + kAtxLinks + 4 * i);
  uint8_t v[kAtxValues * kAtxValueLine];
  r = read_exact(src, v, sizeof v);
  if (r < 0) return r;
  for (int i = 0; i < kAtxValues; ++i) {
    if (v[i * kAtxValueLine + 4] != '\n') return seterr(E_FORMAT, src.name());
  }
  h->v2 = wire_get32u(v);
  h->v3 = wire_get32u(v + kAtxValueLine);
  h->v1 = wire_get32u(v + 2 * kAtxValueLine);
  return 0;
}

}  // namespace

int hda_read(AtxSource& src, AtxHead* h, int64_t position) {
  std::memset(h, 0, sizeof *h);
  if (position < 0) return seterr(E_INVALID, "get_hda");
  int r = src.seek(position);
  if (r < 0) return r;
  char c;
  int got = src.read(&c, 1);
  if (got < 0) return got;
  if (got == 0) return seterr(E_FORMAT, src.name());
  if (c != '#') {
    h->type = '?';
    h->subtype = 'L';
    h->version[0] = -1;
    r = src.seek(position);
    return r < 0 ? r : 0;
  }
  if ((r = read_header_line(src, h)) < 0) return r;
  if ((r = read_line(src, h->line2)) < 0) return r;
  if ((r = read_binary_part(src, h)) < 0) return r;
  h->lines = 1;
  return 1;
}

int sec_read(AtxSource& src, uint8_t** buf, int* length, ZoneHandle zone) {
  uint8_t head[kSectionHead];
  int r = read_exact(src, head, kSectionHead);
  if (r < 0) return r;
  int count = sec_head_get(head, length);
  if (count == 0) return 0;
  r = sec_body_room(zone, buf, *length);
  if (r < 0) return r;
  r = read_exact(src, *buf, *length);
  return r < 0 ? r : count;
}

int get_hda(int fn, AtxHead* h, int64_t position) {
  AtxFileSource src(fn, atx_file_name(fn));
  return hda_read(src, h, position);
}

int atx_rdsec(int fn, uint8_t** buf, int* length, ZoneHandle zone) {
  AtxFileSource src(fn, atx_file_name(fn));
  int r = sec_read(src, buf, length, zone);
  if (r < 0) {
    tmg_free(zone);
    set_err_last(static_cast<int16_t>(-r));
  }
  return r;
}

}  // namespace tmr
