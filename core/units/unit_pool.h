// unit_pool.h - stored forms of the pools of a compiled unit.
//
// The stored form is the form of a pool on file and on the wire. A stored
// pool holds the stored elements of slots 0 to count, one after another:
// count + 1 elements, slot 0 first. All numbers are big-endian.
//
//   pool  stored element
//   ints  4 bytes, signed
//   dcb   17 bytes: a DecKey of 17 bytes (decimal.h); slot 0 is 17 zeros
//   stu   2 bytes per code unit (sub-type letter above 'K'); 1 byte per
//         code unit, widened, for sub-types 'K' and below
//   ide   1 byte
//   cla   word 1, word 2 (2 bytes each)
//   cid   word 1, word 2 (the cache fields are not stored, read back as 0)
//   lab, est, ist   word 1, word 2
//   exp, ins        packed record (below)
//
// Packed record of six 16-bit words w1..w6 (ExprNode or InstrRec in field
// order), 5 to 13 bytes:
//
//   bytes 0-1  w1
//   bytes 2-3  w3
//   byte 4     flag byte
//   then, only when its flag bit is set, in this order:
//     high byte of w2 (0x01), low byte of w2 (0x02),
//     high byte of w4 (0x04), low byte of w4 (0x08),
//     high byte of w5 (0x10), low byte of w5 (0x20),
//     high byte of w6 (0x40), low byte of w6 (0x80)
//
// A byte is written, and its flag set, exactly when it is not zero; the
// reader starts w2, w4, w5 and w6 at zero and adds the announced bytes.
// So code 256 with operand 7 packs as 01 00 00 07 00.
//
// NOTES
// Every reader takes the byte length of what it decodes and never reads
// past it; every writer takes the room of its output and never writes past
// it. A unit loaded from outside is checked once (unit_chk) so that the
// accessors of code_unit.h can run without checks.
#pragma once

#include <cstdint>

#include "core/units/code_unit.h"

