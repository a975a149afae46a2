// atx_format.h - the bytes of a process archive and of its index.
//
// A folder's compiled processes are kept in two files: the data file
// (name "archive", suffix "atx") holding every compiled unit, and the index
// file (name "atx", suffix "ind") mapping unit names to the position of
// their entry in the data file. `prcomp` writes both; the runtime and the
// file server read them (archive.h). Both sides take the layout from here.
// All numbers are big-endian.
//
// Data file
//
//   offset 0          4  position of the first free block, 0 when none
//   offset 4          4  FIRST_HDA: position of the header of the most
//                        recently written entry; 12 in a new archive
//   offset 8 ...         blocks, one after another
//   file size - 4     4  the end marker 9
//
//   A new archive is the 12 bytes 00000000 0000000C 00000009.
//
//   Block: a 4-byte word holding the position where the block ends (the
//   start of the next block), + 1 (odd) while the block is in use, the
//   position itself (even) while free; the block's data starts 4 bytes
//   after its start; every block length, word included, is a multiple of
//   256. A free block's first 12 bytes: its end, the start of the previous
//   free block (4 standing for the list head at offset 0), the start of the
//   next free block (0 for the last); the list is in ascending order.
//   Bytes 12-15 of a free block: the second (since 1970, UTC) at which it
//   was freed, 0 for long ago; merged blocks keep the later one. A writer
//   takes a free block only for an entry whose time of writing (V1) is
//   later, so a header is never written again at its position within the
//   second its entry was freed.
//
//   Entry: one compiled unit is 12 blocks, a header block and one block per
//   section. The header, at the header block's data position:
//
//     "#<Tmr" type sub-type ">@(#)"     12 bytes; prcomp writes 't', 'L'
//     version text                      "%I% " (unexpanded), or the four
//                                       numbers joined by "." and a blank
//     unit name (0..12 characters) LF   the rest of the header line: read
//                                       back as the line's title
//     title (0..255 characters) LF      the second text line
//     trailer, 8 bytes                  only when the type letter is not an
//                                       upper-case letter: 4 text bytes
//                                       (NUL-padded), format version (2,
//                                       11), entry word (2)
//     W1 (4), W2 (4)                    positions of the previous and the
//                                       next entry header of the chain
//                                       (0 at its ends), newest first
//     12 x 4                            positions: [0] this header's own,
//                                       [1..11] the sections exp, int, dcb,
//                                       stu, ide, cla, cid, ins, lab, ist,
//                                       est
//     V2 (4) LF, V3 (4) LF, V1 (4) LF   0; the entry size; the time of
//                                       writing (seconds since 1970, UTC)
//
//   Each value of the last three lines is exactly 4 bytes followed by a
//   line feed; a value may itself hold the byte 0x0A, so it is never read
//   as a line. An upper-case type letter has no trailer and no further
//   header line: W1 follows the second text line.
//
//   Section, at its position: 2 bytes body length, 2 bytes element count
//   (slot 0 included), then the body when the count is not 0: the stored
//   pool, exactly as in a compiled-unit file (section.h, unit_pool.h).
//
// Index file
//
//   A sequence of 18-byte entries from offset 0, read in blocks of 4086
//   bytes (227 entries):
//
//     offset 0   2  state: 0 as written; positive makes the writer wait
//     offset 2  12  unit name, NUL-padded (12 characters: no NUL)
//     offset 14  4  position of the unit's header in the data file
//
//   A name starting with a NUL byte is a free entry. Names compare on their
//   first 12 bytes, case-sensitive; the first matching entry counts. A
//   position below 12 (prcomp writes 1 for a unit compiled without the
//   archive) means that the unit is not in the archive. A last entry cut
//   short (a writer appending it) is not there yet.
//
// Locks (the local file layer's byte-range locks, open-file-description
// locks): bytes 0-11 of the data file while a writer changes it; the 18
// bytes of an index entry while a writer changes that entry; the 18 bytes
// of index entry 0 (the index lock) while a writer chooses a free index
// slot and adds a name, whether or not it keeps the archive.
//
// Readers take no lock. A writer frees only an entry that it took out of
// the index itself, after the switch, so an entry whose index position and
// header are the same before and after a reader read it was never freed
// while it was read: the reader checks this after loading a unit (the
// index position of the name and the entry header read again, compared
// with what it read first) and loads again when either changed. A header
// written again at the same position always differs by its time of writing
// (free time above).
//
// NOTES
// Where the description of the reader and that of the writer differ, the
// reader follows the writer's layout above: the entry header read back is
// the writer's (W1, W2 are the chain links; the three final values are V2,
// V3, V1 in this order, each of 4 bytes and a line feed; the trailer comes
// for every type letter that is not upper case; no further header line),
// and an index position below 12 is "not in the archive".
#pragma once

