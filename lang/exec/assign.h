// assign.h - assignments and declarations.
//
// The most frequent instructions store values into variables and declare
// variables. Three executors of the executor table (lang/exec/exec_table.h):
//
//   implicit assignment (255)  variant 1: class to class, op1 the target
//                              class reference, op2 the source one;
//                              otherwise variant is the operator: 0 plain,
//                              '+', '-', '*', '/'; op1 the target variable
//                              node, op2 the value expression
//   Assign (107)               op1 the expression naming the target (a
//                              text, or a date naming it by its eight-digit
//                              year-month-day text), op2 the value
//   declarations (decla_i)     Integer, Double, Char, Shortint, Libelle,
//                              Date, Timeval, Decimal, Float, Blbfile,
//                              Clbfile, Schar: variant the storage type,
//                              op1 not 0 = check only, op2 the scope (75
//                              Global: class V, 76 Local: the current
//                              local class, else the current declaration
//                              class), op3 the first declared variable
//
// A declared variable is a variable node (309; its next word links the
// next declared variable). Its index chain (first argument, linked by next)
// gives the dimensions, and the upper-bound chain (second argument) runs
// beside it: an index whose bound node has code 0 (or that has no bound
// node) is a size with lower bound 0; an index with a bound is the lower
// bound of the range lower..bound. For texts and binaries the node's
// value-type word holds the length expression's node (0: none).
//
// Errors: 5 a declared reference naming a class; 8 a size below 1; 10 a
// value of the wrong type, a check-only type mismatch; 26 an unknown
// operator or form ("assign_i", "decla_i"); 50 a range above 65535
// elements or a length outside 0..255; 55 more than 4 dimensions; and
// those of the variable layer (6 unknown variable, 7 no class).
#pragma once

#include "core/units/units.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

// Implicit assignment (255). Continue at next.
int assign_i(CodeUnit* u, int i);

// The flat way of an implicit assignment NAME = e, NAME += e or NAME -= e
// (assign_flat.cpp):
// e of Integer and Decimal variables (whole or of one index), constants,
// +, -, *, unary minus and mod, abs, min, max of Integers; NAME a whole
// Integer or raw Decimal variable or an element of one index. e is
// translated once per instruction into steps over decoded operands (the
// translation kept in a memo under its guard) and the result stored once
// into the target's field (a raw Decimal's working form, assign_work.h). Returns 1 when done; 0, with
// nothing written, when the general way must decide (anything that would
// round, overflow, change type or raise an error). `ins` is instruction i.
// A func in e is called once (a run that cannot finish after it hands
// its value to the evaluator, eval_hand); its error is returned.
int assign_flat(CodeUnit* u, int i, const InstrRec& ins);

// The flat way of instruction i when its translation is kept and holds:
// 1 done, 0 when the general way must decide, a func's error; kFlatStale
// when it no longer holds (assign_flat decides). Its key's way: kWayFlat*.
constexpr int kFlatStale = -0x40000000;
int assign_flat_held(CodeUnit* u, int i);

// The flat way of the Integer value of expression `node` of instruction
// i (End's: a func's result), as calchk would give it: 1 done (*out set
// to the Integer), 0 with *out untouched when the general way must decide
// (a Decimal value, an overflow, anything the flat way does not take).
// The translation is kept per instruction as an assignment's. A plan
// calling a func runs when `may_call` (not in a pass): its error
// returned; a 0 may hand values (the caller evaluates, then eval_hand_end).
int flat_value(CodeUnit* u, int i, int node, TypedValue* out, bool may_call = false);

// The truth of the condition of instruction i (If, Elsif, While, Until)
// by the flat way (flat_value's memo), as the general way's test of its
// value gives it, from the memo kept for instruction i alone (the loop's
// own pass translates nothing): 1 true, 0 false, -1 when none holds.
// flat_int_pass: the Integer value of that memo into *out, 1; 0 when none
// holds or the value is no Integer.
int flat_cond_pass(const CodeUnit* u, int i);
int flat_int_pass(const CodeUnit* u, int i, int32_t* out);

