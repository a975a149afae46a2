// statement.h - what the process grammar builds statements with.
//
// The grammar (process_grammar.y) runs under cmp_run; its actions call the
// builders below and those of lang/parse/expr_parser_build.h (nodes, references,
// dates, argument counts) and compile_context.h (instructions, labels, the
// value stack). Every builder works on the running compile context
// (cmp_unit) and aborts the parse on failure, so actions test nothing.
//
// Shapes built (code, operands; "node c(a; b)" = code c, first a, second b):
//
//   blocks      a block's statements are chained by the next word in source
//               order; an empty statement is an instruction of code 0 at
//               position 0/0
//   If          If 7 (cond, body) -> Elsif 56 (cond, body) ... -> Else 9
//               (0, body); bodies hang off operand 2; the instruction
//               carries the condition's position
//   Case        Case 84 (selector, 0, Whens); When 92 (values or 0, body)
//               chained, the Default one last
//   loops       While 5, block, Wend 6; Repeat 88, block, Until 91;
//               For 1 (or Sql 166), block, Next 3. A loop reserves a
//               value-stack word when it opens; its end instruction's index
//               goes there when it closes; an end instruction's operand 2
//               is the word of the enclosing loop, Break's flag word the
//               innermost loop's
//   indexes     two chains: single indexes and lower bounds, then upper
//               bounds (code-0 nodes for items without one, present only
//               when an item is a range)
//   dimensions  the same, an empty item or an absent bound being a code-0
//               node
//   range of a table loop: the condition node (code 0 without Where), then
//               { 0, Maxrows 130(expr) }, then { 0, From values, 0, To
//               values } or { 0, marker 85 / 2, 0, values }
//
// Layouts the statement table leaves open, chosen here:
//   zone items "a-b": node 313 (or 302) with operand, first and second =
//               the first and second identifier offsets (integer indexes)
//   dialog page header Mask: node 21 (operand = the mask item, first = the
//               Button node 142 (operand = its list, first = With list,
//               second = Coded list), second = the option), type = At pair
//   dialog page header "e From e At e": node 326 (operand = the three
//               expressions chained, first = With list, second = the mask
//               item, type = Coded list)
//   folders     node 32 / 171 (operand = the mask item, first = the option
//               or the Coded expression; type 325 with Coded)
//   list boxes inside a dialog page end before At and As (the page's As);
//               their list nodes are chained in the page's type word
//   Callws and Close class lists: one node per class whose code is the
//               class-reference number
//
// NOTES
// - State (block and loop depth, the loop table) is process-wide and reset
//   by prs_reset at the start of each parse.
#pragma once

#include <cstdint>

#include "lang/parse/parse.h"

