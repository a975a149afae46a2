// lexer_input.cpp - the lexer's input: a text in memory or a source file.
//
// lex_text and opn_src choose the input; the lexer then scans the bytes in
// the input's buffer (lexer_input.h). When a look reaches the end of the
// bytes held, lexin_more moves the current token's bytes and the rest to
// the head of the buffer and fills it behind them, from the text or with
// reads of the source file's slot as large as the room left.
//
// NOTES
// - A text is read up to its terminating zero, then one line end is
//   delivered, then the end.
// - A source file's read error ends the input and is kept for lex_next.
//   A carriage return before a line feed is dropped, as Windows text mode
//   read sources; one that ends a read waits for the next byte.
// - Only a regular file opens as a source (a FIFO is refused, never
//   waited on).
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "lang/parse/lexer.h"
#include "lang/parse/lexer_input.h"

namespace tmr {

constinit LexInput g_lexin;

namespace {

LexInput& lexin = g_lexin;

// The rest of the text after `at`, then its line end, into the room left.
void take_text_in() {
  unsigned char* at = const_cast<unsigned char*>(lexin.lim);
  size_t room = static_cast<size_t>(lexin.buf + kLexBuffer - at);
  size_t n = static_cast<size_t>(lexin.text_end - lexin.text);
  if (n > room) n = room;
  std::memcpy(at, lexin.text, n);
  lexin.text += n;
  at += n;
  if (lexin.text == lexin.text_end && at < lexin.buf + kLexBuffer) {
    *at++ = '\n';
    lexin.eol_sent = true;
    lexin.done = true;
  }
  lexin.lim = at;
}

// One read of the source file into the room left (at least 2 bytes), its
// carriage returns before line feeds dropped.
void read_source_in() {
  unsigned char* at = const_cast<unsigned char*>(lexin.lim);
  unsigned char* from = at;  // first byte to look at for carriage returns
  if (lexin.cr_held) *at++ = '\r';
  int room = static_cast<int>(lexin.buf + kLexBuffer - at);
  int r = tmf_fread(lexin.slot, at, room);
  if (r <= 0) {
    // The end, or a read error (kept): a carriage return held is a byte.
    if (r < 0) lexin.error = r;
    lexin.cr_held = false;
    lexin.done = true;
    lexin.lim = at;
    return;
  }
  unsigned char* end = at + r;
  lexin.cr_held = end[-1] == '\r';
  if (lexin.cr_held) --end;
  unsigned char* to = from;
  for (unsigned char* s = from; s < end;) {
    unsigned char* cr = static_cast<unsigned char*>(std::memchr(s, '\r', static_cast<size_t>(end - s)));
    unsigned char* stop = cr != nullptr ? cr : end;
    if (to != s) std::memmove(to, s, static_cast<size_t>(stop - s));
    to += stop - s;
    if (cr == nullptr) break;
    // A carriage return before the last byte: dropped before a line feed.
    if (cr[1] != '\n') *to++ = '\r';
    s = cr + 1;
  }
  lexin.lim = to;
}

}  // namespace

int lexin_more(int k) {
  // The bytes kept: from the token's start while the token is short enough
  // to be kept, else from the next byte.
  const unsigned char* keep = lexin.p;
  if (lexin.tok != nullptr && lexin.tok <= lexin.p && lexin.p - lexin.tok <= kLexMaxToken)
    keep = lexin.tok;
  else
    lexin.tok = nullptr;  // too long to be kept: refused by its rule
  while (!lexin.done && lexin.lim - lexin.p <= k) {
    if (keep != lexin.buf) {
      size_t held = static_cast<size_t>(lexin.lim - keep);
      std::memmove(lexin.buf, keep, held);
      std::ptrdiff_t by = keep - lexin.buf;
      lexin.base += by;
      lexin.p -= by;
      if (lexin.tok != nullptr) lexin.tok = lexin.buf;
      lexin.lim = lexin.buf + held;
      keep = lexin.buf;
    }
    if (lexin.text != nullptr) {
      take_text_in();
    } else if (lexin.slot != 0) {
      read_source_in();
    } else {
      lexin.done = true;
    }
  }
  return lexin.lim - lexin.p > k ? lexin.p[k] : kLexEnd;
}

namespace {

// An empty window at input offset 0, the first byte at (line, col).
void clear_window(int line, int col) {
  lexin.p = lexin.lim = lexin.tok = lexin.buf;
  lexin.base = 0;
  lexin.line = line;
  lexin.line_at = 1 - col;
  lexin.item_start = true;
  lexin.cr_held = false;
  lexin.eol_sent = false;
  lexin.error = 0;
}

}  // namespace

void lex_text(const char* text, int start) {
  if (text == nullptr) text = "";
  int n = static_cast<int>(std::strlen(text));
  if (start < 0) start = 0;
  if (start > n) start = n;
  lexin.text = text + start;
  lexin.text_end = text + n;
  clear_window(1, start + 1);
  lexin.done = false;
}

void cls_src() {
  if (lexin.slot != 0) tmf_close(lexin.slot);
  lexin.slot = 0;
  lexin.text = lexin.text_end = nullptr;
  clear_window(1, 1);
  lexin.done = true;
}

int opn_src(ZoneHandle zone, const FileRef& file, int type) {
  cls_src();
  // Only a regular file is a source: opening a FIFO would wait for a
  // writer, and a device never ends.
  if (tmf_stat(file, 0) > 0) {
    int64_t mode = tmf_stat(file, 1);
    if (mode >= 0 && !sys_mode_regular(mode)) {
      if (zone != tmg_dzone()) tmg_free(zone);
      return seterr(E_FORMAT, file.full);
    }
  }
  int slot = tmf_open(zone, file, "r");
  if (slot < 0) return slot;
  UnitHeader h;
  int lines = rd_hdr(slot, &h);
  if (lines >= 0 && h.type != type && h.type != '?') {
    char name[256];
    const char* full = tmf_name(slot);
    std::strncpy(name, full != nullptr ? full : "", sizeof name - 1);
    name[sizeof name - 1] = '\0';
    tmf_close(slot);
    return seterr(E_FORMAT, name);
  }
  if (lines < 0) {
    tmf_close(slot);
    return lines;
  }
  lexin.slot = slot;
  clear_window(lines + 1, 1);
  lexin.done = false;
  return 0;
}

void lex_reset() {
  // The input goes on from the next byte not taken, as line 1, column 1.
  lexin.line = 1;
  lexin.line_at = lexin_offset();
  lexin.item_start = true;
}

void lex_pos(int* line, int* col) {
  if (line != nullptr) *line = lexin_line();
  if (col != nullptr) *col = lexin_col();
}

}  // namespace tmr
