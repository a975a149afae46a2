// unit_transfer.h - compiled units sent over a channel.
//
// Two forms travel:
//
// Expression pools with a request. The requesting side puts a 14-byte
// size table in its request: for exp, int, dcb, stu, ide, cla, cid in this
// order, 2 bytes big-endian each, (count + 1) x the pool's wire element
// size 12, 4, 20, 2, 1, 4, 16, or 0 for an empty pool. After the request it
// sends each non-empty pool as exactly that many bytes: the stored pool
// (unit_pool.h) followed by zero filler. The receiver divides each size by
// the same element size to get the stored count (slot 0 included).
//
// A whole unit, the file server's answer to an archive load, on the reply
// stream:
//   44 bytes  eleven section sizes, 4 bytes big-endian each, in the order
//             exp, int, dcb, stu, ide, cla, cid, ins, lab, ist, est; each is
//             (count + 1) x the stored element size 12, 4, 17, 2, 1, 4, 4,
//             12, 4, 4, 4 (packed pools count 12 bytes a record), or 0
//   4 bytes   byte 0 unused, byte 1 the type letter, bytes 2-3 the entry
//   a text with a 1-byte length: the unit's name
//   then each non-empty section, size bytes: the stored pool and filler.
//
// NOTES
// A packed record takes 5 to 13 bytes while the sizes count 12 bytes a
// record: a pool whose packed form is longer than its size is refused by
// the sender (sec_siz), never cut, and a receiver never decodes past the
// bytes it received.
#pragma once

#include <cstdint>

#include "core/units/code_unit.h"
#include "core/mem/mem.h"

namespace tmr {

constexpr int kSizeTable = 14;   // bytes of the expression-pool size table
constexpr int kUnitSizes = 44;   // bytes of the whole-unit size header

// Wire element size of expression pool i (0..6): 12, 4, 20, 2, 1, 4, 16.
int sec_wire_size(int i);

// Fills the 14-byte size table of the unit's seven expression pools and
// gives in *largest the largest size, empty pools counted as (0 + 1) x
// element size. Returns 0. Errors, the table then unspecified: 31
// "sec_siz" when a size would pass 65535 (the 2-byte field would wrap) or
// when the packed exp pool is longer than its size.
int sec_siz(const CodeUnit* u, uint8_t table[kSizeTable], int* largest);

// Sends, on channel `chan`'s request stream (w_qraw), each pool whose
// table entry is not 0: the stored pool written into `work` (`room`
// bytes) and zero filler up to exactly the entry's size. Returns 0 or the
// first error: 26 "snd_sec" when an entry is larger than `room`; the
// writer's error when the pool does not fit its entry (nothing of that
// pool is sent); write errors.
int snd_sec(int chan, const uint8_t table[kSizeTable], const CodeUnit* u,
            uint8_t* work, int room);

// Receives the expression pools of an uploaded unit from channel `chan`'s
// request stream (r_qraw). counts[i] is the stored count of pool i (size /
// wire element size, slot 0 included; 0 for a pool not sent). Uses *slot
// when not null, else a new unit allocated in `zone`; the unit is cleared,
// given `zone` and set up. Each non-empty pool is read (count x wire size
// bytes) and decoded with sub-type 'L'; the first error is kept and the
// following pools are still read so that the stream stays in step. The
// unit is then checked (unit_chk). On success a new unit is stored in
// *slot. Errors: 26 "rcv_sec" for a count whose size passes 65535 (nothing
// read); memory errors (nothing read); read errors; the readers' and the
// check's errors (26). On failure the unit's pool buffers are freed and
// the unit cleared; a new unit is freed.
int rcv_sec(int chan, CodeUnit** slot, ZoneHandle zone,
            const int counts[7]);

// Receives a whole unit from channel `chan`'s reply stream (r_raw, r_str)
// into *unit when not null, else into a new unit allocated in `zone`
// (given back in *unit on success). Sections are decoded with sub-type
// 'L'; after a decoding error the following sections are still read but
// not decoded. The unit is then checked (unit_chk).
// Errors: 26 "rcv_unit" for a size that is not a whole number of stored
// elements or holds 65536 elements or more; memory errors; read errors;
// the readers' and the check's errors (26). When the stream is left out of
// step (a refused size, a memory or read error) the channel is closed.
// On failure the unit's pool buffers are freed and the unit cleared; a new
// unit is freed.
int rcv_unit(int chan, CodeUnit** unit, ZoneHandle zone);

// The file server's side of a whole unit (the form rcv_unit reads), on
// channel `chan`'s reply stream (w_raw, w_str), after the status byte
// `status` when it is 0..255 (none when negative): the 44-byte size header,
// the type letter and entry word, the unit's name (cut to 255 bytes), then
// each non-empty pool's stored form and zero filler up to its size.
// Returns 0 or the first error: 26 "snd_unit" for a pool of 65536 slots or
// more, or a packed pool longer than its size (nothing of the unit is
// written then; with a status, the error's status byte is written instead);
// the writers' errors; write errors; memory errors.
int snd_unit(int chan, const CodeUnit* u, int status);

}  // namespace tmr
