// tiv_format.h - the files of the local tables, FIL/<name>.dat, and the
// field encoding of binary-table records.
//
// Text table (kind 0, TifFile): no header; a sequence of records, each the
// record image (R bytes, the table's field layout) and one final byte,
// written as LF (10). A record whose final byte is 0 is skipped by reads.
// Record count = file size / (R + 1).
//
// Binary table (kind 1, TivFile), all numbers big-endian:
//   0-3   record count (the records inserted, skipped ones included)
//   then per record:
//     4-byte length n, n bytes of the encoded record, one final byte (LF
//     when written; 0 = skipped by reads)
//
// Encoded record: the fields in the order of the table's field
// descriptors, every element of each field (dimension 0: nothing):
//   300-305, 307, 308 the stored field unchanged (element size bytes)
//   306  2-byte length L, L bytes; L is the field size, or the text
//        length when the field's last byte is 0
//   370  2-byte length L (the text length), L bytes
//   378  2-byte character count n, 2n bytes as stored
//   380, 381  the stored 4-byte length N and N bytes
// Decoding clears the record image and puts each element back at its
// place (field offset + index x element size); 370 keeps its terminator,
// 378 its zero character.
//
// Commit mark FIL/<name>.mrk, kept while a writer has appended records
// (both kinds), all numbers big-endian:
//   0-7   end of the committed records (the committed file size)
//   8-11  committed record count (binary tables; 0 for text tables)
// A shorter file is a mark that was being made: no record was written
// after it yet, so it is only removed.
//
// Example: a 306 field of size 10 holding "AB" and eight zero bytes is
// 00 02 41 42; with a tenth byte not zero it is 00 0A and the ten bytes.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kTivCountBytes = 4;  // record count at the start of a TivFile
constexpr int kTivLenBytes = 4;    // length before each record
constexpr uint8_t kRecEnd = 10;
constexpr int kMarkBytes = 12;     // size of the commit mark    // final byte of a written record (LF)

// One field of a local table's record.
struct LocField {
  int32_t offset;  // byte offset in the record
  int type;        // ValueType
  int size;        // size code
  int dim;         // elements
};

// Largest encoded record of a table: the sum over the fields of the
// element size plus 2 bytes per text element (306, 370, 378), times the
// dimension. Returns the byte count, or error 26 "tiv_maxlen" for a field
// whose type has no stored form or that lies outside the record of
// `reclen` bytes.
int tiv_maxlen(const LocField* f, int n, int32_t reclen);

// Encodes the record image `rec` (reclen bytes) into out (room bytes; at
// least tiv_maxlen). Returns the encoded length, or error 26 "tiv_encode"
// when the room is too small or a long field's stored length passes its
// field (nothing is written past out + room).
int tiv_encode(const uint8_t* rec, int32_t reclen, const LocField* f, int n, uint8_t* out,
               int room);

// Decodes the n encoded bytes at `enc` into the record image `rec` (reclen
// bytes, cleared first). Returns 0, or error 19 named by `name` when a
// length or count passes the encoded bytes or the field it goes into.
int tiv_decode(const uint8_t* enc, int len, const LocField* f, int n, uint8_t* rec,
               int32_t reclen, const char* name);
// The same with the element size of each field worked out beforehand
// (elem[i]: the size valsiz gives field i; an open table keeps them).
int tiv_decode(const uint8_t* enc, int len, const LocField* f, const int32_t* elem, int n,
               uint8_t* rec, int32_t reclen, const char* name);

}  // namespace tmr
