// code_unit.h - compiled units: a memory zone and eleven pools.
//
// Everything the language compiles (a process, a screen, an expression
// parsed at run time, the compilers' compile context) is a CodeUnit: a
// memory zone and eleven pools (container.h). Instructions and expression
// nodes refer to pool elements by number and to strings and identifiers by
// offset, so a unit is self-contained: it is written to a file or an
// archive, sent over a channel and read back without fixing up pointers.
// Stored forms and the readers and writers of the pools are in unit_pool.h;
// the file header in unit_header.h; sections and whole-unit loading in
// section.h; transfers over a channel in unit_transfer.h.
//
// The pools (element in memory, growth step; every pool has the limit flag):
//   ints  int32_t, 32, unique     integer constants and dates (DateNum)
//   dcb   Decimal, 16             decimal constants (searched by value)
//   stu   char16_t, 256           NUL-ended UCS-2 strings back to back; a
//                                 string is known by the offset of its
//                                 first unit (the first string is at 1)
//   ide   char, 256               NUL-ended 8-bit identifiers, by offset
//   cla   ClassRef, 64, unique    class references
//   cid   VarRef, 64, unique      variable references
//   lab   LabelRec, 32            labels of a process
//   exp   ExprNode, 64            expression nodes
//   est   SrcPos, 64              position of each node (numbered as exp)
//   ins   InstrRec, 64            instructions of a process
//   ist   SrcPos, 64              position of each instruction (as ins);
//                                 the first word of slot 0 holds the number
//                                 of header lines of the unit's file
//
// NOTES
// The in-memory layout differs from the 32-bit one where a pointer or a
// count needed room (VarRef's cache pointer, the 32-bit use count); stored
// forms never depend on it.
#pragma once

#include <cstdint>

#include "core/units/container.h"
#include "core/values/values.h"
#include "core/mem/mem.h"

