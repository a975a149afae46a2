// table_links.h - Link (a base table read together with up to 8 joined
// tables by the server) and Columns (the fields that travel in the
// answers of later reads).
//
//   Link ART With [CLI]CLE = CLIENT, ... As AC
//     link_i -> mk_link: a descriptor copied from the base's, in a zone
//               and a slot of its own; the join sent (table command 15)
//               with each joined table's server handle, key number and
//               key-value expressions translated for the server;
//               the link number answered kept in the descriptor.
//     reads of AC: the base's image into the base's record buffer, then
//               each joined table's image into its own buffer.
//     release (the link's zone freed, the base closed): its dynamic keys
//               and selection dropped, table command 27.
//
//   Columns ART (NOM, T(1..2)) -> the selection unit of the table's
//               descriptor: one field reference (336) per element, or a
//               whole-table node (322) for a joined table; sent with
//               table command 23; ended with command 24.
//
// NOTES
// - The base records the Link's slot in one of its 8 link slots; a
//   ninth Link on it is error 91.
// - A Link's descriptor shares the base's record buffer and key table
//   entry 0 (both live as long as the base, which outlives its links).
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

constexpr int kLinksPerTable = 8;
constexpr int kColClassMax = 128;

// One joined table of a Link.
struct LnkEntry {
  int slot;    // the joined table's open slot
  int key;     // its key (1..nbind; 0: the record order)
  int mode;    // 6 "=", 8 "~=" (outer: sent with the marker 1)
  int values;  // first key-value expression in the source unit (0 none)
};

// Stores link_i (opcode 128) and columns_i (63) in the executor table.
// Returns 0 or exec_reg's error.
int lnk_exec_reg();

// Executors (the ExecTable contract): the next instruction or an error.
// link_i: 20 (base is a Link; joined table on another connection, named
// by its abbreviation), 7 (the As class carries a kind letter; unknown
// class), 28 (abbreviation held by a table in use), 31 "Link" (more than
// 8 joins), 29 (no free slot), 91 (the base has 8 Links), mk_link's,
// fil_wher's errors.
int link_i(CodeUnit* u, int i);
// columns_i: 7 "Columns" (no table), 69 "Columns" (more than 128
// classes), stselect's and the request's errors.
int columns_i(CodeUnit* u, int i);

// Builds Link descriptor of slot `slot` (free) over base slot `base` in
// `zone` (made with fil_rel as release callback; the caller frees it on
// failure): count entries from src. Returns the server's link number, or
// 91 named by the base's abbreviation when its 8 link slots are taken, 20
// for a slot that is not open, 4 "Link" when the server answers no link
// number (a server that does not join), the translation's and the
// request's errors.
int mk_link(ZoneHandle zone, int slot, int base, int count, const LnkEntry* entries,
            CodeUnit* src);

// Release of a Link's descriptor (the slot layer's close_link hook,
// installed by fil_hooks): its dynamic keys, its selection, table command
// 27. Returns 0 or the first error (the error state is cleared: a release
// never fails the caller).
int lnk_close(FilDesc* d);

// ---- column selections (lnk_columns.cpp) ----

// Adds node (code, table number, offset, size code, value type) to the
// selection chain *root of u unless an equal one is there. *added is 1
// when it was added. Returns the node (the existing one when equal) or an
// error.
int add_selnode(CodeUnit* u, int code, int tnum, int offset, int size, int vtype,
                uint16_t* root, int* added);
// Adds the field references of the expression chain `chain` of src to
// the selection of descriptor d (slot `slot`). Returns the root (0: the
// whole record travels) or an error: 55 (more than one index), 6 (no
// such field), 7 (a whole table that is neither the table nor one of its
// joined tables), 26 "stselect()" (another node).
int stselect(int slot, CodeUnit* src, int chain);
// When a selection is active: ends it on the server (command 24), frees
// its unit, clears root and extended flag. Returns 0 or the request's
// error.
int end_colsel(int slot);
// Ends the selection of a slot (end_colsel, errors not passed on).
int fin_sel(int slot);
// The selection of a list over table `slot`: any selection ended, then
// every field the variable nodes of u refer to (the list's compiled
// columns; the program's own variables left out) and the parts of key
// `key` (0: none; a field part its element, an expression part the fields
// of its key unit), sent as one selection (not extended). Returns 0 (an
// empty selection sends nothing: the whole record travels); sel_var's
// errors (55 more than one index, 8 an element out of range), the
// request's errors (the selection is then cleared).
int def_sel(int slot, CodeUnit* u, int key);

}  // namespace tmr
