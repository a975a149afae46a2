// unit_writer.h - writing a compile context as a compiled-unit file.
//
// A compiled process ('t') or screen ('v') is one file: the header line
// with its binary trailer (core/units/unit_header.h), then one section per pool
// (core/units/section.h), which the runtime reads back with ld_ctx:
//
//   "#<Tmr" type subtype ">@(#)" version " "? title LF
//       version: "%I% " when the first version number is negative (the
//       unexpanded keyword), else the four numbers joined by "." and a
//       blank
//   trailer (unless the type letter is upper case): text[4] NUL-padded,
//       format (2 bytes), entry word (2 bytes), big-endian
//   sections: length (2), count (2), body; count = pool count + 1
//       1 exp  2 int  3 dcb  4 stu  5 ide  6 cla  7 cid
//       from format 8 on: 8 ins  9 lab  10 ist  11 est
//       ist holds one position per instruction (count = instruction count
//       + 1), est one per node (count = node count + 1); positions that the
//       pool lacks are written as zeros
//
// The bodies are the stored pools of core/units/unit_pool.h, made by its pool
// writers (wr_exp ... wr_est); the tools always write format 11.
//
// NOTES
// - wr_unit writes into a temporary file beside the target (the target's
//   name with "~" and the process id appended) and renames it over the
//   target only when every byte is written and the file closed: a failed
//   write never leaves a truncated unit, and the previous file stays as it
//   was. The temporary file is removed on failure.
// - The file is opened in a zone of the writer's own, so a failed open
//   never frees the caller's compile context.
#pragma once

#include "core/units/code_unit.h"
#include "core/files/files.h"
#include "core/units/unit_header.h"

namespace tmr {

constexpr int kUnitFormat = 11;      // format version the tools write

// Writes unit `u` as the compiled-unit file `path` (a local file): the
// header (first version -1, format 11, the unit's entry word, `type` and
// `subtype`, `title` cut to 255 characters and at a line feed, `text` cut
// to 4 characters; null texts count as empty), then the sections.
// Returns 0. Errors: 31 "write_section" for a section whose length or
// count would pass 65535; the path mapping's errors (50 for a name too
// long, 25 for a remote name); the open, write, close and rename errors of
// the file layers; the zone layer's memory error; 26 "wr_unit" for a null
// unit. On failure the file `path` is as it was before the call.
int wr_unit(const FileRef& path, const CodeUnit* u, char type, char subtype,
            const char* title, const char* text);

// Writes the header line of `h` and, unless its type letter is an
// upper-case letter, the 8-byte trailer, on sequential-file slot `slot`.
// Returns 0 or the write error.
int wr_hdr(int slot, const UnitHeader* h);

// Writes the sections of `u` on `slot`: exp, int, dcb, stu, ide, cla, cid,
// then, when `format` is 8 or more, ins, lab, ist and est. Stops at the
// first error and returns it: 31 "write_section", the pool writers' errors,
// the write errors, the zone layer's memory error. Returns 0.
int wr_secs(int slot, const CodeUnit* u, int format);

// Writes one section: the 4-byte head (length, count) and, when the count
// is not 0, the `length` bytes at `bytes`. Returns the count. Error 31
// "write_section" when the length or the count is above 65535 or negative
// (nothing written); the write error.
int write_section(int slot, const uint8_t* bytes, int length, int count);

// Test seam: makes the write number skip + 1 (counted from now, over every
// write of the unit writer) fail with error `code`; code 0 cancels. One
// setting fails one write.
void wr_unit_fault(int skip, int code);

}  // namespace tmr
