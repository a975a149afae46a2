// section.h - sections of a compiled file and the loading of a whole unit.
//
// After the header (unit_header.h) a compiled file holds one section per
// pool:
//
//   bytes 0-1  byte length of the body, big-endian
//   bytes 2-3  element count, big-endian, slot 0 included
//   bytes 4..  the body: the stored pool (unit_pool.h), present only when
//              the count is not 0
//
// A compiled process or screen holds the sections exp, int, dcb, stu, ide,
// cla, cid, then, from format 8 on, ins, lab, ist. The est pool is not
// stored in compiled files (archives carry it).
#pragma once

#include <cstdint>

#include "core/units/code_unit.h"
#include "core/files/files.h"
#include "core/mem/mem.h"

namespace tmr {

// ---- the section head, the same in compiled files and archives ----
constexpr int kSectionHead = 4;      // body length 2, element count 2
constexpr int kSectionMax = 65535;   // largest body length and count

// Writes a section head. Error 31 named by `who` when the length or the
// count lies outside 0..kSectionMax (nothing written).
int sec_head_put(uint8_t head[kSectionHead], int length, int count, const char* who);

// Reads a section head: the body length into *length; returns the count.
int sec_head_get(const uint8_t head[kSectionHead], int* length);

// Makes *buf (allocated when null, else reallocated, in `zone`) hold a
// body of `length` bytes (at least 1 byte). 0 or the memory error.
int sec_body_room(ZoneHandle zone, uint8_t** buf, int length);


// Reads one section at the current position of sequential-file `slot`.
// Gives the byte length in *length. A count of 0 reads no body and returns
// 0. Otherwise reallocates *buf (or allocates it when null) in `zone` to
// the length (at least 1 byte), reads the body into it and returns the
// count. Errors: 19 named by the file's path for a short head or body;
// read and memory errors. Any failure frees `zone` (the caller must not
// use what it holds, *buf included).
int rd_sec(int slot, uint8_t** buf, int* length, ZoneHandle zone);

// Loads the compiled unit of file `ref` into `u`, whose zone is set and
// whose pools are set up (ini_ctx): opens it for reading in the unit's
// zone, names the unit by the file's path (at most 255 characters), reads
// the header (the unit's entry word and type letter come from it), then
// the sections exp, int, dcb, stu, ide, cla, cid and, when `min_format` is
// 8 or more, ins, lab, ist with the header's sub-type letter; the first
// word of ist's slot 0 receives the number of header lines (slot 0 is
// allocated first when the section was empty). Checks the unit (unit_chk)
// and closes the file. Returns 0 or the close error.
// Errors: those of the open (which may free the zone); 19 named by the
// path for a header whose format is below `min_format` or whose type
// letter is not `type`, for a section that does not hold its elements and
// for a unit whose references fail the check; read and memory errors.
// On every failure after the open the file is closed and the unit's zone
// freed (and with it the unit, when it lives in that zone): the caller
// must not use the unit, nor free the zone again.
// REQUIRES: the unit's zone is not the default zone.
int ld_ctx(CodeUnit* u, const FileRef& ref, int min_format, char type);

}  // namespace tmr
