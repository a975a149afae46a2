// textbuf.h - growable 8-bit text buffers (`TextBuf`).
//
// The text is a block of the buffer's memory zone, zero-terminated; the
// capacity (at most 0x7fff) does not count the terminator. The TextBuf
// itself is usually embedded in another structure.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct TextBuf {
  char* text;       // zero-terminated
  uint16_t len;     // characters
  uint16_t cap;     // characters, terminator not counted
  ZoneHandle zone;  // owning zone
};

constexpr int kTextBufMax = 0x7fff;

// Initialises *buf with capacity n in `zone` (zone 0: a new zone, made with
// `tmg_new` without callbacks): the text gets n + 1 bytes and is empty.
// Returns 0; n outside 0..0x7fff: error 31 "varinit"; a failure to make the
// zone or the text returns the last error negated (a zone made here is freed
// again). On failure *buf is left empty (null text, zone 0).
int varinit(ZoneHandle zone, TextBuf* buf, int n);

// The operations below take a null buffer (or one without text) as "no
// buffer": appends then do nothing and answer 0.

// Allocated form: a TextBuf block of `zone` (0: a new zone) with capacity n.
// Returns it, or null (the error recorded: 31 "varinit" for n above 0x7fff).
TextBuf* var_new(ZoneHandle zone, int n);
// Frees the text and the TextBuf block of the allocated form.
void var_free(TextBuf* buf);
// Frees only the text of an embedded buffer (left empty, no text).
void var_freetext(TextBuf* buf);
// Frees the buffer's whole zone.
void var_freezone(TextBuf* buf);

// Makes room for n more characters: when the free room is smaller, the
// capacity becomes the larger of capacity + 255 and length + n. Returns 0;
// error 31 "varext" for n above 0x7fff or a capacity that would pass
// 0x7fff; the zone's error (buffer unchanged).
int varext(TextBuf* buf, int n);
// Appends an 8-bit text. Returns 0 or varext's error (buffer unchanged).
int varcat(TextBuf* buf, const char* text);
// Appends n bytes of text (no terminator needed).
int varncat(TextBuf* buf, const char* text, int n);
// Appends one character.
int varchr(TextBuf* buf, char c);
// Empties then appends.
int varset(TextBuf* buf, const char* text);
// Empties (first byte and length 0). Returns 0.
int var_clr(TextBuf* buf);
// Makes room for n more bytes and zeroes them, length unchanged.
int varzero(TextBuf* buf, int n);
// Cuts the text back to length n (n <= length). Returns 0.
int varcut(TextBuf* buf, int n);

}  // namespace tmr
