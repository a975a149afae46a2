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
#include "lang/exec/control_flow.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_class.h"

namespace tmr {

struct KeptRec;  // below

// Implicit assignment (255). Continue at next.
int assign_i(CodeUnit* u, int i);

// The flat way of an implicit assignment NAME = e, NAME += e or NAME -= e
// (assign_flat.cpp, README.md): 1 when done; 0, with nothing written, when
// the general way must decide (anything that would round, overflow, change
// type or raise an error); a func's error. `ins` is the instruction of
// record r (kept_rec).
int assign_flat(CodeUnit* u, const InstrRec& ins, KeptRec* r);
// The same when r's way is kWayFlat or kWayFlatCall: kFlatStale when its
// translation no longer holds (assign_flat decides).
constexpr int kFlatStale = -0x40000000;
int assign_flat_held(CodeUnit* u, KeptRec* r);
// Instruction i of u done by the loop's pass or a run's lean start (exec_pass_begin) while no Onerrgo
// label is set, the short ways on, when its record r (null: none) is of an assignment calling funcs
// (way kWayFlatCall), as its executor would: where the run goes on, an error ending the run as the
// error branch does (*ended its result, 0 returned); else -i. assign_general: any, no short way.
// end_calls: the same for an End whose value calls funcs, in a kept call's walk (0: the run ended).
int assign_calls(CodeUnit* u, int i, KeptRec* r, int report, int* ended);
int end_calls(CodeUnit* u, int i, KeptRec* r, int* ended);
int assign_general(CodeUnit* u, int i);

// The flat way of the Integer value of expression `node` of instruction
// i (End's: a func's result), as calchk would give it: 1 done (*out set
// to the Integer), 0 with *out untouched when the general way must decide
// (a Decimal value, an overflow, anything the flat way does not take).
// The translation is kept per instruction as an assignment's. A plan
// calling a func runs when `may_call` (not in a pass): its error
// returned; a 0 may hand values (the caller evaluates, then eval_hand_end).
int flat_value(CodeUnit* u, int i, int node, TypedValue* out, bool may_call = false);

// The Integer value of the expression of instruction i (an If's, Elsif's,
// While's or Until's condition, a Case's value) by the flat way
// (flat_value's memo), from the memo kept in its record r alone (the
// loop's own pass translates nothing): 1 with *out set; 0 when none holds
// or the value is no Integer.
int flat_int_pass(const CodeUnit* u, KeptRec* r, int32_t* out);

// The flat way's plan of the Integer value of expression `node` of u (its
// node's memo, flat_value's with i = -node), for the text way's element
// indexes and comparisons and a Case's When values, into *plan: 1; 0 when
// the flat way does not take it (no Integer, a call); -1 when none is
// held (made first when `make`, not in a pass: then a reference still to
// resolve). Its keepers hold it while the guard words they take once they
// found it stand (a translation made moves them). flat_index_run: the
// plan's value into *out, 1; 0 when the general way must decide (an
// overflow, an element outside its variable, the nesting too deep).
int flat_node_plan(const CodeUnit* u, int node, bool make, const void** plan);
int flat_index_run(const void* plan, int32_t* out);

// The kept ways' plans of a unit: one record per instruction (KeptRec) in
// a table the unit holds (README.md, "How a plan is found").
constexpr uint8_t kWayNone = 0;  // not tried yet, or no way kept
constexpr uint8_t kWayFlat = 1;
constexpr uint8_t kWayText = 2;
constexpr uint8_t kWayGeneral = 3;
// An If's, Elsif's, While's or Until's condition, or a Case's value, that
// the text way's memo decides (assign_text.h): the flat way is not asked.
constexpr uint8_t kWayTextCond = 5;
constexpr uint8_t kWayFlatCall = 6;  // the flat way's with a call: never in a pass
constexpr uint8_t kWayCallHeld = 7;  // a Call holding the Decimal slots (exec_loop.cpp)
// KeptRec::never: the way's translation declined the instruction under
// the record's guard (gen, moves, table).
constexpr uint8_t kNeverFlat = 1;
constexpr uint8_t kNeverText = 2;
struct KeptRec {
  uint64_t seen;  // the records' stamp the flat plan's guard last held in,
  const void* plan;  // and that plan (an assignment's, or a condition's; a For's: its variable's field)
  GuardWords guard;  // of kWayGeneral and `never`: the guard words
                     // (core/mem zone.h) they were decided under
  uint32_t flat;   // the flat memo's handle (assign_flat.cpp), 0: none
  uint32_t text;   // the text memo's (assign_text.cpp)
  uint32_t other;  // a Case's When values' (a For's: its variable's zone)
  uint32_t flat_alt;  // the flat memo of the generation before `flat`'s (flat_take)
  uint8_t way;
  uint8_t never;
  bool dec;  // a For's variable is a raw Decimal (else an Integer)
  uint8_t spare;  // (48 bytes: the loop indexes records at every step, a multiple of 16 costs it one less)
  uint16_t go[2];  // where a condition's links lead when it is false, true (cond_walk; 0: not known yet)
};

// A way's memos, handed to records by handle (README.md, "How a plan is found"). M has a `handle` word.
template <class M, uint32_t N>
struct MemoPool {
  M at[N];
  uint32_t taken = 0;
  M* of(uint32_t h) {
    M& m = at[h % N];
    return h != 0 && m.handle == h ? &m : nullptr;
  }
  M& take(uint32_t* h) {
    M& m = at[taken % N];
    m.handle = *h = N + taken++;  // (never 0)
    return m;
  }
};
constexpr uint32_t kMemoPool = 256;  // memos of each way

// The record of instruction i of u; null when u has no such instruction
// or no room for its table (no kept way runs it then).
extern uint32_t g_kept_epoch;
KeptRec* kept_make(const CodeUnit* u, int i);
struct KeptTable {
  void* next;      // the unit's plans' chain (core/units)
  uint32_t epoch;  // g_kept_epoch when made
  int32_t count;   // records: the unit's instructions and the one at 0
  KeptRec* rec;
  uint32_t* nodes;  // flat memos' handles of nodes' values (kept_node)
  int32_t nnodes;
};
// The flat memo's handle of the value of node `node` of u (flat_value's
// with i = -node: a call's argument), in an array beside u's table made at
// its first use; null when there is no room.
uint32_t* kept_node_make(const CodeUnit* u, int node);
inline uint32_t* kept_node(const CodeUnit* u, int node) {
  const auto* t = static_cast<const KeptTable*>(u->plans);
  if (t != nullptr && t->epoch == g_kept_epoch && node >= 1 && node < t->nnodes && node <= u->exp.count)
    [[likely]] return &t->nodes[node];
  return kept_node_make(u, node);
}
inline KeptRec* kept_rec(const CodeUnit* u, int i) {
  const auto* t = static_cast<const KeptTable*>(u->plans);
  if (t != nullptr && t->epoch == g_kept_epoch && static_cast<uint32_t>(i) < static_cast<uint32_t>(t->count))
    [[likely]] return &t->rec[i];
  return kept_make(u, i);
}
// The records of u's instructions 1..u->ins.count (by index), or null
// when u has no table of them yet (kept_rec makes it).
inline KeptRec* kept_recs(const CodeUnit* u) {
  const auto* t = static_cast<const KeptTable*>(u->plans);
  return t != nullptr && t->epoch == g_kept_epoch && t->count > u->ins.count ? t->rec : nullptr;
}

// The run of the kept join or cut of record r (kWayText) of the text way
// (assign_text.h): 1 done, 0 when the executor must decide.
int assign_text_held(KeptRec* r);

// The nesting of evaluations below which the flat and text ways run.
constexpr int kFlatDepthRoom = 128;
// The records' stamp (their `seen`: README.md, "How a plan is found"), taken at each pass's start; a word
// no record holds (generation 0) where the nesting leaves the flat way no room.
inline uint64_t g_seen_stamp = uint64_t{1} << 32;
inline void exec_pass_begin() {
  g_seen_stamp = g_eval_depth < kFlatDepthRoom ? guard_word() : uint64_t{1} << 32;
}

// The flat way's kept plan of record r (`value` 0: an assignment's, way kWayFlat; 2: End's, an Integer
// or a Decimal into *out) run as the pass sees it (README.md, "How a plan is found"): 1 done, 0 when the
// general way must decide. flat_kept_run: the run of the record's plan once its stamp is the pass's.
int flat_seen_run(const CodeUnit* u, KeptRec* r, int value, TypedValue* out = nullptr);
int flat_kept_run(const void* plan);
// The loop's pass as a flat plan's run that goes on sees it, and that run from
// record r's assignment (README.md, "The pass and the flat plans' run"): 1 with
// pass->i the first instruction left to the pass, 0 with pass->head declined.
struct FlatPass {
  CodeUnit* u;
  const InstrRec* code;
  KeptRec* recs;
  unsigned count;
  ExecPassOps ops;  // what the pass steps itself (exec_table.h)
  int i;          // the instruction whose plan runs
  int head;       // the one declined when it declines (an Elsif's If)
};
int flat_pass_run(KeptRec* r, FlatPass* pass);
// A Gosub or a Return done in place (0: not), out of its callers' line.
[[gnu::noinline]] static inline int pass_gosub(CodeUnit* u, const InstrRec* ins) {
  return ins->opcode == ST_GOSUB ? gosub_held(u, ins) : return_held(u);
}
// The If (an Elsif: the rest of its chain), While, Until or Case at i in the execution
// loop's own pass (exec_pass_begin), decided from the memos (README.md, Conditions): the
// index where its executor would go on; 0, nothing done, when a memo does not decide it
// (the executor does). recs: u's records (kept_recs; null: none, nothing decided).
// cond_walk and case_held: its ways but for a comparison of two Integers, decided at once.
int cond_held(const CodeUnit* u, int i, KeptRec* recs);
int cond_walk(const CodeUnit* u, int i, KeptRec* recs);
int case_held(const CodeUnit* u, int i, KeptRec* r);
// The pass's plain steps, shared by pass_steps and the flat run's walk (README.md, "The pass and the
// flat plans' run"): 1 with *to where it leads, -1 when declined (nothing done: the executor decides),
// 2 for an assignment the flat way keeps (its plan runs: flat_pass_run), 0 for none of those.
[[gnu::always_inline]] static inline int pass_plain(const FlatPass& p, const InstrRec* ins, int i, int* to) {
  const int op = ins->opcode;
  if (op == p.ops.next_op) return next_memo(p.u, ins, to) ? 1 : -1;
  if (op == p.ops.assign_op) {
    const uint8_t way = p.recs != nullptr ? p.recs[i].way : kWayNone;
    if (way != kWayText) return way == kWayFlat ? 2 : 0;
    if (assign_text_held(&p.recs[i]) == 0) return -1;
    *to = ins->next;
  } else if (op != ST_CALL && op < kExecSlots && exec_live.fn[op] == ins_next) {  // (a Call: none, no table read)
    *to = ins->next;  // (Endif, an Elsif or a When ending a branch)
  } else if (op == ST_WEND && p.ops.conds) {
    *to = ins->op3;  // (back to its While)
  } else if ((op == ST_GOSUB || op == ST_RETURN) && p.ops.gosubs) {
    if ((*to = pass_gosub(p.u, ins)) == 0) return -1;
  } else if ((op == ST_IF || op == ST_WHILE || op == ST_UNTIL || op == ST_CASE) && p.ops.conds) {
    if ((*to = cond_held(p.u, i, p.recs)) == 0) return -1;
  } else {
    return 0;
  }
  return 1;
}

// Instruction i of u done by a kept short way in the loop's own pass (README.md): 1 done, 0 with
// nothing changed when the executor must decide (assign_i, which looks again and takes memos).
inline int assign_held_rec(CodeUnit* u, KeptRec* r) {
  if (r->way == kWayFlat) return r->seen == g_seen_stamp ? flat_kept_run(r->plan) : flat_seen_run(u, r, 0);
  return r->way == kWayText ? assign_text_held(r) : 0;
}

// Whether the short ways run (README.md: which; on from the start, off in tests and fuzz targets to
// run the general way alone, their oracle). exec_short_ways writes back the working forms first.
extern bool g_exec_short;
void exec_short_ways(bool on);

// Decimals in working form (assign_work.h, README.md): g_sum_work is not 0
// while a slot is in use; sum_work_flush writes every slot given a value back
// to its field and empties them all, before anything else sees a field.
extern int g_sum_work;
constexpr int kSumTextBit = 1 << 16;  // (texts' slots: assign_text.h)
void sum_work_flush();
// sum_work_flush but for the slots of fields within lo..hi, emptied unwritten: a call's class,
// popped once its run ended (execute leaves the slots in use at its end to whoever ran it),
// and those claimed below depth `held` (g_work_depth, each run a depth further; one less for a
// func the evaluator called, whose caller reads bytes next), kept: the runs whose callers hold
// the slots through them (a func step's, flat_call; a Call's, call_i). With `hand` (a run
// whose caller reads the slots after it: a kept Call's, a func step's) the others are handed
// to that caller.
// sum_work_due: whether it has any to look at (a slot claimed at depth `held` or deeper, texts).
extern uint16_t g_work_depth;
extern int g_work_top;  // the deepest a slot in use was claimed at
void sum_work_drop(const uint8_t* lo, const uint8_t* hi, int held, bool hand);
inline bool sum_work_due(int held) { return g_work_top >= held || (g_sum_work & kSumTextBit) != 0; }
// Raw Decimal field `to` (zone z) given the value of field `from`: while a slot holds `from`, in
// to's own slot, dirty, at g_work_depth (a Value parameter's copy), else from's bytes copied.
void work_copy(uint8_t* to, ZoneHandle z, const uint8_t* from);

// Assign (107): the target named at run time. Continue at next.
int assignv_i(CodeUnit* u, int i);
// True when the subtree at `node` (and, with `list`, those chained after it) holds only
// constants, variables, operators and sub-expressions; with `ints`, mod too and no Decimal nor
// variable served by an accessor (none a slot holds). `budget` bounds the walk (the pool's node count).
bool plain_tree(const CodeUnit* u, int node, bool list, int* budget, bool ints);

// The declaration executor shared by the type keywords. Continue at next.
int decla_i(CodeUnit* u, int i);

// Whether instruction i is a Local or unscoped declaration of plain
// variables only: a name of no class, of Integer constant indexes, bounds
// and length (or none), so that running it evaluates nothing and declares
// (or clears) exactly those names in the class L (unscoped: where the run
// declares there). Fills nodes[] with their variable nodes (at most max) and returns their count; -1 for any other.
int plain_locals(const CodeUnit* u, int i, int* nodes, int max);

// The size code a declaration of storage type `type` gives variable node
// `node` (0: none) of no length (a text: 30 characters) or an Integer
// constant one; -1 for a length the declaration evaluates or refuses.
int plain_sizecode(const CodeUnit* u, int node, int type);

}  // namespace tmr
