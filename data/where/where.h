// where.h - translating conditions, key lists and assignment lists of a
// program into compiled units that a table server evaluates, attaching
// them to open tables, and the dynamic keys (Order By) of open tables.
//
// A condition written in a process refers to program variables,
// constants, built-ins and the fields of open tables. The table server
// evaluates units with its reduced node table (data/server_formula): the
// operators, the constants 302, 303, 307, 378, some built-ins, and the
// server nodes 336 (field reference), 335 (key comparison), 350 (server
// process call). The translation walks the source unit node by node
// through a table of 385 hooks indexed by node type:
//
//   source unit (the process)        new unit (sent to the server)
//   F = X + 1         ana_wher  -->  336(F) = 302(value of X + 1)
//   left$(F, 5)                 -->  336(F, size 5)
//   X > 2             (no field) ->  computed here: a constant
//
// Result of translating one node: > 0 the node built in the new unit; 0
// the node reads no field and was computed here, its value left in the
// caller's value (it becomes a constant node, `stfcst`); < 0 an error.
// Constants always travel as typed constant nodes, never as text.
//
// Dynamic keys: up to 32 per open table (slots 1..32 of the FilDesc's
// kunit / kunit_keys arrays, entry 0 being the description's own keys);
// while one is in force its descriptors replace the table's key table
// (keyptr[1..n], nbind = n); releasing it reinstalls the nearest lower
// dynamic key still in force, or the table's own keys. kstate[s] holds the
// key-unit slot the server answered for dynamic key s (entry 0 the
// description's), kstate[33 + s] its number of descriptors (entry 33 the
// description's key count).
//
// Everything named `slot` here is an open-table slot 1..255 (a Link slot
// reads its base table's record and is served by the base's connection);
// a slot that is not open is error 20.
//
// NOTES
// - A built-in the servers cannot evaluate, applied to something that
//   reads a field, is refused at translation: error 4 named by the
//   built-in's keyword ("sqr"), never a failure later on the server.
// - Substrings of a field that cannot be folded into the field reference
//   (an expression over fields) are sent as a call node for the server,
//   which evaluates left$, right$, mid$ and seg$ itself.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// Dynamic keys of one table at most; parts (expressions) of one at most.
constexpr int kDynKeys = 32;
constexpr int kDynParts = 16;

// ---- the hook table (where_hooks.cpp) ------------------------------------

// A translation hook: translates node `node` of `src` for open table
// `slot` into `nu`. Results as ana_wher.
using WherHook = int (*)(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v);

// Fills the 385 hooks by node type (called by ini_filvar; ana_wher fills
// them itself when that has not run). Returns 0.
int ini_wher();

// Stores the runtime's evaluators of the key comparison (335, kcmp_nd) and
// of the field reference (336, fld_nd) in the runtime's node table (after
// ini_nodes). Returns 0 or node_set's error.
int whr_nodes_reg();

// ---- translation (where_translate.cpp) ----------------------------------

// Translates node `node` of `src` into `nu` for table `slot`. Returns the
// node built in nu (> 0), or 0 with the computed value in *v (the caller
// owns v's text; v starts zeroed), or an error: 26 "ana_wher" for node 0 or
// a node beyond the source unit; 4 named by a built-in's keyword that the
// servers cannot evaluate; the evaluation's errors for parts computed
// here; the hooks' errors (5, 10, 21, 26 named "isgfld", "wanpro"); pool
// growth errors of nu. nu may hold unused nodes after a failure.
int ana_wher(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v);

// Translates every node of the chain starting at `first` (next words) and
// links the results in order, constants as constant nodes. Returns the
// first node of the new chain (0 for an empty chain) or an error.
int ana_lwher(CodeUnit* nu, int slot, CodeUnit* src, int first);

// Makes the constant node of a value computed here in nu (a double
// becomes a decimal; an empty value the empty text). Returns the node or
// an error (26 "stfcst" for a binary value).
int whr_cst(CodeUnit* nu, TypedValue* v);

// Translates a list of key expressions (the chain from `first`) into a key
// chain for the server: per element its translation (a constant as
// constant node), an element written descending (node 332) wrapped in a
// descending node 332; `flag` is stored in the value-type word of each
// descending node. At most kDynParts elements (error 26 "tr_lst" for
// more). Returns the first node of the chain, or an error.
int tr_lst(CodeUnit* nu, int slot, CodeUnit* src, int first, int flag);

// Translates the assignments of an update with assignments: `first` is
// the first instruction of the chain in src (op1 the target variable
// node, op2 the value expression, next the next instruction). Each target
// must be a field of the table (error 5 named "tr_upd" otherwise); the
// value is translated (a constant as constant node). Each assignment
// becomes a node whose code is the instruction's opcode, value-type word
// its variant, first the field node, second the value node; the chain is
// built last to first and keeps the source order. Returns the first node
// of the chain (send it with upd_frm), 0 for an empty chain, or an error.
int tr_upd(CodeUnit* nu, int slot, CodeUnit* src, int first);

// (slot x 256 + 1-based field number) when variable node `node` (309) of
// src is a field of table `slot` or of one of its linked tables; 0 when it
// is no field (a program variable, a system variable, an unknown name);
// error 26 "isgfld" for a node that is no variable node.
int isgfld(int slot, CodeUnit* src, int node);