// The Integer value of expression `node` of u as the index of an element
// the text way reads or stores (assign_text.cpp): translated once by the
// flat way into plan k (< kFlatIndexPlans) of the text way's memo slot
// `slot`, which that memo alone uses: 1 made (*out: the plan and the
// zones of its fields' classes, which the memo's guard must hold), 0 when
// the flat way does not take it or its value is no Integer, -1 when it
// cannot yet (a reference still to resolve). flat_index_run: the plan's
// value into *out, 1; 0 when the general way must decide (an overflow, an
// element outside its variable, the evaluator's nesting too deep).
constexpr int kFlatIndexPlans = 2;
struct FlatIndex {
  const void* plan;
  const ZoneHandle* zones;
  int nzones;
};
int flat_index_make(const CodeUnit* u, int node, size_t slot, int k, FlatIndex* out);
int flat_index_run(const void* plan, int32_t* out);

// The keys of the kept ways: one table for the flat way's kept
// translations, the text way's kept joins and cuts and the assignments no
// short way takes, so that one look tells which kept way, if any, owns an
// instruction (inline: every assignment looks). A slot's key is (unit,
// instruction, way) only while that way's memo of the same slot keeps it
// (the flat and text ways' memos use the same slots, flat_slot); a memo
// taken again for another instruction drops its way's key, and a key one
// way takes from another is set again by the other's executor when its
// memo still holds.
constexpr uint8_t kWayNone = 0;
constexpr uint8_t kWayFlat = 1;
constexpr uint8_t kWayText = 2;
constexpr uint8_t kWayGeneral = 3;
constexpr uint8_t kWayFunc = 4;  // a plain assignment of a func's value
// Whether the value of plain assignment ins of u is a func node (the func
// way's, not the flat way's).
inline bool func_shape(const CodeUnit* u, const InstrRec& ins) {
  return ins.variant == 0 && u->exp.buf != nullptr && ins.op2 >= 1 && ins.op2 <= u->exp.count &&
         gtep(u, ins.op2)->code == FN_FUNC;
}
// An If's, Elsif's, While's or Until's condition, or a Case's value, that
// the text way's memo decides (assign_text.h): the flat way is not asked.
constexpr uint8_t kWayTextCond = 5;
constexpr uint8_t kWayFlatCall = 6;  // the flat way's with a call: never in a pass
struct KeptKey {
  const CodeUnit* u;
  int32_t instr;
  uint8_t way;  // kWayGeneral, kWayFunc: its guard is the slot's GeneralGuard
  // kWayFlat: the pass stamp its translation's guard last held in (0:
  // none), and that translation (the slot's memo's, run by flat_kept_run);
  // kWayTextCond: the same of the text way's memo (text_cond_run).
  uint64_t seen;
  const void* plan;
};
constexpr size_t kFlatMemoSlots = 256;  // (a loop of fewer keeps every memo)
extern KeptKey g_kept_keys[kFlatMemoSlots];
inline size_t flat_slot(const CodeUnit* u, int i) {
  return ((reinterpret_cast<uintptr_t>(u) >> 6) + static_cast<uint32_t>(i)) % kFlatMemoSlots;
}
// The way whose key instruction i of u holds (kWayNone: none).
inline uint8_t kept_way(const CodeUnit* u, int i) {
  const KeptKey& k = g_kept_keys[flat_slot(u, i)];
  return k.u == u && k.instr == i ? k.way : kWayNone;
}
inline bool flat_kept(const CodeUnit* u, int i) { return kept_way(u, i) == kWayFlat; }
// Slot `slot`'s key given to instruction i of u for `way` (flat or text).
inline void kept_set(size_t slot, const CodeUnit* u, int i, uint8_t way) {
  KeptKey& k = g_kept_keys[slot];
  k.u = u;
  k.instr = i;
  k.way = way;
  k.seen = 0;
  k.plan = nullptr;
}
// Slot `slot`'s key dropped when it is `way`'s (or `also`'s).
inline void kept_drop(size_t slot, uint8_t way, uint8_t also = kWayNone) {
  if (g_kept_keys[slot].way == way || (also != kWayNone && g_kept_keys[slot].way == also))
    g_kept_keys[slot] = KeptKey{};
}
// Every key dropped (exec_short_ways).
void kept_forget();

// The run of a kept join or cut of the text way (assign_text.h): 1 done,
// 0 when the executor must decide.
int assign_text_held(CodeUnit* u, int i);

