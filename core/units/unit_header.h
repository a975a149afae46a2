// unit_header.h - the header line of compiled files and sources.
//
// Compiled processes, compiled screens and table description files start
// with one header line (8-bit text ended by a line feed):
//
//   #<Tmr t s > @(#) 1.2.3.4 Title
//        ^ ^ ^      (no blanks inside "<Tmr" t s ">")
//   t  type letter: lower case a compiled file ('t' process, 'v' screen,
//      'f' table description), upper case a source ('T', 'V', 'F')
//   s  sub-type letter, a format generation: 'L' current; 'K' and below
//      store strings one byte per character
//   "@(#)" (or any 3-character keyword starting with "%"), then the version:
//   four dotted decimal numbers, or a 3-character "%" keyword (version -1),
//   then blanks and the title.
//
// A lower-case type letter is followed by an 8-byte trailer:
//
//   bytes 0-3  text of up to 4 characters, zero-padded
//   bytes 4-5  format version, big-endian (11 for current units)
//   bytes 6-7  entry word, big-endian
//
// Sources have no trailer; a screen source ('V') may have a second header
// line that also starts with "#".
//
// NOTES
// The line is read up to its line feed whatever its length; only its first
// 255 characters count (a writer may make a longer line when the title is
// long, and the trailer starts after the line feed).
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kHeaderTrailer = 8;
constexpr int kHeaderLineMax = 255;

struct UnitHeader {
  int16_t version[4];  // the first is -1 for an unexpanded version
  int16_t format;      // format version
  uint16_t entry;      // entry word
  char type;           // type letter
  char subtype;        // sub-type letter
  char text[5];        // up to 4 characters, terminated
  char title[256];     // up to 255 characters, terminated
};

// Reads the header at the current position of sequential-file `slot` into
// `h` (cleared first). Returns 0 when the file has no header (its first
// byte is not "#": type '?', sub-type 'L', first version -1, the byte put
// back), 1 for a header of one line, 2 for a screen source with a second
// header line. Errors: 19 named by the file's path for an empty file, a
// line that is not a header (hdr_line) or a trailer of 1 to 7 bytes; the
// file's read errors.
int rd_hdr(int slot, UnitHeader* h);

// Parses a header line held in memory: the n bytes after the "#", without
// the line feed (bytes after the first 255 are ignored). Fills the version
// numbers, type, sub-type and title of `h`; leaves its other fields.
// Returns 0, or error 19 named by `name` when the line, after blanks, does
// not start with "<Tmr" or its 7th character from "<" is not ">".
// The type and sub-type letters are the 5th and 6th characters from "<".
int hdr_line(const char* line, int n, UnitHeader* h, const char* name);

}  // namespace tmr