// A server process call (node 350, Storpro) translated into nu: the
// label and process name (texts, else error 26 "wanpro"), the arguments,
// the operator's read mode, the comparison value. Returns the node.
int wanpro(CodeUnit* nu, int slot, CodeUnit* src, int node);

// ---- new units (where_attach.cpp) ----------------------------------------

// Sets up *nu as an empty unit in the table's zone (the caller owns the
// struct). Returns 0, 20 for a slot that is not open.
int whr_unit(int slot, CodeUnit* nu);
// Frees the pools of a unit made by whr_unit (the zone stays the table's).
void whr_unit_free(CodeUnit* nu);

// ---- where conditions (where_attach.cpp) --------------------------------

// Translates condition `node` of src (0: none) and attaches it to table
// `slot` on its server (table command 13). Returns the formula number the
// server gave (1..), 0 when nothing was attached (no condition, or one
// that is always true without reading a field), or an error (20, the
// translation's, the request's). A condition always false without
// reading a field attaches the always-false formula (node 272 of a
// constant with itself).
int snd_wher(int slot, CodeUnit* src, int node);

// Attaches "the current record" to table `slot` for a Delete without key
// values: a key comparison in read mode 4 (no values, no key), which the
// table server resolves to the row it last read, whatever the key. Returns
// the formula number (1..) or an error (20, the request's).
int snd_curr(int slot);

// Detaches formula `number` of table `slot` (table command 17); nothing
// for a number below 1. Returns 0 or the request's error (20 for a slot
// that is not open).
int del_wher(int slot, int number);

// Attaches a Where condition and an Order By key to table `slot` for a
// statement (File, Filter, Link, list boxes): *where_out and *key_out are
// cleared first; the slot must be open (error 20). When `where` is given
// and its node has a type, snd_wher, its formula number in *where_out;
// when `order` is given, grakey, the dynamic key slot in *key_out, and
// when the server declared it (a key-unit slot) the key selection (table
// command 14) follows. Returns the dynamic key slot, else the Where
// result (the formula number or 0), or the first failing step's error
// (what was attached before it stays recorded in the outs, for the
// caller to release with del_wher / del_grakey).
int fil_wher(int slot, CodeUnit* src, int where, int order, int16_t* where_out,
             int16_t* key_out);

// Drops what a File statement attached to table `slot`: its File
// condition (fil_where, detached) and File key (fil_key, released), both
// handles cleared. Returns 0 or the first error (both are dropped even
// so).
int whr_drop(int slot);

// ---- dynamic keys (where_dkey.cpp) --------------------------------------

// Builds a dynamic key on table `slot` from the Order By node `list` of
// src and puts it in force. Forms of `list`: node 114 with first = a chain
// of key expressions (each maybe wrapped in 332) - one part; a chain of
// nodes 114 (operand = a key name identifier, first = the expressions or,
// for "Key name" alone, none) - one part each; a text node compiled as an
// order list ("*" form); node 327 (Order With expr) - one part of one
// expression. A part naming an existing key of the table (operand set,
// no expressions) copies that key. Returns the dynamic key slot 1..32, 0
// for an empty list, or an error: 31 named by the table's abbreviation
// when the 32 slots are taken; 21 with the name of an unknown key; 26
// "grakey" for more parts than descriptors (16) or a part that could not
// be placed; 5 for a part count that is not a constant; the translation's
// and the request's errors. On any failure nothing stays: the unit and
// descriptors are freed and a key-unit slot the server already gave is
// released on the server (table command 16).
int grakey(int slot, CodeUnit* src, int list);

// Releases dynamic key `dkey` (1..32) of table `slot`: frees its unit and
// descriptors, releases its key-unit slot on the server (command 16),
// then reinstalls the nearest lower dynamic key still in force or the
// table's own keys; current key 1 when there are keys (else 0), current
// length 0. A free dynamic key slot gives 0. Returns 0 or the first error
// (the local state is released even so).
int del_grakey(int slot, int dkey);

// The key of table `slot` named `name` (12 characters): its number
// 1..nbind among the keys in force, or 0 (also for a slot not open).
int fnd_key(int slot, const char* name);

// The server key number of the key (or dynamic key part) named `name`
// among the keys in force of table `slot`. Error 21 named by `name` when
// none; 20 for a slot that is not open.
int fnd_dkey(int slot, const char* name);

// ---- runtime evaluators (where_nodes.cpp) -------------------------------

// 335 in the program's own evaluation: the key value of the current
// table's key (the node's key part, else the current key) from the node's
// value expressions (at most 16) is compared with the current record's;
// the integer 1 when the operator (the node's operand) holds: 267 record
// greater, 268 greater or equal, 269 smaller, 270 smaller or equal, 271
// equal; 0 otherwise (272 always gives 0). The current table is the class
// default of kind F (error 7 when none).
int kcmp_nd(TypedValue* v, CodeUnit* u, const ExprNode* n);

// 336 in the program's own evaluation: loads the field the node names
// (value-type word = storage type, operand = the table's server handle
// among the open slots, first = byte offset, second = size code) from that
// table's record buffer. Error 26 "fld_nd" when no open table has that
// handle or the field is outside its record.
int fld_nd(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
