// table_loops.h - For loops over tables: the For3 stack of loop frames and
// the For, Next and Break of a table loop.
//
// A table loop runs its body once per record of a key range of an open
// table, in key order. Reads made by the loop land in buffers the loop owns
// (one per table of the loop: the base table, then the tables linked to
// it); each accepted record is copied into the tables' own record buffers,
// which the body sees through the field classes. Loops over the same table
// and key nest: the inner loop walks a longer key prefix of the outer
// loop's current record, and the record at which it stops (beyond its
// range) is handed to the outer loop, which does not read it again.
//
//   for3 ----> range read (command 19) --> accepted? --> frame pushed,
//     |         or, nested: the outer           |        loop frame of kind
//     |         loop's current record           |        3 pushed, body runs
//     v                                         v
//   next3 ---> handed record or next read --> accepted? --> body again
//                                               | no
//                                               v
//   brk3 ----> frame popped, its end bits handed to the next frame down
//              on the same table; a temporary table is closed
//
// The For3 stack lives in a memory zone of its own, made with room for 5
// frames and grown 5 frames at a time. The Sql loop of the transactions
// room builds its frames with for3_init / for3_copy / for3_end and pushes
// them with for3_push beside a loop frame of kind 3.
//
// NOTES
// - One thread: the stack is process-wide.
// - Key comparisons are those of the key (cmp_curkey): descending parts
//   count inverted; an error of a comparison stops the statement.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

constexpr int kFor3Tables = 256;   // tables of one loop, zero-ended
constexpr int kFor3Step = 5;       // frames added when the stack grows

// State bits of a frame.
constexpr int kFor3Left = 1;   // a record read beyond the range waits for the enclosing loop
constexpr int kFor3Eot = 2;    // the table has no more records

// Request flags of the loop's reads.
constexpr int kFor3NoHint = 0x20;
constexpr int kFor3Lock = 0x100;
constexpr int kFor3Plus8 = 0x200;

struct For3Frame {
  int16_t slot;        // the table (base slot of a Link)
  int16_t key;         // key number
  int16_t hint;        // hint sent with the reads
  int16_t count;       // key parts of the loop's prefix (0 = none)
  int32_t keylen;      // stored size of the first `count` parts
  int32_t flags;       // request flags of the reads
  int32_t outer;       // nested loop: the outer loop's count; 0 otherwise
  int32_t where;       // condition attached for the loop (0 = none)
  uint8_t cur[kKeyValSize];   // key value of the last accepted record
  uint8_t low[kKeyValSize];   // start of the range
  uint8_t high[kKeyValSize];  // end of the range
  int32_t reclen[kFor3Tables];      // per table of the loop
  uint8_t* loopbuf[kFor3Tables];    // per table, the loop's buffer
  uint8_t* ownbuf[kFor3Tables];     // per table, the table's own buffer
  uint8_t tables[kFor3Tables];      // the base, then the linked tables, zero-ended
  int32_t status;      // fstat after the first read
  int32_t state;       // kFor3Left, kFor3Eot
};

// For over a table (For variants 3 and 4, 8 set aside): the executor
// contract. Returns the first index of the body, or the instruction's
// second operand when no record lies in the range, or an error: 32 for a
// nested loop on another key, on an outer loop without prefix, or with a
// count not above the outer one; 5 for a Where condition on a nested loop;
// 70 for a Maxrows that is not an integer; the operand decoders' and the
// requests' errors. On an error after the frame was set up, for3_end
// undoes it.
int for3(CodeUnit* u, int i);
// Next of the innermost table loop: the executor contract. Returns the
// first index of the body for an accepted record, else the Next's `next`.
// Errors: 26 "next3" with no table loop; 20 when a table of the loop was
// closed meanwhile; the requests' and comparisons' errors.
int next3(CodeUnit* u, int i);
// Pops the innermost table loop and its loop frame. Returns 0; error 32
// "brk3" when there is none.
int brk3();
// Pops table loops until the stack has `depth` frames. Returns the depth;
// error 32 "For" when the stack is already below it.
int unw_for3(int depth);
// Depth of the For3 stack.
int nb_for3();
// The same depth read in place (the execution loop reads it at the start
// and the end of each run).
const int* for3_depth();

// The frame n levels below the top (0 = top), null when the stack is not
// that deep.
For3Frame* for3_top(int n);
// Copies a frame onto the stack (grown by 5 frames when full). Returns 0,
// or error 31 when the stack cannot grow (the stack unchanged).
int for3_push(const For3Frame* f);
// Fills the table list, the lengths and the buffers of a new frame whose
// slot is set: the base table (a Link: its base, then its linked tables),
// each with its record length, its own buffer and a zero-filled loop buffer
// from the stack's zone (made when there is none). Returns 0, or error 20
// for a table not open, 31 when memory cannot be had (nothing kept).
int for3_init(For3Frame* f);
// Make the tables' own buffers, or the loop's, their record buffers (the
// field classes follow).
void for3_own(For3Frame* f);
void for3_loop(For3Frame* f);
// Copies each loop buffer into the table's own buffer.
void for3_copy(For3Frame* f);
// Puts the own buffers back, frees the loop buffers (not for a nested
// frame) and detaches the loop's condition. Returns 0 or the detach error.
int for3_end(For3Frame* f);

// Frees the For3 stack and its zone (session end, tests). Returns 0.
int for3_reset();

}  // namespace tmr
