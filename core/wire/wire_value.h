// wire_value.h - `WireValue`: a typed value inside requests, records and
// messages, with its type and size code in front.
//
// Layout of one item (all counts big-endian):
//
//   byte 0   type code - 256 (",".."}"; 0 is the empty value)
//   byte 1   size code k
//   then     the stored field of that type and size code (typed_value.h)
//
// The value's evaluation type chooses the storage type and size code:
//
//   302 integer     "."  k 0   4 bytes
//   305 double      "1"  k 0   8 bytes (little-endian, as stored)
//   307 date        "3"  k 3   3 bytes
//   303 decimal     "/"  k 17  a 17-byte DecKey (every digit exact)
//   381 text of n < 255 characters
//                   "z"  k n   2n + 2 bytes of big-endian UCS-2
//   381 text of n >= 255 characters
//                   "}"  the smallest k whose field 2^(k+10) holds the whole
//                        text, so that no text is cut: 4 + 2n + 2 bytes; in
//                        the counted form also 4 + its UTF-8 bytes + 1
//   380 binary      "|"  the smallest k whose field holds 4 + its length, so
//                        that no binary is cut
//   0 empty         not encodable (error 10); senders write the two bytes 0 0
//
// Two forms differ only for "}" and "|" items:
//
//   fixed form (UTF-8 flag 0), used in request buffers: every item is
//     2 + valsiz bytes; a long item's field is padded up to its capacity.
//   counted form (UTF-8 flag 1): a "}" or "|" item is the header, the 4-byte
//     count n and n bytes (UTF-8 for a text, no terminator): 6 + n bytes.
//
// Decisions shared by every writer and reader of these items:
//   - The padding of a fixed-form long field (after a text's terminator, or
//     after a binary's bytes, up to the capacity) is zeroed.
//   - A binary in the counted form is 6 + its length bytes, for the writer
//     and for the readers alike.
//   - Value messages on channels carry "}" and "|" items in the counted form
//     (written with pk_val flag 1, read back by their count, texts as
//     UTF-8); all other items are the same in both forms.
//
// Readers check every size and count against the bytes they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/values/values.h"

namespace tmr {

// Size code of the decimal items: a DecKey of 17 bytes.
constexpr int kWireDecKey = 17;
// Texts of fewer characters than this travel as "z", longer ones as "}".
constexpr int kWireShortText = 255;
// Bytes of an item header.
constexpr int kWireHead = 2;

// Encodes v as one item into buf (room bytes): fixed form when utf8 is 0,
// counted form otherwise. Returns the bytes written, 0 when the item does
// not fit in room (nothing written), or error 10 for an empty value or a
// type that has no wire form, or st_val's errors.
int pk_val(uint8_t* buf, int room, TypedValue* v, int utf8);

// Decodes one item of buf (len bytes) into v: fixed form when utf8 is 0,
// counted form otherwise; a type byte 0 makes v empty (type 0). A binary
// points into buf (v.integer holds the bytes present). Returns the bytes of
// the field taken (the 2 header bytes not counted), or: 19 "up_val" when
// the item runs past len; 50 "ld_val" when a count exceeds its field's
// capacity; ld_val's other errors. v's type is unchanged on failure.
int up_val(TypedValue* v, const uint8_t* buf, size_t len, int utf8);

}  // namespace tmr
