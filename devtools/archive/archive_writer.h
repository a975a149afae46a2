// archive_writer.h - writing compiled processes into a folder's archive.
//
// The process compiler adds or replaces one unit at a time in the archive
// of its folder (layout: core/units/atx_format.h) while runtimes and the file
// server read it (core/units/archive.h). A unit is written as a new entry in
// fresh blocks; only when it is complete does the index entry of its name
// switch to it; the entry it replaced is then freed.
//
//   arch_put(ctx, unit, header)
//     ind_pos                        the name's index entry, if any
//     archive lock (bytes 0-11)      arch_gct: mem_atx per block, sections,
//                                    header, chain and FIRST_HDA
//     new name:   index lock         look again; ind_add
//     replacement: entry lock        ind_setpos, taking the old position
//                  archive lock      efface the old entry
//
// Locks (open-file-description range locks of the local file layer):
//   the archive lock, bytes 0-11 of the data file: every change of the
//     data file (blocks, free list, chain, FIRST_HDA);
//   the lock of an index entry, its 18 bytes: the change of that entry;
//   the index lock, the 18 bytes of index entry 0: the choice of a free
//     index slot and the adding of a name, by every writer whether or not
//     it keeps the archive, so that two writers never take one slot and a
//     name is never added twice.
// A busy lock is retried every ctx->retry_ms milliseconds (1000 by
// default) without limit. Lock order: archive lock, then index lock; an
// entry lock is never held with another.
//
// Readers never see a torn unit: a writer frees only an entry that it has
// taken out of the index itself, blocks freed in one second are not reused
// before the next second (the free time kept in each free block), and the
// reader loads an entry again when its index position or its header
// changed while it read (core/units/atx_format.h).
//
// NOTES
// - The writer reads and writes its files by position, past the streams,
//   since other processes change them; only while it holds the archive
//   lock does it keep what it read of the data file (no other writer
//   changes it then), writing it out before the lock is released.
// - A unit whose writing failed may leave allocated blocks that nothing
//   refers to; the free list stays consistent.
// - Trace lines (the folder's MCHTRA/atx.tra) start with the process id and
//   " | "; they are kept only while the trace is open, and written to it a
//   unit at a time (one append of the file: the lines of two writers never
//   mix within a unit), and before each pause for a busy lock.
#pragma once

#include <cstdint>

#include "core/units/units.h"

