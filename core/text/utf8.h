// utf8.h - UTF-8 of one to three bytes: conversions from and to 8-bit text
// and UCS-2.
//
// A UCS-2 character below U+0080 takes 1 byte, below U+0800 2 bytes, else
// 3 bytes. Each UCS-2 unit is encoded on its own: a surrogate unit becomes
// the 3-byte form of its own value, so UTF-16 pairs pass through unchanged.
//
// Reading checks every sequence: the lead byte (0xxxxxxx, 110xxxxx or
// 1110xxxx), the continuation bytes (10xxxxxx) and, for the bounded readers,
// the bytes left. A bad or cut sequence fails with error 50 (E_BOUNDS) named
// by the remaining text, and nothing past the source is read. Forms longer
// than needed are read as their value.
//
// Rooms and counts include the terminator: a converter given n writes at
// most n - 1 characters (or room - 1 bytes) and the terminator.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

// Writes character c: returns the byte count (1 to 3), or 0 when room is
// smaller than that count (nothing written). Writes no terminator.
int u8put(char* dest, int room, char16_t c);

// Reads one character of a zero-terminated UTF-8 text into *dest. Returns
// the byte count (1 to 3; a terminator reads as 1 byte giving character 0),
// or -50 for a bad sequence (*dest unchanged). The terminator of src is
// never passed.
int u8get(char16_t* dest, const char* src);

// As u8get on a source of `left` bytes (left >= 1); a sequence longer than
// `left` is error 50.
int u8getn(char16_t* dest, const char* src, int left);

// 8-bit to UTF-8: stops before a character that does not fit in room - 1
// bytes; terminated (room >= 1). Returns the bytes written and, through
// *count (may be null), the characters converted.
int atou8(char* dest, const char* src8, int room, int* count);

// UCS-2 (native) to UTF-8, as atou8.
int wtou8(char* dest, const char16_t* src, int room, int* count);

// Big-endian UCS-2 (ended by a zero pair) to UTF-8, as atou8.
int btou8(char* dest, const void* src, int room, int* count);

// Converts the whole of src into the zone buffer *buf from byte `offset`
// on (terminated), growing the buffer (and *capacity, in bytes) by 255
// bytes each time the conversion stops short. A null *buf is allocated.
// Returns the bytes written (terminator not counted), or the zone's memory
// error (-31 or -26); *buf and *capacity then still describe a valid block.
// REQUIRES: 0 <= offset <= *capacity.
int wtou8z(char** buf, int offset, const char16_t* src, int* capacity,
           ZoneHandle zone);

// UTF-8 (zero-terminated) to UCS-2: at most n - 1 characters, terminated.
// Returns the count, or -50 for a bad sequence (dest then holds the
// characters read before it, terminated).
int u8tow(char16_t* dest, const char* src, int n);

// The same for a source of `bytes` bytes (a zero byte also ends it).
int u8ntow(char16_t* dest, const char* src, int bytes, int n);

// The same to big-endian UCS-2 ended by two zero bytes (dest needs 2n
// bytes). Note the order of the last two arguments.
int u8ntob(void* dest, const char* src, int n, int bytes);

// UTF-8 (zero-terminated) to 8-bit, the low byte of each character: at most
// n - 1 characters, terminated. Returns the count, or -50 as u8tow.
int u8toa(char* dest, const char* src, int n);

}  // namespace tmr
