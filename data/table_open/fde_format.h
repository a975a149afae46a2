// fde_format.h - the table description file FIL/<name>.fde, as the runtime
// reads it, and its in-memory form before it becomes an open-table
// descriptor.
//
// Byte layout (all numbers big-endian):
//
//   header line   "#<Tmrf" s ">" version " " title LF    (s: sub-type letter,
//                 at most 'L'; the title is the table's title)
//   trailer       4 bytes abbreviation (NUL-padded), 2 bytes format,
//                 2 bytes entry word
//   3 sections, each: 2-byte body length, 2-byte element count, body
//                 (no body when the count is 0)
//
//   1 table (count 1):
//       0-3   record length
//       4-5   (not read)
//       6..   path, zero-terminated; a leading "#V" marks a view and is not
//             part of the path
//       +0,+1 kind; only the low byte counts (0 text file, 1 binary file,
//             2 Oracle, 4 SQL Server, 5 DB2)
//   2 fields (count = field count), per field:
//       name, zero-terminated (at most 12 characters)
//       2 bytes type (ValueType), 1 byte (not read), 1 byte size code,
//       2 bytes dimension, 2 bytes extra word (taken from sub-type 'K' on,
//       always present)
//   3 keys (count = key count, at most 16), per key:
//       name, zero-terminated (12 characters kept)
//       1 byte (not read), 1 byte key flags, 2 bytes part count (1..16),
//       per part 12 bytes:
//         0-1 field number (1..field count)   2-3 element index (0-based)
//         4-6 (not read)                      7   substring start (1-based,
//                                                  0 = from the start)
//         8   (not read)                      9   substring end (1-based,
//                                                  0 = to the end)
//         10  (not read)                      11  descending flag (1)
//
// The record length equals the sum over the fields of the stored size of
// (type, size code) times the dimension. For the SQL kinds (2, 4, 5) an
// 8-bit text field (306) is read as a zero-ended text (370), one more byte
// per element, and the record length grows to match.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/tables/tables.h"

namespace tmr {

constexpr int kFdeNameMax = 12;    // characters of a field or key name
constexpr int kFdeKeysMax = 16;    // keys of a table
constexpr int kFdePartsMax = 16;   // parts of a key
constexpr int kFdePathMax = 255;   // characters of the path
constexpr int kFdeFieldBytes = 8;  // fixed bytes after a field's name
constexpr int kFdeKeyBytes = 4;    // fixed bytes after a key's name
constexpr int kFdePartBytes = 12;  // bytes of one key part

// One field as the description gives it.
struct FdeField {
  char name[kFdeNameMax + 1];
  uint16_t type;     // ValueType (370 for a 306 of an SQL kind)
  uint8_t size;      // size code
  uint16_t dim;      // number of elements (0 takes no bytes)
  uint16_t extra;    // extra word (0 for sub-types 'J' and below)
  int32_t offset;    // byte offset in the record
  int32_t elem;      // stored size of one element
};

// One part of a key.
struct FdePart {
  uint16_t field;   // 1-based field number
  uint16_t index;   // element index, 0-based
  uint8_t start;    // first character used, 1-based (0 = from the start)
  uint8_t end;      // last character used, 1-based (0 = to the end)
  uint8_t desc;     // 1 = descending
  uint16_t type;    // storage type of the part (370 counts as 306)
  uint16_t size;    // size code after the substring bounds
};

struct FdeKey {
  char name[kFdeNameMax + 1];
  uint8_t flags;    // key flags (keyuniq)
  int nparts;       // 1..16
  FdePart parts[kFdePartsMax];
};

// A description file read into memory.
struct FdeDesc {
  int32_t reclen;             // record length
  uint16_t flags;             // kFdeViewFlag for a view (core/tables)
  uint8_t kind;               // table kind (low byte of the stored word)
  char subtype;               // header sub-type letter
  char abbr[5];               // abbreviation, 4 characters
  char title[256];            // the header's title
  char path[kFdePathMax + 1]; // the path without "#V"
  int nfields;
  FdeField* fields;           // nfields entries, in the parse zone
  int nkeys;
  FdeKey keys[kFdeKeysMax];
};

// Parses the n bytes of a description file held at `data` into *d
// (cleared first); the field array is allocated in `zone`. `path` names the
// file in the errors. Returns 0. Errors: 19 named by `path` when the
// header is not of type 'f' or its sub-type is above 'L', when a section,
// a name or a number runs past its section or the file, when a count is out
// of range (keys above 16, parts outside 1..16), a field has no stored
// form or a negative dimension, a field name is longer than 12 characters,
// the path is longer than 255 characters, or a key part names field 0, a
// field beyond the count, an element beyond the field's dimension, or
// substring bounds outside the text field (bounds on a field that is not
// a text); 26 "Controle Taille Enreg" when the field sizes do not add up
// to the record length; the zone's memory error (the zone is then freed by
// the allocator). On failure *d is left cleared of fields (nfields 0).
int fde_parse(const uint8_t* data, size_t n, ZoneHandle zone, const char* path, FdeDesc* d);

}  // namespace tmr