namespace tmr {

constexpr int kAtxRetryMs = 1000;   // default wait before a lock is retried
constexpr int kArchPathMax = 255;
constexpr int kAtxTraceBuf = 8192;  // trace lines kept before a write

// The archive context of one run of the compiler.
struct AtxCtx {
  int dat;                  // local file number of the data file (0: none)
  int ind;                  // local file number of the index file
  int src;                  // the run's source file (the driver's), or 0
  char name[13];            // the unit's name (12 characters at most)
  uint8_t created;          // the data file was created in this run: the
                            // chain and FIRST_HDA are left alone
  int state;                // kAtxReplace while replacing an existing unit
  int64_t free_slot;        // first free index slot seen (0: none)
  int64_t entry;            // position of the unit's index entry
  uint32_t hda;             // data position of the unit's header
  int trace;                // local file number of the trace, 0 when closed
  int pid;                  // the process id trace lines start with
  int retry_ms;             // wait before a busy lock is retried
  uint32_t fixed_time;      // when not 0, the time of writing (tests)
  char dat_path[kArchPathMax + 1];  // full names, for error texts
  char ind_path[kArchPathMax + 1];
  // Trace lines not yet written: a unit's lines go out together (at the
  // end of arch_put, before a pause for a busy lock, at close, or when
  // the next line does not fit).
  mutable int tra_len;
  mutable char tra_buf[kAtxTraceBuf];
};

constexpr int kAtxReplace = 2;

// ---- opening (archive_writer_open.cpp) ----

// Opens the archive of local folder `folder` into `ctx` (cleared first):
// with `keep` not 0 the data file (created with the 12 bytes of an empty
// archive when missing; ctx->created is then set), and in every case the
// index file (created empty when missing). Returns 0.
// Errors: those of the reader's openers (atx_opdat, atx_opind): 50 for a
// name too long, the local file layer's errors. Nothing stays open on
// failure.
int arch_open(AtxCtx* ctx, const char* folder, int keep);

// Closes the files of the context (the trace too). Returns 0 or the first
// close error; every file is closed.
int arch_close(AtxCtx* ctx);

// ---- the trace (archive_writer_trace.cpp) ----

// Opens the trace of folder `folder` (MCHTRA/atx.tra, appended to) for
// unit `unit` and writes its first line: the process id, "prcomp", the
// folder, the unit, the data file's size and the date. Returns 0, or the
// error of the open (the trace stays closed; writing goes on without it;
// the error state is left as it was before the call when it was clear).
int atx_tra_open(AtxCtx* ctx, const char* folder, const char* unit);

// Writes out the lines kept and closes the trace (nothing when closed).
// Returns 0.
int atx_tra_close(AtxCtx* ctx);

// Adds one formatted line to the trace when it is open; failures of the
// trace are ignored.
void atx_tra(const AtxCtx* ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes out the trace lines kept (nothing when the trace is closed);
// failures of the trace are ignored.
void atx_tra_flush(const AtxCtx* ctx);

// ---- the index (archive_writer_index.cpp) ----

// The index entry of `name` (its first 12 characters): returns the entry's
// position in the index file and sets ctx->entry to it and ctx->hda to the
// entry's data position. Error 107 named by `name` when absent (ctx->entry
// is then -1); 26 "ind_pos" for an empty name; read errors.
int64_t ind_pos(AtxCtx* ctx, const char* name);

// The position of the first free index slot (name starting with NUL),
// 0 when there is none (a free slot at position 0 is never reused), or a
// read error.
int64_t ind_free(int ind);

// Writes an entry (state 0, ctx->name, `position`) into ctx->free_slot
// when it is not 0, else at the end of the index (whole entries; a cut last
// entry is written over); the position is written before the name, so that
// a reader never finds the name with another position. Sets ctx->entry,
// then looks for the next free slot into ctx->free_slot. Returns 1.
// Errors: 65 "ind_add" when the end of the index is taken and it holds
// kIndMaxEntries entries; read and write errors. REQUIRES: the index lock.
int ind_add(AtxCtx* ctx, uint32_t position);

// Writes the data position of the entry at `entry`; gives the position it
// held in *old when not null. Returns 1. Errors: read and write errors; 26
// "ind_setpos" for a negative entry.
int ind_setpos(int ind, int64_t entry, uint32_t position, uint32_t* old);

// The state word of the entry at `entry` when it is positive (1..32767),
// else 0 (also for an entry cut short); or a read error.
int ind_state(int ind, int64_t entry);

// Index lock (mode 2 takes, 0 releases): the lock of index entry 0.
// Returns 1 done, 0 busy, or error.
int ind_alloc_lock(int ind, int mode);

// ---- the free list (archive_writer_free.cpp) ----

// A new block able to hold `size` bytes: the block length is size + 4
// rounded up to a multiple of 256; the first free block that is long
// enough (joined with the touching free blocks after it that were also
// freed before `now`) and was freed before second `now` is taken (split when 256 bytes
// or more remain), else the block replaces the end marker at the end of the
// file. Returns the block's data position (its start + 4).
// Errors: 26 "mem_atx" for a free list that leaves the file, is not in
// ascending order, loops, or designates a block that is not free; 26
// "mem_atx" for a size below 1 or a file that would pass 2^31 bytes; the
// free-list primitives' errors; read and write errors.
// REQUIRES: the archive lock.
int64_t mem_atx(int dat, int size, uint32_t now);

// Inserts the range [start, end), freed at second `stamp`, into the free
// list in ascending order, merged with a free neighbour that it touches
// unless that neighbour was freed in an earlier second (the merged block
// keeps the later stamp), so that space already free can be taken at once
// while the new range waits for its second to pass. Returns 0.
// Errors: 26 "ins_free" for a range that is empty, not aligned on blocks,
// outside the blocks, or overlapping a free block; the primitives' errors;
// read and write errors.
int ins_free(int dat, uint32_t start, uint32_t end, uint32_t stamp);

// Links free block `prev` (4: the list head at offset 0) to `next` (0: the
// end) and `next` back to `prev`. Returns 0. Error 99 "chaine_free" when
// prev equals next; write errors.
int chaine_free(int dat, uint32_t prev, uint32_t next);

// Writes the 4-byte number `value` at `pos`. Returns 0. Error 99
// "wr_ptfree" for position 4 (FIRST_HDA); write errors.
int wr_ptfree(int dat, uint32_t pos, uint32_t value);

// Writes the 16 bytes of a free block at `pos`: its end, previous, next and
// free time. Returns 0. Errors: 99 "wr_spacefree" for position 4; 100
// "wr_spacefree" when prev equals next; write errors.
int wr_spacefree(int dat, uint32_t pos, uint32_t end, uint32_t prev,
                 uint32_t next, uint32_t stamp);

// Checks that the first free block's previous field is 4 and that the list
// can be walked to its end in ascending order within the file. Returns the
// number of free blocks. Error 100 "list_free" otherwise; read errors.
int list_free(int dat);

// ---- entries (archive_writer_entry.cpp) ----

// Writes unit `u` (type letter, sub-type, text, title and entry word from
// `h`; name ctx->name) as a new entry: the header block and one block per
// section (mem_atx), each section written and flushed, then the header
// with previous 0 and next the old first entry; ctx->hda becomes the new
// header's position. Outside replace state the name is added to the index
// under the index lock (ind_add), unless another writer added it meanwhile:
// the context then turns to replace state with ctx->entry that entry.
// Unless ctx->created, the old first entry's previous becomes the new
// header and FIRST_HDA designates it. Returns 0.
// Errors: 31 "atxwrite_section" for a section whose length or count
// reaches 65536; the pool writers' errors; mem_atx's errors; read and write
// errors. Blocks taken before a failure stay allocated.
// REQUIRES: the archive lock.
int arch_gct(AtxCtx* ctx, const CodeUnit* u, const UnitHeader* h);

// Removes the entry whose header is at ctx->hda: unlinks it from the chain
// (FIRST_HDA follows when it designated the entry), clears its header's
// first byte, then frees its twelve blocks, merged where they follow each
// other, with the free time of now. Returns 0.
// Errors: 19 named by the data file when ctx->hda is not the header of an
// entry in use; the free list's errors; read and write errors.
// REQUIRES: the archive lock; the entry taken out of the index.
int efface(AtxCtx* ctx);

// 1 when `pos` is the header position of an entry whose blocks are in use
// (its own position in the header is pos), 0 when not, or a read error.
int atx_live(int dat, uint32_t pos);

// ---- adding or replacing a unit (archive_writer_put.cpp) ----

// Adds unit `u` under ctx->name, or replaces the unit of that name, by the
// protocol at the head of this file. With ctx->dat 0 (archive off) only
// the index is kept: a missing name is added with position 1. Returns 0.
// Errors: those of ind_pos (107 excepted), arch_gct and efface; 102
// "prcomp2" when the archive lock cannot be released; 104 "prcomp2" when
// an entry lock cannot be released. Every lock taken is released before
// the return.
int arch_put(AtxCtx* ctx, const CodeUnit* u, const UnitHeader* h);

// ---- checking (archive_writer_check.cpp) ----

// Checks the data file's blocks and free list: blocks follow each other
// from 8 to the end marker 9, each a multiple of 256 long; the free blocks
// are exactly those of the list, which is in ascending order with
// consistent back links (free blocks may touch). Returns the number of
// blocks in use. Error 100 named "atx_chk" with the first inconsistency
// described in *why (when not null); read errors.
int atx_chk(int dat, const char** why);

}  // namespace tmr
