// lexer_input.cpp - the lexer's input: a text in memory or a source file.
//
// lex_text and opn_src choose the input; the lexer then reads it through a
// look-ahead window of kLexLookahead bytes (lexin_peek, lexin_take), which
// is all the look-ahead its token rules need: a quoted text is a token only
// when its closing quote is on the same line, within the longest token.
//
// NOTES
// - A text is read up to its terminating zero, then one line end is
//   delivered, then the end.
// - A source file is read through its sequential-file slot 4096 bytes at a
//   time into the input's own buffer; a read error ends the input and is
//   kept for lex_next.
//   A carriage return before a line feed is dropped, as Windows text mode
//   read sources.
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

namespace {

struct LexInput {
  const char* text = nullptr;  // the text input, or null
  int pos = 0;                 // next byte of the text
  bool eol_sent = false;       // the line end after the text was delivered
  int slot = 0;                // the source file's slot, or 0
  int first_line = 1;          // line of the first byte after a reset
  int first_col = 1;
  int error = 0;               // read error of the source file
  int ahead[kLexLookahead] = {};  // ring of bytes looked at, not taken
  int head = 0;                // ring index of the next byte
  int count = 0;               // bytes held in the ring
  int line = 1;
  int col = 1;
  bool item_start = true;      // at the start of an item (lexer.cpp)
  int bpos = 0;                // next byte of buf
  int bfill = 0;               // bytes held in buf
  char buf[4096] = {};         // bytes of the source file read ahead (last:
                               // the fields above share one page)
};

// Set up by the compiler, not at start: a session that compiles nothing
// never touches it.
constinit LexInput in;

// Refills the read-ahead of the source file: false at its end or on a
// read error (kept for lex_next).
bool fill_buffer() {
  int r = tmf_fread(in.slot, in.buf, static_cast<int>(sizeof in.buf));
  if (r < 0) in.error = r;
  in.bpos = 0;
  in.bfill = r > 0 ? r : 0;
  return in.bfill > 0;
}

// The next byte of the source file, taken, or kLexEnd.
int file_byte() {
  if (in.bpos >= in.bfill && (in.error != 0 || !fill_buffer())) return kLexEnd;
  return static_cast<unsigned char>(in.buf[in.bpos++]);
}

// The next byte of the source file, not taken, or kLexEnd.
int file_byte_ahead() {
  if (in.bpos >= in.bfill && (in.error != 0 || !fill_buffer())) return kLexEnd;
  return static_cast<unsigned char>(in.buf[in.bpos]);
}

// The next byte from the source itself, or kLexEnd.
int source_byte() {
  if (in.text != nullptr) {
    unsigned char c = static_cast<unsigned char>(in.text[in.pos]);
    if (c != 0) {
      ++in.pos;
      return c;
    }
    if (!in.eol_sent) {
      in.eol_sent = true;
      return '\n';
    }
    return kLexEnd;
  }
  if (in.slot == 0 || in.error != 0) return kLexEnd;
  int c = file_byte();
  if (c == '\r' && file_byte_ahead() == '\n') {
    // Read as text mode did: a carriage return before a line feed is part
    // of the line end.
    ++in.bpos;
    return '\n';
  }
  return c;
}

void clear_window() {
  in.head = 0;
  in.count = 0;
  in.item_start = true;
  in.line = in.first_line;
  in.col = in.first_col;
}

}  // namespace

int lexin_peek(int k) {
  while (in.count <= k) {
    int c = source_byte();
    if (c == kLexEnd) return kLexEnd;
    in.ahead[(in.head + in.count) % kLexLookahead] = c;
    ++in.count;
  }
  return in.ahead[(in.head + k) % kLexLookahead];
}

void lexin_take() {
  int c = lexin_peek(0);
  if (c == kLexEnd) return;
  in.head = (in.head + 1) % kLexLookahead;
  --in.count;
  if (c == '\n') {
    ++in.line;
    in.col = 1;
  } else {
    ++in.col;
  }
}

int lexin_line() { return in.line; }
int lexin_col() { return in.col; }
int lexin_error() { return in.error; }
bool lexin_item_start() { return in.item_start; }
void lexin_set_item_start(bool on) { in.item_start = on; }

void lex_text(const char* text, int start) {
  if (text == nullptr) text = "";
  int n = static_cast<int>(std::strlen(text));
  if (start < 0) start = 0;
  if (start > n) start = n;
  in.text = text;
  in.pos = start;
  in.eol_sent = false;
  in.error = 0;
  in.first_line = 1;
  in.first_col = start + 1;
  clear_window();
}

void cls_src() {
  if (in.slot != 0) tmf_close(in.slot);
  in.slot = 0;
  in.bpos = in.bfill = 0;
  in.text = nullptr;
  in.error = 0;
  in.first_line = 1;
  in.first_col = 1;
  clear_window();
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
  in.slot = slot;
  in.bpos = in.bfill = 0;
  in.first_line = lines + 1;
  in.first_col = 1;
  clear_window();
  return 0;
}

void lex_reset() {
  // Bytes looked at but not taken are dropped with the window; a text is
  // read again from where it stood.
  clear_window();
  in.line = 1;
  in.col = 1;
}

void lex_pos(int* line, int* col) {
  if (line != nullptr) *line = in.line;
  if (col != nullptr) *col = in.col;
}

}  // namespace tmr
