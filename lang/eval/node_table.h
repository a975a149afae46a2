// node_table.h - the evaluator's node table and the node codes.
//
// An expression is a tree of ExprNode records (core/units/code_unit.h) in the
// expression pool of a compiled unit. Each node's code indexes a table of
// 385 evaluator functions (`NodeTable`, codes 0 to 384): operand nodes load
// constants and variables, operator nodes combine their children, built-in
// function nodes (code = the function's keyword number, lang/parse/keyword_list.h)
// run the built-in. `calcul` (lang/eval/eval.h) always dispatches through the
// active table, so another table of the same shape (the table servers' own,
// the development tools' smaller one) can be put in force by switching it.
//
// The runtime's table is made from one list, lang/builtins/node_table_list.h
// (beside the built-ins, above the evaluators it names): every
// code without a row holds `bad_node` (error 4 named by the code); a
// built-in without an evaluator holds `no_builtin` (error 4
// named by the built-in's keyword), so that a call never pretends to work.
// Built-ins of the other rooms (tables, screens) are stored at start-up with
// `node_set`, as the list's comments say.
//
// How a node's words read (ExprNode fields):
//   code    a node code (ND_xxx, core/units/code_forms.h), or a function
//           number 1..146
//   vtype   value-type word: the class-reference number of a system
//           variable (0 none); for a built-in taking a class,
//           ND_CLASS when its first argument is a class reference and
//           ND_SUBEXP when it is an expression; for `pat` a word
//           exclusive-or'ed with the match result
//   oper    operand: pool element or offset, reference number, node
//           number, or the argument count of a call
//   first   the operand of a unary operator, left operand of a binary one,
//           first argument or first index
//   second  right operand of a binary operator; first upper bound of an
//           index range
//   next    next node of an argument or index list, 0 at the end
//
// NOTES
// Nodes are numbered from 1 in their pool; node 0 does not exist.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// The evaluator signature: computes node `n` of unit `u` into `v`.
// Returns 0, or a negative error number (the error recorded by seterr).
// `n` points at the node in the unit's expression pool (its number is
// `node_no(u, n)`); an evaluator that adds nodes to `u` may move the pool
// and must read the words it needs before it does.
using NodeFn = int (*)(TypedValue* v, CodeUnit* u, const ExprNode* n);

struct NodeTable {
  NodeFn fn[kNodeCodes];
};


// The runtime's standard table, filled from the list before main. It and
// the two routines below are defined with the list
// (lang/builtins/node_table_std.cpp).
extern NodeTable node_std;

// Start-up: puts the list's contents back into the runtime's table (undoing
// any node_set on it) and makes it the active table. Returns 0.
int ini_nodes();

// Fills `t` with the list's contents (every code without a row `bad_node`).
void node_fill_std(NodeTable* t);

// Sets every entry of `t` to `bad_node` (a table that its owner then fills
// entry by entry, as the table servers and the development tools do).
void node_fill_bad(NodeTable* t);

// Stores evaluator `fn` for `code` in `t`. Returns 0; error 26 "node_set"
// for a null table or function or a code outside 0..384 (nothing changed).
int node_set(NodeTable* t, int code, NodeFn fn);

// The active table (the runtime's until node_use changes it); read inline
// by node_get and calcul, changed only by node_use, which moves the world
// count (core/mem zone.h), as node_set does.
extern NodeTable* g_node_active;
// The count of node_set's writes: what was translated under a table holds
// while the same table is active and this count stands.
inline uint32_t g_node_writes = 0;

// The evaluator of `code` in the active table, or null outside 0..384.
inline NodeFn node_get(int code) {
  if (code < 0 || code >= kNodeCodes) return nullptr;
  return g_node_active->fn[code];
}

// The active table (the runtime's until node_use changes it).
NodeTable* node_active();

// Makes `t` the active table and returns the previous one. A null `t`
// makes the runtime's table active.
NodeTable* node_use(NodeTable* t);

// The number of node `n` in the unit's expression pool (as an evaluator
// receives it), or 0 when `n` does not point at a node of the pool.
int node_no(const CodeUnit* u, const ExprNode* n);

// The default entry: fails with error 4 (E_NOTAVAIL) named by the node code
// in decimal ("69").
int bad_node(TypedValue* v, CodeUnit* u, const ExprNode* n);

// The entry of a built-in function without an evaluator: fails
// with error 4 named by the function's keyword ("sin"); a code that is not a
// function number is named as by bad_node.
int no_builtin(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