// The pass stamp: new at each start of the execution loop's own pass
// (exec_pass_begin), where only the kept ways, Next's memo, statements
// without executor and Ifs the text way's memos decide run. Nothing
// that could break a memo's guard (a declaration, Kill, a call, a class or
// zone freed, a unit loaded, another node table, a deeper evaluation) runs
// inside a pass, so a memo whose guard held in the pass (its `seen` set to
// the stamp) holds to the pass's end: from its second run on, one compare
// of the stamp stands for the guard.
inline uint64_t g_pass_stamp = 1;
inline void exec_pass_begin() { ++g_pass_stamp; }

// The flat way's kept translation in a pass: as assign_flat_held, with
// the pass stamp, given the slot of its key (flat_slot), whose stamp
// (`seen`) it sets when the guard holds. flat_kept_run: the run of the
// key's translation, once its stamp is the pass's.
int assign_flat_pass(CodeUnit* u, size_t slot);
int flat_kept_run(const void* plan);

// Instruction i of u done by a kept short way (the flat way's kept
// translation or the text way's kept join or cut), for
// the execution loop's own pass, begun by exec_pass_begin: 1 done, 0 with
// nothing changed when the executor must decide (assign_i, which looks
// again and takes memos).
inline int assign_held(CodeUnit* u, int i) {
  const size_t slot = flat_slot(u, i);
  const KeptKey& k = g_kept_keys[slot];
  if (k.u != u || k.instr != i) return 0;
  if (k.way == kWayFlat) return k.seen == g_pass_stamp ? flat_kept_run(k.plan) : assign_flat_pass(u, slot);
  return k.way == kWayText ? assign_text_held(u, i) : 0;
}

// Whether the ways' memos of instruction i of u say that they do not
// take it under their guards (the general way's key is then given): the
// flat way's (assign_flat.cpp), the text way's (assign_text.cpp).
bool flat_never(const CodeUnit* u, int i);
bool text_never(const CodeUnit* u, int i);

// Forgets every translation of assign_flat (exec_short_ways).
void flat_forget();

// Whether the short ways run: the Decimals' and texts' working forms,
// the flat way (assign_flat), Next's memo of a counted loop, a call's
// class L kept with its variables for the next call of its label, and a
// Call From's process and plan found again through its instruction's
// record (lang/calls). On from the start; tests and fuzz targets turn them off to
// run the same program the general way alone, the oracle of the short
// ways (exec_short_ways writes back the working forms first).
extern bool g_exec_short;
void exec_short_ways(bool on);

// Decimals in working form (assign_work.h, assign_work.cpp). A raw Decimal
// field that the flat way reads or stores is kept decoded
// (core/values/decimal_work.h) in one of a few slots, its field's bytes
// left as they were until written back, while the execution loop runs
// only assignments and Next: g_sum_work holds one bit per slot in use (0:
// none), and a bit above them while texts are held in working form
// (assign_text.h). sum_work_flush writes every slot given a value back to its field
// (the bytes the general way would have stored) and empties them all; it
// is called before anything else can see a field: by the execution loop
// before any executor other than the assignment's and Next's own (a
// tracer in their place too; the loop state's watch holds kWatchSums
// while a slot is in use: a first slot sets it and the write-back clears
// it), before the error branch and the interruptions' poll and when it
// ends; by the general ways of assignment and Next; by a flat
// translation made anew; by the session's signal handler.
extern int g_sum_work;
void sum_work_flush();

// Assign (107): the target named at run time. Continue at next.
int assignv_i(CodeUnit* u, int i);

// The declaration executor shared by the type keywords. Continue at next.
int decla_i(CodeUnit* u, int i);

// Whether instruction i is a Local declaration of plain variables only: a
// name of no class, no index and no length each, so that running it
// evaluates nothing and declares (or clears) exactly those names in the
// current class L. Fills nodes[] with their variable nodes (at most max)
// and returns their count; -1 for any other instruction or more than max.
int plain_locals(const CodeUnit* u, int i, int* nodes, int max);

// The size code a declaration of storage type `type` gives a variable
// declared without length (texts: 30 characters; 0 for the others).
int plain_sizecode(int type);

}  // namespace tmr
