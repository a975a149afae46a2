// table_slots.h - the runtime's open-table slots and the key values built
// over them.
//
// Open tables live in slots 1..255, each a FilDesc (core/tables/tables.h)
// in a memory zone of its own; beside the slots: the table number word of
// each slot (connection x 256 + server handle), a saved-record pointer and
// the name row (FilName). A slot is open while its zone lives: freeing the
// zone, by anyone, runs fil_rel, which closes the Links made on the table
// and clears the slot. A table named by the running statements is "in
// use": its zone is kept (never evicted nor purged).
//
// Name rows carry a level: 1 for the plain File statement, the call level
// + 1 for the local forms; 0 = still open but no longer named (found again
// only by fnd_cached).
//
// Key values (KeyVal, 500 bytes): a count byte, then one WireValue per
// part in key order; key 0 is the record order (one integer part: the
// record number).
//
// NOTES
// - What closing a table or a Link asks of the server, and releasing the
//   table's classes, belongs to other layers: they install SlotHooks; by
//   default nothing is sent.
// - Every slot number from outside is checked; slots above MAXFILE are
//   never allocated.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/values/values.h"

namespace tmr {

constexpr int kSlots = 255;
constexpr int kMaxFileDefault = 25;

// The name row of a slot (268 bytes in the description).
struct FilName {
  char abbr[5];
  char name[256];
  int32_t level;
  int32_t slot;
};

// What other layers do when a slot is cleared (each may be null).
struct SlotHooks {
  int (*close_table)(FilDesc* d);        // table command 9
  int (*close_link)(FilDesc* d);         // dynamic keys, selection, command 27
  int (*release_classes)(FilDesc* d);    // field and table-variable classes
};
void slot_set_hooks(const SlotHooks& hooks);

// MAXFILE: slots in use at most (25 at start; 1..255).
int gt_maxfile();
// Returns 0; error 50 "tmrmto" outside 1..255.
int st_maxfile(int n);

// ---- slots (slot_table.cpp) ----
ZoneHandle fil_zon(int slot);       // 0 when outside 1..255 or free
FilDesc* gt_fil(int slot);          // null with error 20 when not open
int ck_fil(int slot);               // 0, error 20
// Clears the field class of table `slot` and, for a Link, of every joined
// table. Returns 0 (20 for a slot that is not open).
int raz_fil(int slot);
int ck_key(int slot, int key);      // 0, 20, 21
int ck_fld(int slot, int field);    // 0, 20, 21
// Installs d into a free slot or (d null) clears an open one. 0; error 26
// "set_cdf" otherwise; 26 "set_cdf(MAXFILE)" for a slot above 255.
int set_cdf(int slot, FilDesc* d);
// Base slot, record buffer and length of the slot (a Link slot gives its
// base table's). Returns the base slot or error 20.
int gt_recbuf(int slot, uint8_t** buf, int32_t* len);
const char* gt_filabr(int slot);    // "" when free
int gt_filnam(int slot, char out[256]);   // 0 or 20
int gt_fldnam(int slot, int field, char out[13]);  // 0, 20, 21
// 1 field class, 2 field count, 3 key count, 4 kind, 5 table-variable
// class, 6 is a Link, 8 table number word, 9 level, 10 connection, 11 base
// slot; 0 for a free slot or another property.
int gt_filprop(int slot, int prop);
int gt_filcla(int slot);
int gt_filgcl(int slot);
int cla_slot(int cla);              // the non-Link slot of that class, 0
int zon_slot(ZoneHandle zone);      // the slot living in that zone, 0
int fld_bynam(const FilDesc* d, const char* name);  // 1-based, 0 none
int set_recbuf(int slot, uint8_t* buf);
// Table number word of a slot (connection x 256 + server handle).
int gt_filnum(int slot);
void st_filnum(int slot, int word);
// The saved-record pointer of a slot.
uint8_t** fil_saved(int slot);

// ---- names, lookups, allocation and release (slot_names.cpp) ----
int fnd_abr(const char* abbr);
// The open slot of the table that class reference `clref` of unit u names
// (a table item of Lock or of a table built-in): > 0; error 20 with the
// name when no table of that class is open; the reference's own errors.
int ref_slot(const CodeUnit* u, int clref);
// A still-open slot for a table of that abbreviation and name at request
// level `level` (0 none); error 28 with the abbreviation when one is in
// use at exactly that level.
int fnd_cached(const char* abbr, const char* name, int level);
int abr_free(const char* abbr, int level);
// Frees abbreviation `abbr` for a Link made at level `level`: every table
// holding it at that level or above is closed, a link even while in use.
// Returns 0; error 28 with the abbreviation when a table in use that is
// not a link holds it (then nothing is closed).
int abr_relink(const char* abbr, int level);
int slot_new(int* cur1, int* cur2);
int set_filnam(int slot, const char* abbr, const char* name, int level);
void set_fillev(int slot, int level);
const FilName* gt_filrow(int slot);
int lib_fils(int slot, int mode, int minlevel, int kind);
// The highest open slot, 0 while none is open (read through the pointer
// at each call level's end: lib_fils has nothing to do while it is 0).
const int* slots_top();
// Release callback of every slot's zone.
int fil_rel(ZoneHandle zone);
void fil_free(int slot);

// ---- key values (key_value.cpp) ----
int gt_keynam(int slot, int key, char out[13]);
int gt_keynbp(int slot, int key);
int gt_keyrdl(int slot, int key);
int gt_keyflg(int slot, int key);
int gt_keydsc(int slot, int key, int part);
int gt_keytyp(int slot, int key, int part, int* type, int* size);
int gt_keysiz(int slot, int key, int count);
int gt_keybynmd(const FilDesc* d, const char* name);
int gt_keybynam(int slot, const char* name);
// Value of part p (1-based) of key k from the current record.
int gt_keyprt(int slot, int key, int part, TypedValue* v);
// Stores v into the record field behind part p.
int st_keyprt(int slot, int key, int part, TypedValue* v);
// Packs up to `maxp` values (0 = the key's part count) into kv; values
// left over are error 55 unless a maximum was given. Returns 0.
int pk_keyval(int slot, int key, int maxp, uint8_t* kv, TypedValue* vals,
              int nvals);
// Key value from up to 16 value expressions of unit u from node `first`,
// stopping at a node without type. Returns the node after the separator,
// 0 when the chain ended, or an error.
int ev_keyval(int slot, int key, int maxp, uint8_t* kv, CodeUnit* u,
              int first);
// Key value of the current record. Returns the bytes used.
int gt_keyval(int slot, int key, int maxp, uint8_t* kv);
// Compares two key values into *result (-1, 0, 1); returns the 1-based
// part that differs, 0 when equal.
int cmp_keyval(int* result, int slot, int key, int maxp, const uint8_t* a,
               const uint8_t* b);
// Sign of (current record's key - kv).
int cmp_curkey(int slot, int key, int maxp, const uint8_t* kv);

}  // namespace tmr
