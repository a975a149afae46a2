// unit_header.cpp - reading the header line of compiled files and sources.
//
// NOTES
// The parse never reads past the line it is given: every skip and number
// stops at its end. Version numbers are 16-bit; longer digit runs keep
// their low 16 bits.
#include "core/units/unit_header.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"

namespace tmr {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A cursor over one line.
struct Line {
  const char* p;
  const char* end;
  bool at(char c) const { return p < end && *p == c; }
  void skip_blanks() {
    while (p < end && blank(*p)) ++p;
  }
  void skip(int n) { p = end - p < n ? end : p + n; }
  bool digit() const { return p < end && *p >= '0' && *p <= '9'; }
  int16_t number() {
    uint32_t v = 0;
    while (digit()) v = (v * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xffff;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
  }
  // Moves past the next "." of the line, or stays when there is none.
  void past_dot() {
    const void* dot = std::memchr(p, '.', static_cast<size_t>(end - p));
    if (dot != nullptr) p = static_cast<const char*>(dot) + 1;
  }
};

void read_version(Line& l, UnitHeader* h) {
  if (l.at('%')) {
    h->version[0] = -1;
    l.skip(3);
    return;
  }
  h->version[0] = l.number();
  for (int k = 1; k < 4; ++k) {
    l.past_dot();
    h->version[k] = l.number();
  }
}

// Copies at most `max` bytes of text from the cursor, after blanks, into
// `out` (max + 1 bytes), stopping at a zero byte.
void copy_text(Line l, char* out, int max) {
  l.skip_blanks();
  int n = 0;
  while (n < max && l.p < l.end && *l.p != 0) out[n++] = *l.p++;
  out[n] = 0;
}

// Reads the rest of a line up to its line feed (not kept) into `buf`,
// keeping the first kHeaderLineMax bytes. Returns the bytes kept, or a
// read error.
int read_line(int slot, char* buf) {
  int n = 0;
  for (;;) {
    char c;
    int r = tmf_getc(slot, &c);
    if (r < 0) return r;
    if (r == 0 || c == '\n') {
      // A carriage return before the line feed belongs to the line end
      // (sources written with Windows line ends).
      if (c == '\n' && n > 0 && n < kHeaderLineMax && buf[n - 1] == '\r') --n;
      break;
    }
    if (n < kHeaderLineMax) buf[n++] = c;
  }
  buf[n] = 0;
  return n;
}

const char* header_path_of(int slot) {
  const char* p = tmf_name(slot);
  return p != nullptr ? p : "";
}

int read_trailer(int slot, UnitHeader* h) {
  uint8_t t[kHeaderTrailer];
  int got = tmf_fread(slot, t, kHeaderTrailer);
  if (got < 0) return got;
  if (got > 0 && got < kHeaderTrailer) return seterr(E_FORMAT, header_path_of(slot));
  if (got == 0) return 1;
  h->format = static_cast<int16_t>(wire_get16u(t + 4));
  h->entry = wire_get16u(t + 6);
  Line l{reinterpret_cast<const char*>(t), reinterpret_cast<const char*>(t) + 4};
  copy_text(l, h->text, 4);
  return 1;
}

int read_source_end(int slot, UnitHeader* h) {
  h->format = 1;
  char c;
  int r = tmf_getc(slot, &c);
  if (r <= 0) return r < 0 ? r : 1;
  if (h->type == 'V' && c == '#') {
    char line[kHeaderLineMax + 1];
    int n = read_line(slot, line);
    if (n < 0) return n;
    copy_text(Line{line, line + n}, h->text, 4);
    return 2;
  }
  r = tmf_ungetc(slot, c);
  return r < 0 ? r : 1;
}

}  // namespace

int hdr_line(const char* line, int n, UnitHeader* h, const char* name) {
  if (n > kHeaderLineMax) n = kHeaderLineMax;
  if (n < 0) n = 0;
  Line l{line, line + n};
  l.skip_blanks();
  if (l.end - l.p < 7 || std::memcmp(l.p, "<Tmr", 4) != 0 || l.p[6] != '>')
    return seterr(E_FORMAT, name);
  h->type = l.p[4];
  h->subtype = l.p[5];
  l.p += 7;
  l.skip_blanks();
  if (l.at('@'))
    l.skip(4);
  else if (l.at('%'))
    l.skip(3);
  l.skip_blanks();
  read_version(l, h);  // leaves the cursor after the last number's digits
  copy_text(l, h->title, kHeaderLineMax);
  return 0;
}

int rd_hdr(int slot, UnitHeader* h) {
  std::memset(h, 0, sizeof *h);
  char c;
  int r = tmf_getc(slot, &c);
  if (r < 0) return r;
  if (r == 0) return seterr(E_FORMAT, header_path_of(slot));
  if (c != '#') {
    h->type = '?';
    h->subtype = 'L';
    h->version[0] = -1;
    r = tmf_ungetc(slot, c);
    return r < 0 ? r : 0;
  }
  char line[kHeaderLineMax + 1];
  int n = read_line(slot, line);
  if (n < 0) return n;
  r = hdr_line(line, n, h, header_path_of(slot));
  if (r < 0) return r;
  if (h->type >= 'a' && h->type <= 'z') return read_trailer(slot, h);
  return read_source_end(slot, h);
}

}  // namespace tmr