namespace tmr {

struct CodeUnit;

// The value of a grammar symbol.
struct PrcVal {
  LexValue t;      // value word (node, instruction, pool index, keyword
                   // number) and the position of the construct's first token
  uint16_t aux;    // a second value: upper-bound chain, last instruction of
                   // a chain, second operand
  uint16_t aux2;   // a third value
  uint16_t code;   // variable: its node code (309, 310)
  uint16_t count;  // lists: items so far
  uint8_t range;   // index, dimension: an item has ".."
  uint8_t lead;    // expression: the prefix sign its text starts with
};

// A value with `value` and the position of `at` (other fields 0).
PrcVal pv(int value, const LexValue& at);

// A zero value (value 0, position 0/0).
PrcVal pv0();

// The running compile context (cmp_unit()).
CodeUnit* pu();

// mk_ep in the running context.
int pnode(int code, int oper, int first, int second, const LexValue& at);

// Chains item after list (both node chains; 0 items are skipped) and
// returns the list (the item when the list is empty).
PrcVal pchain(const PrcVal& list, const PrcVal& item);

// ---- parse state ----

// Clears the block and loop depths (start of a parse).
void prs_reset();

// ---- blocks (statement_block.cpp) ----

// An empty statement: instruction 0 at position 0/0.
PrcVal stm_empty();

// A block of one statement / the block with one more statement linked
// after its last instruction. The value is the first instruction, aux the
// last one.
PrcVal blk_first(const PrcVal& stmt);
PrcVal blk_add(const PrcVal& block, const PrcVal& stmt);

// A label line: instruction 254 (operand 1 = the name) and the label. A
// name already defined records message 21/17 at the label and returns 0
// (the action then stops the parse).
int stm_label(const PrcVal& name);

// Block depth (If, Case, While, Repeat, For) and loop depth.
void blk_open();
void blk_close();
int blk_depth();

// Opens a loop (block depth and loop depth + 1, a value-stack word
// reserved, message 21/32 at `at` when the stack is full).
void loop_open(const LexValue& at);
// The value-stack entry of the innermost open loop (0 outside loops) and of
// the loop around it.
int loop_entry();
int loop_outer();
// Closes the innermost loop: its word receives `end_ins`; depths - 1.
void loop_close(int end_ins);

// If, with its Elsif / Else chain (first in t.value, 0 when none).
PrcVal stm_if(const PrcVal& cond, const PrcVal& body, const PrcVal& alts);
// Appends an Elsif or Else instruction to the alternatives chain.
PrcVal alt_add(const PrcVal& alts, const PrcVal& alt);

// The loop statements: the loop instruction, the body and the end
// instruction chained; flags and value-stack words as above.
PrcVal stm_while(const LexValue& kw, const PrcVal& cond, const PrcVal& body,
                 const LexValue& wend);
PrcVal stm_repeat(const LexValue& kw, const PrcVal& body, const LexValue& until,
                  const PrcVal& cond);
// `loop_ins` is the For (or Sql) instruction already built.
PrcVal stm_for(int loop_ins, const PrcVal& body, const LexValue& next,
               const PrcVal& var);

// ---- expressions, variables, lists (statement_expr.cpp) ----

// Adds an index or a dimension item (t = lower bound or single index, aux
// = upper bound when range) to an index list (t = first chain, aux =
// upper-bound chain when range).
void idx_add(PrcVal& list, const PrcVal& item);
// The first item of an index list.
PrcVal idx_first(const PrcVal& item);

// The node of a variable (var.code 309 or 310), with its index chains.
PrcVal var_node(const PrcVal& var, const PrcVal* idx);

// A binary operator node over l and r at `op`.
PrcVal bin_node(int code, const PrcVal& l, const LexValue& op, const PrcVal& r);

// A call node of a class function (class reference or expression first).
PrcVal class_call(const PrcVal& f, int first, int second, int vtype);

// ---- subprograms and declarations (statement_decl.cpp) ----

// Subprog, Storpro or Funprog (kw.t.value is the code): the instruction
// (name, parameter names) and a label of the name at it. A name already
// defined records message 21/17 at the name and returns false; else the
// statement is written to *out.
bool stm_subprog(const PrcVal& kw, const PrcVal& name, const PrcVal& params,
                 PrcVal* out);

// A declaration: code = the type keyword, op 1 = `ext` (95 or 0), op 2 =
// the scope keyword (0 without), op 3 = the items, flags = dcl_type.
PrcVal stm_decl(int ext, const PrcVal& scope, const PrcVal& type,
                const PrcVal& items);

// A parameter: node 309 over the VarRef of the name without class, type
// word 1, with the dimension chains when given.
PrcVal param_node(const PrcVal& name, const PrcVal* dims);

// A dimension item for idx_add: the lower bound (a code-0 node when
// absent) and, for a range, the upper bound (a code-0 node when absent).
PrcVal dim_item(const PrcVal* lo, const PrcVal* hi, bool range);

// ---- table clauses (statement_table.cpp) ----

// A File item with its Where condition and order chained onto its second
// argument (each when given).
PrcVal item_tail(const PrcVal& item, const PrcVal& where, const PrcVal& order);

// The SQL node of Anasql, Execsql and the SQL loop: code 0, first = the
// From expression, second = the Sql expression, type word 166.
int sql_node(const PrcVal& from, const PrcVal& sql, const LexValue& at);

// The selection node 321 (class, condition or a code-0 node, order) at
// `at`; with `update` a missing condition becomes a key compare on Curr.
int sel_node(const PrcVal& sel, const LexValue& at, bool update);

// The range chain of a table loop. from/to: key value chains (0 when
// absent; t.value), cond: condition node (0 when no Where), max: Maxrows
// expression (0 when absent).
int rng_chain(const PrcVal& from, const PrcVal& to, const PrcVal& cond,
              const PrcVal& max, const LexValue& at);

// ---- screens (statement_screen.cpp) ----

// A list node: code = the list keyword, operand = node 334 (the variable,
// the items, the size pair), first = the option or the Coded expression
// (opt.code = 26 for Coded), second = the With join instruction; type word
// 334, or 325 with Coded.
int list_node(const PrcVal& kw, const PrcVal& var, const PrcVal& items,
              const PrcVal& size, const PrcVal& opt, const PrcVal& join);

}  // namespace tmr
