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
// The runtime's table is made from one list, lang/eval/node_table_list.h: every
// code without a row holds `bad_node` (error 4 named by the code); a
// built-in without an evaluator holds `no_builtin` (error 4
// named by the built-in's keyword), so that a call never pretends to work.
// Built-ins of the other rooms (tables, screens) are stored at start-up with
// `node_set`, as the list's comments say.
//
// How a node's words read (ExprNode fields):
//   code    the node code below, or a function number 1..146
//   vtype   value-type word: the class-reference number of a system
//           variable (0 none); for a built-in taking a class,
//           ND_CLASSARG when its first argument is a class reference and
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

// Number of node codes (0 to 384).
constexpr int kNodeCodes = 385;

// The evaluator signature: computes node `n` of unit `u` into `v`.
// Returns 0, or a negative error number (the error recorded by seterr).
// `n` points at the node in the unit's expression pool (its number is
// `node_no(u, n)`); an evaluator that adds nodes to `u` may move the pool
// and must read the words it needs before it does.
using NodeFn = int (*)(TypedValue* v, CodeUnit* u, const ExprNode* n);

struct NodeTable {
  NodeFn fn[kNodeCodes];
};

// Node codes other than the built-in functions (whose code is their
// function number, FN_xxx of lang/parse/keyword_list.h).
enum NodeCode : uint16_t {
  ND_NONE = 0,        // code 0: a place holder in an index or bound chain
  ND_ASSIGN = 1,      // an assignment line of a start-up file (never evaluated)
  ND_NEG = 256,       // unary minus
  ND_NOT = 257,       // logical not
  ND_ADD = 258,       // +
  ND_SUB = 259,       // -
  ND_MUL = 260,       // *
  ND_DIV = 261,       // /
  ND_POW = 262,       // ^
  ND_POW2 = 263,      // ^ (the second code of the power)
  ND_OR = 264,        // | (or)
  ND_XOR = 265,       // ? (exclusive or)
  ND_AND = 266,       // & (and)
  ND_GT = 267,        // >
  ND_GE = 268,        // >=
  ND_LT = 269,        // <
  ND_LE = 270,        // <=
  ND_EQ = 271,        // =
  ND_NE = 272,        // <>
  ND_INT = 302,       // integer constant: oper = integer-pool element
  ND_DCB = 303,       // decimal constant: oper = decimal-pool element
  ND_STR = 306,       // string constant: oper = string-pool offset
  ND_DATE = 307,      // date constant: oper = integer-pool element (day number)
  ND_VAR = 309,       // variable element: oper = VarRef number
  ND_SYSVAR = 310,    // system-variable element: oper = its number
  ND_SUBEXP = 312,    // sub-expression: oper = the node to evaluate
  ND_IDENT = 313,     // identifier as text: oper = identifier-pool offset
  ND_CLASSARG = 314,  // value-type word: the first argument is a class reference
  ND_CLASSREF = 322,  // class reference in a list: oper = ClassRef number
  ND_DESC = 332,      // descending item of an order list
  ND_KEYCMP = 335,    // key comparison of a where condition (tables)
  ND_FIELD = 336,     // table field of a where condition (tables)
  ND_ROUTINE = 352,   // routine called by func: first, second = identifiers
  ND_TARGET_STR = 353,  // call target "{" string "}"
  ND_TARGET_ID = 354,   // call target "$" identifier
  ND_TARGET_END = 355,  // call target End or Return
  ND_STR16 = 378,     // string constant (the form stfcst makes)
};

// The runtime's table, filled from the list at program start.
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
// by node_get and calcul, changed only by node_use and ini_nodes.
extern NodeTable* g_node_active;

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