namespace tmr {

constexpr int kPackedMin = 5;    // shortest packed record
constexpr int kPackedMax = 13;   // longest packed record
constexpr int kStoredDcb = 17;   // stored decimal

// The one list of the pools of a unit, in section order (the order of a
// compiled file and of a whole unit on the wire). The enum, the stored and
// transfer sizes, the reader and writer tables (rd_xxx, wr_xxx), the
// unit's members by section number and its set-up and freeing lists
// (code_unit.cpp) are all made from it.
//
//   X(id, member, codec, stored, wire, element, step, unique, expr)
//     id       the section number (PoolId)
//     member   the pool's container in CodeUnit
//     codec    the suffix of its reader rd_xxx and writer wr_xxx
//     stored   bytes of one stored element (exp, ins: the longest record)
//     wire     bytes of one element in a whole-unit transfer
//              (unit_transfer.h)
//     element  the element's type in memory
//     step     the container's growth step; unique its unique flag
//     expr     1 for the pools of the expression side (freed by fre_exp)
#define TMR_UNIT_POOLS(X)                                    \
  X(kPoolExp, exp, exp, kPackedMax, 12, ExprNode, 64, 0, 1)  \
  X(kPoolInt, ints, int, 4, 4, int32_t, 32, 1, 1)            \
  X(kPoolDcb, dcb, dcb, kStoredDcb, 17, Decimal, 16, 0, 1)   \
  X(kPoolStu, stu, stu, 2, 2, char16_t, 256, 0, 1)           \
  X(kPoolIde, ide, ide, 1, 1, uint8_t, 256, 0, 1)            \
  X(kPoolCla, cla, cla, 4, 4, ClassRef, 64, 1, 1)            \
  X(kPoolCid, cid, cid, 4, 4, VarRef, 64, 1, 1)              \
  X(kPoolIns, ins, ins, kPackedMax, 12, InstrRec, 64, 0, 0)  \
  X(kPoolLab, lab, lab, 4, 4, LabelRec, 32, 0, 0)            \
  X(kPoolIst, ist, ist, 4, 4, SrcPos, 64, 0, 0)              \
  X(kPoolEst, est, est, 4, 4, SrcPos, 64, 0, 1)

// The pools in section order. The first seven are the expression pools of
// a compiled file.
enum PoolId : int {
#define TMR_POOL_ID(id, ...) id,
  TMR_UNIT_POOLS(TMR_POOL_ID)
#undef TMR_POOL_ID
  kPoolCount
};
static_assert(kPoolCount == 11, "a compiled unit has eleven pools");
constexpr int kExprPools = 7;

// The container of pool `id` (0..10) of the unit.
Container* unit_pool(CodeUnit* u, int id);

// Bytes of one stored element of pool `id`; for exp and ins kPackedMax.
int pool_stored_size(int id);

// ---- packed records (unit_record.cpp) ----

// Packs w (w1..w6) into out. Returns the bytes written (5..13).
int rec_pack(const uint16_t w[6], uint8_t out[kPackedMax]);

// Unpacks one record from `in`, of which `avail` bytes may be read.
// Returns the bytes taken (5..13), or 0 when the record does not lie
// within `avail` (w is then unspecified). Records no error.
int rec_unpack(const uint8_t* in, int avail, uint16_t w[6]);

// ---- pool readers (unit_read.cpp) ----
//
// rd_xxx(unit, stored bytes, byte length, element count, sub-type letter)
// -> 0 or a negative error. The count is the stored count (slot 0
// included); a negative count is returned as it is (a failed section
// read). A count of 0 leaves the pool empty. Otherwise the reader decodes
// the count stored elements, which must lie within `length` bytes (bytes
// after them are ignored), into a new buffer of count slots in the unit's
// zone (capacity = count, pool count = count - 1) and only then replaces
// the pool's old buffer, which it frees.
// Errors, named by the reader ("rd_exp" ... "rd_ist"), with the pool left
// as it was: 26 for a null unit, null bytes with a count, a negative
// length, a count of 65536 or more, elements that do not lie within the
// length, a text pool (stu, ide) whose last element is not 0; 13
// "dcbdky" for a stored decimal that does not decode; the zone's memory
// error.
int rd_exp(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_int(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_dcb(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_stu(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_ide(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_cla(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_cid(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_lab(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_est(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_ins(CodeUnit* u, const uint8_t* in, int length, int count, char sub);
int rd_ist(CodeUnit* u, const uint8_t* in, int length, int count, char sub);

// The reader of pool `id` (0..10).
using PoolReader = int (*)(CodeUnit*, const uint8_t*, int, int, char);
PoolReader pool_reader(int id);

// ---- pool writers (unit_write.cpp) ----
//
// wr_xxx(output, room, unit) -> bytes written: the stored form of slots 0
// to count (sub-type 'L' form; a pool without buffer writes slot 0 as
// zeros). Error 26 named by the writer ("wr_exp" ... "wr_ist") when the
// stored form does not fit in `room` (nothing is promised about the bytes
// already written) or for a null unit or output; 13 "dcbeky" from wr_dcb
// for a decimal without a 17-byte key.
int wr_exp(uint8_t* out, int room, const CodeUnit* u);
int wr_int(uint8_t* out, int room, const CodeUnit* u);
int wr_dcb(uint8_t* out, int room, const CodeUnit* u);
int wr_stu(uint8_t* out, int room, const CodeUnit* u);
int wr_ide(uint8_t* out, int room, const CodeUnit* u);
int wr_cla(uint8_t* out, int room, const CodeUnit* u);
int wr_cid(uint8_t* out, int room, const CodeUnit* u);
int wr_ins(uint8_t* out, int room, const CodeUnit* u);
int wr_lab(uint8_t* out, int room, const CodeUnit* u);
int wr_ist(uint8_t* out, int room, const CodeUnit* u);
int wr_est(uint8_t* out, int room, const CodeUnit* u);

using PoolWriter = int (*)(uint8_t*, int, const CodeUnit*);
PoolWriter pool_writer(int id);

// Bytes of the stored form of pool `id` of the unit (slots 0 to count).
int pool_stored_len(const CodeUnit* u, int id);

// ---- load check (unit_check.cpp) ----

// Checks the references of a unit read from outside, once, after its pools
// are read: every node's next within the node count, every instruction's
// next within the instruction count, every label's name offset within ide
// and instruction within ins, both words of every class reference within
// ide, every variable reference's class number within cla and name offset
// within ide, the text pools ending with a zero element, and for a process
// (type 't') that has instructions the entry word within them. Operand
// words, whose meaning depends on the node code or opcode, are the
// evaluator's and executors' to check.
// Returns 0, or error `err` named by `name` (nothing changed).
int unit_chk(const CodeUnit* u, int err, const char* name);

}  // namespace tmr
