// table_desc.h - table description sources (FIL/<table>.srf) read into a
// description, and the description file FIL/<table>.fde written from it.
//
//   FIL/<table>.srf --rd_srf--> SrfDesc --wr_fde--> FIL/<table>.fde
//                    (srf_parse: the bytes        (the layout of
//                     held in memory)              data/table_open/fde_format.h)
//
// The source, one item per line (CR LF or LF):
//   1  header "#<TmrF? ...> version title": type 'F'; the title is kept
//   2  abbreviation, at most 5 characters (the description file keeps 4)
//   3  table path, at most 255 characters; between single or double quotes
//      the quotes are removed, and a quoted text starting with "#V" is a
//      view whose path is the rest
//   4  kind + 1 ("%d"; kinds 0, 1, 2, 4, 5, 6), then optionally a tab and
//      the storage text (at most 255 characters)
//   5  field count n (at least 1)
//   n  name TAB type code TAB length ("l" or "l.d") TAB dimension
//      [TAB ignored rest of the line]
//      type = code + 299; size byte and extra word by type:
//        303 decimal      (l + d + (d & 1) + 1) / 2 + 1     100 l + d
//        306 370 378 380 381                 l                  0
//        307 date                            3                  0
//        308 packed       ((l + d) / 2 + 1) * 16 ^ (d & 15)    0
//        others                              0                  0
//      for kinds 2, 4 and 5 a 306 field is stored as 370
//   next   key count m (0 to 16)
//   m  name TAB key kind ("%d", 2 = unique: flag byte 1) TAB expression
//      the expression is the expression parser's key form ("<" + text):
//      parts separated by "+" or "-" ("-" = descending), each a field name,
//      optionally "(" occurrence ")" and "(" start "," end ")" (a bound is
//      an integer or "-"); bounds only on texts 306, 370, 378
//
// NOTES
// - Everything that would not fit the description file's bytes is refused
//   with error 19 rather than stored wrapped: a text or binary length above
//   255, a packed decimal with l + d of 30 or more or more than 15
//   decimals, a decimal whose size byte or extra word would not fit, a
//   dimension above 32767, a type without a stored form, a record longer
//   than 2^31 - 1 bytes. An item longer than its room (abbreviation 5,
//   path 255, storage text 255, field and key names 12) is refused with
//   error 19 too, instead of spilling into the next item.
// - A key name is kept to 12 characters, as the runtime keeps them: a
//   longer one is refused (error 19), so that two keys never meet under
//   one name.
// - Field names are compared exactly with the key's part names, which the
//   expression parser upper-cases: keys name upper-case fields.
#pragma once

#include <cstddef>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/table_open/table_open.h"

namespace tmr {

constexpr int kSrfAbbrMax = 5;       // characters of the abbreviation line
constexpr int kSrfStorageMax = 255;  // characters of the storage text
constexpr int kSrfKeyLenMax = 500;   // key length (1 + per part size + 2)
constexpr int kSrfFileMax = 1 << 22; // bytes of a source that is read

// A description read from its source.
struct SrfDesc {
  FdeDesc d;                          // as the description file holds it
                                      // (fields in the reading zone)
  char name[kFileNameMax + 1];        // the source's full name without suffix
  char storage[kSrfStorageMax + 1];   // storage text of the kind line
};

// Parses the n bytes of a description source held at `data` into *s
// (cleared first; sub-type 'L'); the field array is allocated in `zone`.
// `path` names the source in the errors (s->name is left empty). Returns 0.
// Errors: 19 named "PATH ligne N (ITEM)" - the source, the line and the
// item read there ("type de table", "champ NOM : longueur", "cle K" ...) -
// for a header not of type 'F', a missing or malformed line, a kind
// outside 0, 1, 2, 4, 5, 6, a field count below 1, a type code, length or
// dimension out of range (see the head of this file), a key count outside
// 0..16, a negative key kind, a key of more than 16 parts, an over-long
// item; from the keys: the expression parser's error (5), 6 named by an
// unknown field, 8 named by a part whose occurrence or bounds do not fit
// its field, 55 named by the last part of a key whose length passes 500,
// each part's name followed by "(PATH ligne N, cle K)"; the zone's memory
// error. Stops at the first error; *s then holds no fields (nfields 0).
int srf_parse(const char* data, size_t n, const char* path, ZoneHandle zone, SrfDesc* s);

// Reads FIL/<table>.srf of application folder `folder` into *s with
// srf_parse (its errors named by the source's full name) and sets s->name
// to that name without its suffix. The file is closed in every case.
// Returns 0. Errors: the file layers' open and read errors (20 for a
// missing source); 65 named by the path for a source above kSrfFileMax
// bytes; srf_parse's.
int rd_srf(SrfDesc* s, const char* table, const char* folder, ZoneHandle zone);

// Writes the description file of *s: FIL/<table>.fde beside its source
// (s->name with the suffix "fde"); `tag` not 0 gives sub-type 'K', else
// 'L'. The file is written into a temporary file beside it and renamed
// over it when complete: a failed write leaves the previous file as it
// was. Returns 0. Errors: 31 "write_section" for a section above 65535
// bytes; the path mapping's, open, write, close and rename errors; 26
// "wr_fde" for a description without a name.
int wr_fde(const SrfDesc* s, int tag);
// wr_fde to FIL/<table>.<suffix> (the new description of a restructure
// under way is written as "fdn").
int wr_fde_as(const SrfDesc* s, int tag, const char* suffix);

// Reads the view text FIL/<table>.viw of `folder` (UTF-8) into v as a
// large text (type 381) whose string is allocated in `zone`. Returns 0.
// Errors: the open and read errors (20 for a missing file); 65 named by
// the path above kSrfFileMax bytes; 19 named by the path for text that is
// not UTF-8; the zone's memory error.
int rd_viw(const char* table, const char* folder, ZoneHandle zone, TypedValue* v);

// The bytes of the three sections of the description file of *s, in
// sections[0..2] with their element counts in counts[0..2] (see
// data/table_open/fde_format.h). Returns 0.
int fde_sections(const SrfDesc* s, std::string sections[3], int counts[3]);

}  // namespace tmr
