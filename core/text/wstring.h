// wstring.h - growable UCS-2 strings (`WString`), the text of every typed
// value.
//
// A WString and its buffer are both blocks of the string's memory zone. The
// buffer is always zero-terminated; the capacity counts the terminator.
// Growing reallocates the buffer in its zone to a multiple of 256
// characters, so a pointer into the text is stale after any operation that
// may grow it.
//
// Every operation given a null string, or a string without buffer, does
// nothing and returns 0. Operations that grow return 0 or the zone's memory
// error (-31, or -26 for a stale zone); on failure the string keeps its old
// text, unless the zone layer freed the whole zone (a failed allocation
// frees the requesting zone when it is not the default zone, core/mem/zone.h).
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct WString {
  char16_t* text;   // the buffer, zero-terminated
  int32_t len;      // characters
  int32_t cap;      // characters, terminator included
  ZoneHandle zone;  // owning zone
};

// Largest capacity a WString may reach, in characters.
constexpr int32_t kWstMax = 0x3fffff00;

// Makes an empty WString with room for n characters plus the terminator in
// `zone`; zone 0 makes a new zone for it (`tmg_new` without callbacks).
// Returns null on a memory failure (error recorded by the zone layer; a zone
// made here is freed again).
WString* wst_new(ZoneHandle zone, int n);

// Sets from 8-bit text, at most n characters when n is not 0.
int wst_seta(WString* ws, const char* src8, int n);

// Sets from UCS-2 text: empties the string and appends, so src may lie
// inside the string's own buffer.
int wst_set(WString* ws, const char16_t* src);

// Sets from UCS-2 text, as wst_set.
int wst_setu(WString* ws, const char16_t* src);

// Sets from big-endian UCS-2 (ended by a zero pair), at most n characters.
int wst_setb(WString* ws, const void* src, int n);

// Appends a text (src may lie inside the string's own buffer).
int wst_cat(WString* ws, const char16_t* src);

// Appends one character.
int wst_addc(WString* ws, char16_t c);

// Removes the first n characters (all of them when n reaches the length).
int wst_del(WString* ws, int n);

// Cuts to n characters when 0 <= n < length.
int wst_trunc(WString* ws, int n);

// Empties the string, keeping its storage.
int wst_clr(WString* ws);

// Recomputes the length from the text; returns it.
int wst_relen(WString* ws);

// Length; 0 for a null string.
int wst_len(const WString* ws);

// The text; null for a null string.
char16_t* wst_buf(const WString* ws);

// Ensures room for n characters including the terminator: a smaller buffer
// is reallocated to n rounded up to a multiple of 256 characters. n above
// kWstMax is error 31 "wst_grow".
int wst_grow(WString* ws, int n);

}  // namespace tmr