#include <cstdint>

namespace tmr {

// ---- names ----
inline constexpr char kAtxDataName[] = "archive";
inline constexpr char kAtxDataSuffix[] = "atx";
inline constexpr char kAtxIndexName[] = "atx";
inline constexpr char kAtxIndexSuffix[] = "ind";

// ---- data file ----
constexpr int64_t kAtxFreeHead = 0;     // offset of the free-list head
constexpr int64_t kAtxFirstHda = 4;     // offset of FIRST_HDA
constexpr int64_t kAtxBlocks = 8;       // first block
constexpr int kAtxNewSize = 12;         // bytes of a new archive
constexpr uint32_t kAtxNewFirstHda = 12;
constexpr uint32_t kAtxEndMarker = 9;
constexpr int kAtxBlockUnit = 256;      // block lengths are multiples of it
constexpr int kAtxBlockWord = 4;        // data starts this far into a block
constexpr int64_t kAtxFirstEntry = 12;  // lowest position of an entry
constexpr int kAtxFreePrevOff = 4;   // free block: previous free block
constexpr int kAtxFreeNextOff = 8;   // free block: next free block
constexpr int kAtxFreeTimeOff = 12;  // free block: the second it was freed
constexpr int kAtxFreeBytes = 16;    // the bytes of a free block written

// ---- entry header ----
inline constexpr char kAtxHeaderPrefix[] = "#<Tmr";  // then type, sub-type, ">"
constexpr int kAtxHeaderLead = 12;       // "#<TmrtL>@(#)"
constexpr char kAtxType = 't';           // type letter of archived units
constexpr char kAtxSubtype = 'L';
constexpr int kAtxMinFormat = 11;        // lowest format of archived units
constexpr int kAtxTrailer = 8;           // text 4, format 2, entry 2
constexpr int kAtxLinks = 8;             // W1, W2
constexpr int kAtxPositions = 12;        // header's own + eleven sections
constexpr int kAtxPositionBytes = 4 * kAtxPositions;
constexpr int kAtxValues = 3;            // V2, V3, V1 in this order
constexpr int kAtxValueLine = 5;         // 4 bytes and a line feed
constexpr int kAtxLineMax = 255;         // characters kept of a text line

// ---- sections ----
// The head and its limits are those of compiled files (section.h).

// ---- index file ----
constexpr int kIndEntry = 18;
constexpr int kIndStateOff = 0;
constexpr int kIndNameOff = 2;
constexpr int kIndNameLen = 12;
constexpr int kIndPosOff = 14;
constexpr int kIndBlockEntries = 227;
constexpr int kIndBlock = kIndEntry * kIndBlockEntries;  // 4086
// The most entries an index may hold (18 MiB): readers refuse a longer
// index and the writer adds no entry past it (error 65), so that one
// lookup or listing of names never reads more than that.
constexpr int64_t kIndMaxEntries = int64_t{1} << 20;

// ---- locks ----
constexpr int64_t kAtxLockOffset = 0;
constexpr int64_t kAtxLockLength = 12;
constexpr int64_t kIndLockLength = kIndEntry;  // at the entry's offset
constexpr int64_t kIndAllocLock = 0;           // the index lock: entry 0

}  // namespace tmr