namespace tmr {

struct VarDesc;  // a variable's descriptor (the language runtime's)

// Expression node; words w1..w6 in this order (packed form: unit_pool.h).
struct ExprNode {
  uint16_t code;    // node code (the evaluator's node table)
  uint16_t vtype;   // value-type word
  uint16_t oper;    // operand: pool element, offset, reference or node
  uint16_t first;   // first argument
  uint16_t second;  // second argument
  uint16_t next;    // next node of an argument or index list, 0 ends it
};
static_assert(sizeof(ExprNode) == 12, "six 16-bit words");

// Instruction; words w1..w6 in this order.
struct InstrRec {
  uint16_t opcode;
  uint16_t variant;
  uint16_t next;  // index of the instruction that follows, 0 stops
  uint16_t op1;
  uint16_t op2;
  uint16_t op3;
};
static_assert(sizeof(InstrRec) == 12, "six 16-bit words");

// Class reference: identifier offset of a kind letter or class name, and
// identifier offset of the class name after a letter (0 when none).
struct ClassRef {
  uint16_t first;
  uint16_t second;
};

// Variable reference: class-reference number (0 unqualified) and
// identifier offset of the name, then the run-time cache (never stored,
// zero in a fresh unit): the symbol generation it was resolved at and the
// resolved descriptor.
struct VarRef {
  uint16_t cla;
  uint16_t ide;
  uint32_t gen;
  VarDesc* desc;
};
static_assert(sizeof(VarRef) == 16, "VarRef keeps its 16-byte slot");

// Label: identifier offset of its name, instruction number.
struct LabelRec {
  uint16_t name;
  uint16_t ins;
};

// Source position: line and column (or second word).
struct SrcPos {
  uint16_t line;
  uint16_t col;
};

struct CodeUnit {
  ZoneHandle zone;  // owns every pool; freeing it frees the unit
  uint16_t entry;   // first instruction, or root node of an expression
  uint32_t uses;    // use count kept by the process loader
  char type;        // type letter of the unit's file header ('t', 'v', ...)
  char name[256];   // path of the file or archive the unit came from
  void* loader;     // reserved for the process loader
  uint32_t ident;   // the unit as set up: a number given anew by ini_ctx
                    // (each load or build), fre_exp and raz_ctx, 0 once
                    // freed; with unit_moves() (container.h) one compare
                    // each says "the same unit, its pools where they were"
  Container ints;   // the pool called `int`
  Container dcb;
  Container stu;
  Container ide;
  Container cla;
  Container cid;
  Container lab;
  Container exp;
  Container est;
  Container ins;
  Container ist;
  void* plans;      // what the runtime builds from the unit to run it (never
                    // stored): blocks of the unit's zone, each led by the
                    // address of the next (null ends the chain); freed by
                    // fre_exp, gone with the zone (raz_ctx), null in a unit
                    // set up anew
};

// ---- set-up and freeing (code_unit.cpp) ----

// Sets up the eleven pools on the unit's zone, each empty, with the element
// sizes, steps and flags above (and kPoolOfUnit), and gives the unit a new
// ident. REQUIRES: the unit cleared, its zone set.
void ini_ctx(CodeUnit* u);

// Frees (block by block, tmg_memfree) the buffers of exp, ints, dcb, stu,
// ide, est, cla and cid and the blocks of `plans`, and leaves those pools
// empty (set up, no buffer), the blocks unit_spare marked unmarked; the
// unit gets a new ident. Returns 0 or the first error; every pool is
// emptied even so.
int fre_exp(CodeUnit* u);

// Marks a block of u's plans that the runtime holds only to go faster (an
// array of 32-bit words it can make again), chained right after block
// `after`, which holds the array's address `*ref` and length `*count`:
// when an allocation would fail for memory (the zone layer's shed hook,
// core/mem zone_reuse.h) the block leaves the chain and is freed and both
// are set to 0. The last kUnitSpares blocks marked are given back so.
constexpr int kUnitSpares = 8;
void unit_spare(CodeUnit* u, void* after, void* block, uint32_t** ref, int32_t* count);

// Frees the buffers of ins, ist and lab, then fre_exp; then clears the
// whole unit (zone 0, pools zeroed), also when a free failed. Returns 0 or
// the first error.
int fre_ctx(CodeUnit* u);

// Frees a unit that is itself a block of its own zone (uploaded and
// rebuilt units): fre_ctx, then the unit's block. Null or a unit already
// freed (zone 0) is a no-op. Returns 0 or the first error.
int fre_unit(CodeUnit* u);

// After a failed compilation or load: frees the unit's zone when it is
// still live (a stale zone is not touched and records no error), sets the
// zone to none and empties every pool (zone, buffer, capacity, count 0);
// the unit gets a new ident.
void raz_ctx(CodeUnit* u);

// ---- constants and names (code_unit_const.cpp) ----
// Each returns the element number or offset (> 0), or a negative error:
// the pool's growth errors (container.h).

int stfint(CodeUnit* u, int32_t value);
// The first element that dcbcmp finds equal, else appended.
int stfdcb(CodeUnit* u, const Decimal* value);
// The offset of an equal string of stu, else appends the text and its
// terminator and returns the offset of its first unit.
int stfstu(CodeUnit* u, const char16_t* text);
// UTF-8 text: converted to UCS-2 (at most 255 characters), then stfstu.
// Error 50 for bad UTF-8.
int stfstr(CodeUnit* u, const char* text);
// Offset of an equal identifier in ide (byte comparison), or 0.
int fndide(const CodeUnit* u, const char* name);
// fndide, else appends the name and its zero byte.
int stfide(CodeUnit* u, const char* name);
int stfcla(CodeUnit* u, const ClassRef* ref);
// Compared over all 16 bytes, cache fields included.
int stfcid(CodeUnit* u, const VarRef* ref);

// ---- expression nodes (code_unit_node.cpp) ----

// Appends a node; returns its number or the growth error.
int newep(CodeUnit* u, int code, int oper, int first, int second, int vtype,
          int next);

// Stores a constant in its pool and makes an operand node for it (value
// type as given, arguments and next 0): 302 integer (ints, node 302), 303
// decimal (dcb, node 303), 307 date (ints, the day number, node 307), 381
// text (stu, node 378, operand the string offset; a value without text is
// the empty string). Returns the node number; error 26 "stfcst" for any
// other type; growth errors.
int stfcst(CodeUnit* u, const TypedValue* v);

// Walks the list whose first node number is in *head. When a node there
// has the same code, operand, arguments and value type, returns 0. Else
// appends a node (next 0), links it after the last node (or stores it in
// *head when the list is empty) and returns its number.
// Error 26 "addepnx" for a node number on the way above the node count or
// a walk longer than the node count (a cycle); growth errors.
int addepnx(CodeUnit* u, uint16_t* head, int code, int oper, int first,
            int second, int vtype);

// Next word of node i; error 26 "gtepnx" when i is outside 1..node count.
int gtepnx(const CodeUnit* u, int i);

// Links node b at the end of the list starting at node a; returns the
// number of the node whose next became b. Error 26 "upepnx" when a is 0,
// when a or b or a node on the way is above the node count, or when the
// walk takes more steps than there are nodes.
int upepnx(CodeUnit* u, int a, int b);

// Set the value type, first argument or second argument of node i.
// Return 0; error 26 named by the routine when i is outside 1..node count.
int upetyp(CodeUnit* u, int i, int vtype);
int upephe(CodeUnit* u, int i, int first);
int upepta(CodeUnit* u, int i, int second);

// Count of the nodes of the list starting at node i (0 when i is 0); with
// `stop` not 0 the count stops before the first node whose code is 0.
// Error 26 "nbepnx" for a node number above the node count or a list
// longer than the node count (a cycle).
int nbepnx(const CodeUnit* u, int i, int stop);

// Accessors without checks (the load validated every reference).
// Inline: the evaluator and the statements reach nodes through them.
inline ExprNode* gtep(const CodeUnit* u, int i) {
  return static_cast<ExprNode*>(gc_item(&u->exp, i));
}
inline InstrRec* gtins(const CodeUnit* u, int i) {
  return static_cast<InstrRec*>(gc_item(&u->ins, i));
}
inline VarRef* gtcid(const CodeUnit* u, int i) {
  return static_cast<VarRef*>(gc_item(&u->cid, i));
}
inline ClassRef* gtcla(const CodeUnit* u, int i) {
  return static_cast<ClassRef*>(gc_item(&u->cla, i));
}
inline int32_t gtint(const CodeUnit* u, int i) {
  return *static_cast<const int32_t*>(gc_item(&u->ints, i));
}
inline SrcPos* gtist(const CodeUnit* u, int i) {
  return static_cast<SrcPos*>(gc_item(&u->ist, i));
}

}  // namespace tmr
