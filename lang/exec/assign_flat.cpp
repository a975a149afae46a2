// assign_flat.cpp - the flat way of an implicit assignment NAME = e (or += e,
// -= e) of Integers and Decimals (what NAME and e may hold: README.md).
//
// The expression is translated once into a list of typed steps over two
// small stacks of decoded operands (32-bit integers; Decimals in working
// form, core/values/decimal_work.h) and run from that list each time: no
// evaluator dispatch, no temporaries, no digit runs. Raw Decimal fields
// are read from and stored into the working forms' slots (assign_work.h):
// a Decimal read twice is decoded once, a Decimal target is encoded only
// when the slots are written back.
//
// NOTES
// - It gives what the general way gives or declines with nothing written; a func among the operands
//   is called once (lang/eval eval_hand.h). What it takes, how it rounds, its memos' guards and the
//   working forms' slots: lang/exec README, the flat way and Decimals in working form.
#include <cstring>
#include <type_traits>

#include "core/mem/mem.h"
#include "core/sys/base/signal_flag.h"
#include "core/text/text.h"
#include "core/values/decimal_small.h"
#include "core/values/decimal_work.h"
#include "core/values/values.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/eval/eval_hand.h"
#include "lang/eval/operator.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_work.h"
#include "lang/exec/control_flow.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// The steps, typed at translation: each works on the Integer stack (kI*)
// or the Decimal stack (kD*) of the run, so that no operand carries its
// type. A Decimal operation with an Integer operand takes it from the
// Integer stack (or from the step itself), whichever side it was on.
enum FlatOp : uint8_t {
  kIConst,  // push the Integer n
  kIVar,    // push the Integer field p
  kIElem,   // pop an index; push that element of the Integer array p
  kIAdd,    // right operand: argc (kRight*)
  kISub,
  kIMul,
  kIMod,
  kINeg,
  kIAbs,
  kIMin,  // argc values
  kIMax,
  kDConst,  // push the Decimal constant of rank n
  kDVar,    // push the raw Decimal field p (through its slot)
  kDElem,   // pop an Integer index; push that element of the raw Decimal array p
  kDAdd,    // right operand: argc (kRightStack: the Decimal stack, kRightConst,
            // kRightField: the raw Decimal field p)
  kDSub,
  kDMul,
  kDAddI,   // Decimal + Integer (either order), the Integer: argc (kRight*)
  kDSubI,   // Decimal - Integer
  kDRSubI,  // Integer - Decimal
  kDMulI,   // Decimal x Integer (either order)
  kDNeg,
  kDAbs,
  kDRound,  // arr of the Decimal on top to a multiple of 10^n (kRightConst: of constant n)
  kDMin,    // argc Decimals
  kDMax,
  kDInt,    // pop a Decimal; push its floor as an Integer
  kIRel,    // a comparison or a logical operation of two Integers (count:
            // what it tests, kRelXor or a kRelTruth), 1 or 0; right operand: argc (kRight*)
  kDRel,    // a comparison of two Decimals (count: a kRelTruth), pushed as 1 or 0
            // onto the Integer stack; right operand: argc (as kDAdd's)
  kDFromI,  // pop an Integer; push it as a Decimal
  kINot,    // 1 for 0, else 0
  kDAr2,    // ar2 of the Decimal on top (the 64-bit form's; the wide one
            // leaves it to the general way)
  kIDiv,    // two Integers' quotient, pushed as a Decimal; right operand:
            // argc (kRight*)
  kDDiv,    // right operand: argc (as kDAdd's)
  kDDivI,   // Decimal / Integer, the Integer: argc (kRight*)
  kDRDivI,  // Integer / Decimal
  kIPos,    // pop argc indexes; push their element's position (kPosLower on),
            // the dimensions' bounds from the plan's dims[n]
  kIAndJump,  // And's (Or's) left value 0 (not 0): 0 (1) on top, on at step
  kIOrJump,   // n further; else popped, the right operand's truth the result
  kITruth,    // 1 for a value not 0, else 0
  kIFunc,  // push the Integer (kDFunc: Decimal) of func hands[n] (hand_func at depth count), its
  kDFunc,  // arguments' zone values popped; argc 1: they read fields a slot may hold (written back)
  kIKeep,  // keep the Integer (kDKeep: Decimal) on top, variable hands[n], for the hand-off
  kDKeep,
  kILen,   // push len of the UCS-2 text field p of argc characters (count not 0: of the element popped)
  kIInstr,  // count kTextInstr: instr of texts[n] and [n + 1]; else ascii, len or val of texts[n]:
            // pop argc Integers (instr's start, then each text's cut's counts and index)
  kEnd,  // the last step of every plan
};

// What kIRel and kDRel test (their count): a relation's truth table
// (kRelTruth, assign_work.h), kept in the step so that no run looks it up;
// for kIRel also Xor of the two Integers, which takes 0 as false (And and
// Or: jump steps), a value no truth table has.
constexpr uint8_t kRelXor = 8;

// kIRel's value of a and b for what it tests, t.
inline int32_t int_rel(int t, int32_t a, int32_t b) {
  return t == kRelXor ? (a != 0) != (b != 0) : (t >> ((a > b) + (a >= b))) & 1;
}

// Where a binary step finds its right operand: the stack of its type, the
// step's n (an Integer, or a Decimal constant's rank), the field p of its
// type (a Decimal's through its slot).
enum : uint8_t { kRightStack, kRightInt, kRightField, kRightConst };

// The run's labels: one per step and, for a binary step, per place of its
// right operand (S the stack, N the step's Integer, F the step's field,
// C the step's Decimal constant), so that a step goes straight to
// the code of its own kind; the order of the run's table of labels.
enum FlatLab : uint8_t {
  kLIConst, kLIVar, kLIElem,
  kLIAddS, kLIAddN, kLIAddF, kLISubS, kLISubN, kLISubF,
  kLIMulS, kLIMulN, kLIMulF, kLIModS, kLIModN, kLIModF,
  kLINeg, kLIAbs, kLIMin, kLIMax,
  kLDConst, kLDVar, kLDElem,
  kLDAddS, kLDAddC, kLDAddF, kLDSubS, kLDSubC, kLDSubF, kLDMulS, kLDMulC, kLDMulF,
  kLDAddIS, kLDAddIN, kLDAddIF, kLDSubIS, kLDSubIN, kLDSubIF,
  kLDRSubIS, kLDRSubIN, kLDRSubIF, kLDMulIS, kLDMulIN, kLDMulIF,
  kLDNeg, kLDAbs, kLDRound, kLDMin, kLDMax, kLDInt,
  // Comparisons and logical operations; Integers made Decimals; not.
  kLIRelS, kLIRelN, kLIRelF, kLDRelS, kLDRelC, kLDRelF, kLDFromI, kLINot, kLDAr2,
  // Quotients.
  kLIDivS, kLIDivN, kLIDivF, kLDDivS, kLDDivC, kLDDivF, kLDDivIS, kLDDivIN, kLDDivIF,
  kLDRDivIS, kLDRDivIN, kLDRDivIF, kLIPos,
  kLIAndJump, kLIOrJump, kLITruth,
  kLIFunc, kLDFunc, kLIKeep, kLDKeep, kLILen, kLIInstr,
  kLEnd,
  kLEndSlot, kLEndInt,  // kEnd of a plan with a dec_slot, of a plan of an Integer value
  kFlatLabs
};

// The label of a step of operation op whose right operand is argc's.
constexpr uint8_t flat_lab(uint8_t op, uint8_t argc) {
  static_assert(kIAdd + 1 == kISub && kISub + 1 == kIMul && kIMul + 1 == kIMod, "");
  static_assert(kDAdd + 1 == kDSub && kDSub + 1 == kDMul, "");
  static_assert(kDAddI + 1 == kDSubI && kDSubI + 1 == kDRSubI && kDRSubI + 1 == kDMulI, "");
  static_assert(kRightStack == 0 && kRightInt == 1 && kRightField == 2, "");
  constexpr uint8_t kPlain[] = {kLIConst, kLIVar,  kLIElem,  0,       0,       0,      0,
                                kLINeg,   kLIAbs,  kLIMin,   kLIMax,  kLDConst, kLDVar, kLDElem,
                                0,        0,       0,        0,       0,       0,      0,
                                kLDNeg,   kLDAbs,  kLDRound, kLDMin,  kLDMax,  kLDInt, 0,
                                0,        kLDFromI, kLINot,  kLDAr2,  0,
                                0,        0,       0,        kLIPos,  kLIAndJump,
                                kLIOrJump, kLITruth, kLIFunc, kLDFunc, kLIKeep, kLDKeep, kLILen, kLIInstr, kLEnd};
  static_assert(sizeof kPlain == kEnd + 1, "one label a step");
  constexpr uint8_t kDecPlace[] = {0, 0, 2, 1};  // S, C, F: a Decimal step's right operand
  if (op == kIDiv) return static_cast<uint8_t>(kLIDivS + argc);
  if (op == kDDiv) return static_cast<uint8_t>(kLDDivS + kDecPlace[argc]);
  if (op == kDDivI || op == kDRDivI)
    return static_cast<uint8_t>((op == kDDivI ? kLDDivIS : kLDRDivIS) + argc);
  if (op == kIRel) return static_cast<uint8_t>(kLIRelS + argc);
  if (op == kDRel) return static_cast<uint8_t>(kLDRelS + kDecPlace[argc]);
  if (op >= kIAdd && op <= kIMod) return static_cast<uint8_t>(kLIAddS + 3 * (op - kIAdd) + argc);
  if (op >= kDAdd && op <= kDMul) return static_cast<uint8_t>(kLDAddS + 3 * (op - kDAdd) + kDecPlace[argc]);
  if (op >= kDAddI && op <= kDMulI) return static_cast<uint8_t>(kLDAddIS + 3 * (op - kDAddI) + argc);
  return kPlain[op];
}

// A Decimal of at most 63 bits: value = v x 100^scale (the first form a
// run tries, see flat_apply).
struct SmallDec {
  int64_t v;
  int32_t scale;
};

// w as a SmallDec into *out, when its magnitude fits 63 bits.
inline bool small_of(const DecWork& w, SmallDec* out) {
  if ((w.mag >> 63) != 0) return false;
  const int64_t v = static_cast<int64_t>(w.mag);
  *out = SmallDec{w.sign != 0 ? v : -v, w.scale};
  return true;
}

struct FlatStep {
  uint8_t op;
  uint8_t argc;    // min, max: the arguments; binary steps: kRight*
  uint16_t count;  // elements: the element count
  int32_t n;       // kIConst, kRightInt: the value; kDConst, kRightConst:
                   // the rank; elements: the lower bound
  uint8_t* p;      // a whole variable's field (kRightField: the right
                   // operand's), an array's first element
  ZoneHandle zone;  // the class's zone of p (Decimal fields: their slots')
  mutable const void* go;  // the 64-bit run's code of op (threaded at its first run)
  WorkSlot* slot;          // kDVar, a Decimal's kRightField: the slot of p
  uint8_t lab;             // the run's label of op and its operands (flat_lab)
  SmallDec sc;             // a Decimal constant's 64-bit form (when it has one)
};

// A pair's operation, after an Integer variable or constant: on an Integer constant or field.
inline bool pair_op(const FlatStep& b) {
  return (b.op == kIRel || (b.op >= kIAdd && b.op <= kIMul)) && (b.argc == kRightInt || b.argc == kRightField);
}
constexpr int kAloneArgs = 4;  // a func alone's arguments made as pairs at most

// The rank of the Decimal constant step s reads (its n), or -1 when it
// reads none.
constexpr int flat_const_rank(const FlatStep& s) {
  if (s.op == kDConst ||
      ((s.op == kDAdd || s.op == kDSub || s.op == kDMul || s.op == kDRel || s.op == kDDiv) &&
       s.argc == kRightConst))
    return s.n;
  return -1;
}
// The places arr rounds to at the step after s (to a power of ten), else kNoRound.
constexpr int kNoRound = INT32_MIN;
inline int next_round(const FlatStep* s) { return s[1].op == kDRound && s[1].argc != kRightConst ? s[1].n : kNoRound; }

constexpr int kFlatSteps = 32;   // steps of a translated expression at most
constexpr int kFlatConsts = 6;   // Decimal constants
constexpr int kFlatStack = 16;   // operands on the stack at once
constexpr int kFlatZones = 4;    // classes of the fields
constexpr int kFlatDims = 8;     // dimensions of the elements of several
constexpr int kFlatTexts = 4;    // texts of instr
constexpr int kFlatChars = 64;   // characters of their constants
constexpr int kLinkSteps = 4;    // steps a link of the loop's pass keeps

// The position kIPos pushes for an element's first one: the element steps
// take it as the index of a variable of one dimension of that lower bound
// (an index within -32768..32767 for every position up to 65535).
constexpr int32_t kPosLower = -32768;

// A dimension of a variable of several: its lower bound and element count.
struct FlatDim {
  int32_t lower;
  int32_t size;
};

// A text kIInstr reads: a constant (its characters in the plan's chars from
// `at`), or a UCS-2 text field of n characters, whole or an element (its
// index popped by the step); the characters left$, right$ or mid$ (cut)
// keeps of it, its counts popped before the index.
struct FlatText {
  VarElems e;  // the field, or the elements (e.count not 0; e.p null: the constant)
  int32_t n;   // the constant's characters, the field's at most
  uint8_t at;
  uint8_t cut;  // kCutFns' rank: 0 the whole text
};

// The cuts a FlatText reads, by rank; mid$ takes two counts, the others one.
constexpr NodeFn kCutFns[] = {nullptr, left_f, right_f, mid_f};
constexpr uint8_t kCutMid = 3;

// What kIInstr gives of its texts (its count), and the built-ins after
// len's number that give them.
enum : uint8_t { kTextInstr, kTextLen, kTextVal, kTextAscii };
static_assert(FN_VAL == FN_LEN + 1 && FN_ASCII == FN_LEN + 2, "");
constexpr NodeFn kTextFns[] = {len_f, val_f, ascii_f};

struct FlatMemo;

// The translation of one instruction.
struct FlatPlan {
  FlatStep steps[kFlatSteps + 1];  // then kEnd
  DecWork consts[kFlatConsts];
  FlatDim dims[kFlatDims];      // kIPos's dimensions
  FlatText texts[kFlatTexts];   // kIInstr's texts
  char16_t chars[kFlatChars];   //   and their constants' characters
  SmallDec small[kFlatConsts];  // the constants as SmallDec
  uint8_t small_ok;             // bit k: consts[k] fits a SmallDec
  mutable uint8_t wide_runs;    // runs still to start on the wide form
  mutable bool threaded;        // each step's go set
  mutable bool slow;            // wide_runs not 0, or not threaded
  ZoneHandle zones[kFlatZones];  // 0: none
  VarElems target;  // whole target's field, or the first element, its lower bound and count; its class's zone
  uint8_t nsteps;
  uint8_t nconsts;
  uint8_t nzones;
  uint8_t ndims;
  uint8_t ntexts;
  uint8_t nchars;
  bool elem;            // the target is an element (its index: the Integer
                        // stack's first value)
  bool dec_result;      // the value is a Decimal (the Decimal stack's one)
  bool dec_target;      // the target is a raw Decimal (else an Integer)
  bool value;           // no target: an Integer value put into g_flat_value
  bool int_whole;       // the value is two Integers' quotient: an Integer
                        // when whole within 32 bits
  bool pair;            // an Integer value of one operand, or of one operation of two, each a whole variable or a constant
  bool call;            // an assignment of a func alone (its arguments made by its call or, pairs, by it): no run
  uint8_t rel;          // a pair that compares, decided with no run (cond_held): its truth table (kRelTruth)
  WorkSlot* dec_slot;   // a whole raw Decimal target given a Decimal: its
                        // field's slot (work_slot_of), else null
  // The nodes of the funcs called and the variables read before the last
  // (eval_hand.h: handed when the run cannot finish after a call).
  const ExprNode* hands[kHandLog];
  uint8_t nhands;
  uint8_t ncalls;
  const FlatMemo* memo;  // the memo holding the plan (a plan with calls)
  // Where the loop's pass went from the plan's instruction to the next
  // plan it ran, after a store or a false condition [0], a true one [1]:
  // that plan and its instruction, found under the records' stamp
  // `seen` (flat_run's advance), and the steps between them that are not
  // jumps alone (Endif, Else, Wend).
  struct Link {
    uint64_t seen;
    const FlatPlan* plan;  // (null: the pass goes on at i, a statement the walk never takes)
    int32_t i, head;       // its instruction, and the pass's head there (an Elsif's If)
    uint8_t nmet;  // the steps with effects on the way (a Next, a Gosub, a Return, a condition, a text's join),
    struct { uint16_t at, to; } met[kLinkSteps];  // each one's instruction and where it led
  };
  mutable Link link[2];
};

// The flat way's memo of an instruction (its record's `flat`): made in
// g_flat_scratch, then in one of the pool once the flat way takes it.
struct FlatMemo {
  uint32_t handle;  // (MemoPool)
  // Its generation (`gen`, 0: to make) and the world count when its guard
  // last held in full (core/mem zone.h): while both are the current guard
  // words, the unit, its buffer, the node table and the zones are as they
  // were then.
  mutable GuardWords guard;
  const CodeUnit* u;
  ZoneHandle uzone;
  const void* exp;
  const NodeTable* table;
  uint8_t runs;   // 0: the flat way does not take it; its plan runs without calls (1), with (2), a pair (3)
  uint32_t serial;  // new at each translation (a call's may replace its caller's)
  uint32_t writes;  // the node tables' writes (g_node_writes) when made
  FlatPlan plan;
};

FlatMemo g_flat_scratch;
MemoPool<FlatMemo, kMemoPool> g_flat_memos;

// Whether the memo's translation still holds for the unit it was made for: what its guard checks,
// in full once the guard words moved since it last held (README.md, "How a plan is found").
[[gnu::noinline]] bool flat_guard(const FlatMemo& m, const CodeUnit* u) {
  if (m.guard.gen != symgen() || m.uzone != u->zone || m.exp != u->exp.buf || m.table != g_node_active ||
      m.writes != g_node_writes)
    return false;
  for (int k = 0; k < m.plan.nzones; ++k)
    if (tmg_index(m.plan.zones[k]) == 0) return false;
  m.guard.world = g_guard.world;
  return true;
}
inline bool flat_holds(const FlatMemo& m, const CodeUnit* u) {
  return guard_holds(m.guard) || flat_guard(m, u);
}

// ---- translation ----

enum FlatType : uint8_t { kTypeInt, kTypeDec };

static_assert(ND_GE == ND_GT + 1 && ND_LT == ND_GT + 2 && ND_LE == ND_GT + 3 && ND_EQ == ND_GT + 4 &&
                  ND_NE == ND_GT + 5,
              "the comparisons' codes follow each other");

class FlatBuilder {
 public:
  FlatBuilder(const CodeUnit* u, FlatPlan* plan) : u_(u), plan_(plan) {}

  // Funcs met; variables read before the keep_until-th are kept (a plan
  // with funcs is translated again with keep_until their number).
  int funcs = 0;
  int keep_until = 0;
  int whole = 0;  // an assignment's value (a func that is the whole of it: no steps of its arguments)

  // A reference met was not resolved in this generation (the general way
  // resolves it: the translation is tried again then).
  bool unresolved = false;

  // Appends the steps of node i; its type into *type. False when the flat
  // way cannot take it.
  bool node(int i, FlatType* type, int depth) {
    if (depth > kFlatSteps || i < 1 || i > u_->exp.count) return false;
    const ExprNode n = *gtep(u_, i);
    const NodeTable& t = *g_node_active;
    if (n.code >= kNodeCodes) return false;
    NodeFn fn = t.fn[n.code];
    int32_t x = 0;
    switch (n.code) {
      case ND_INT:
        *type = kTypeInt;
        return int_const(u_, i, &x) && step(kIConst, x);
      case ND_DCB: {
        Decimal d;
        *type = kTypeDec;
        return pool_dcb(i, &d) && dec_const(d);
      }
      case ND_VAR:
        return fn == ld_vref && variable(n, type, depth) && kept_read(i, *type);
      case FN_FUNC:
        return fn != nullptr && func(i, type, depth);
      case ND_DIV:
        return fn == div_op && quotient(n, type, depth);
      case ND_SUBEXP:
        return fn == loadexp && node(n.oper, type, depth + 1);
      case ND_NEG:
        return fn == neg_op && node(n.first, type, depth + 1) &&
               step(*type == kTypeInt ? kINeg : kDNeg, 0);
      case ND_ADD:
      case ND_SUB:
      case ND_MUL:
        return fn == (n.code == ND_ADD ? add_op : n.code == ND_SUB ? sub_op : mul_op) &&
               arith(n.code, n.first, n.second, type, depth);
      case ND_GT:
      case ND_GE:
      case ND_LT:
      case ND_LE:
      case ND_EQ:
      case ND_NE:
        *type = kTypeInt;
        return fn == kRelFns[n.code - ND_GT] && compare(n, static_cast<uint8_t>(n.code - ND_GT), depth);
      case ND_AND:
      case ND_OR:
      case ND_XOR: {
        // And and Or leave their right operand unevaluated when the left
        // one decides, as the general way: a step jumps past it then, else
        // pops the left value (an element outside its array there is read
        // by neither way). Xor takes both.
        FlatType a, b;
        if (fn != (n.code == ND_AND ? and_op : n.code == ND_OR ? or_op : xor_op) ||
            !node(n.first, &a, depth + 1) || a != kTypeInt)
          return false;
        *type = kTypeInt;
        if (n.code == ND_XOR) {
          if (!node(n.second, &b, depth + 1) || b != kTypeInt || !take_right(kIRel)) return false;
          plan_->steps[plan_->nsteps - 1].count = kRelXor;
          return true;
        }
        const int jump_at = plan_->nsteps;
        if (!step(n.code == ND_AND ? kIAndJump : kIOrJump, 0) || !node(n.second, &b, depth + 1) ||
            b != kTypeInt)
          return false;
        // A value that may be other than 0 or 1 made a truth.
        const uint8_t last = plan_->steps[plan_->nsteps - 1].op;
        if (last != kIRel && last != kDRel && last != kINot && last != kITruth && !step(kITruth, 0))
          return false;
        // The jump's distance, once the right operand's steps are final
        // (steps dropped later lie before the jump or after the operation).
        plan_->steps[jump_at].n = plan_->nsteps - jump_at;
        return true;
      }
      case ND_NOT:
        *type = kTypeInt;
        return fn == not_op && node(n.first, type, depth + 1) && *type == kTypeInt && step(kINot, 0);
      case FN_MOD: {
        FlatType a, b;
        const int second = last_arg(n, 2);
        if (fn != mod_f || second == 0 || !node(n.first, &a, depth + 1) || !node(second, &b, depth + 1))
          return false;
        *type = kTypeInt;
        return a == kTypeInt && b == kTypeInt && take_right(kIMod);
      }
      case FN_INT:
        // The floor of a Decimal is an Integer when it lies within
        // -2147483647..2147483647 (else a Decimal: the general way); an
        // Integer is its own.
        if (fn != int_f || last_arg(n, 1) == 0 || !node(n.first, type, depth + 1)) return false;
        if (*type == kTypeInt) return true;
        *type = kTypeInt;
        return step(kDInt, 0);
      case FN_ABS:
        return fn == abs_f && last_arg(n, 1) != 0 && node(n.first, type, depth + 1) &&
               step(*type == kTypeInt ? kIAbs : kDAbs, 0);
      case FN_MIN:
      case FN_MAX:
        return fn == (n.code == FN_MIN ? min_f : max_f) && extreme(n, type, depth);
      case FN_INSTR:
      case FN_ASCII:
      case FN_LEN:
      case FN_VAL:
        // (val of a text of digits alone, an Integer; else the general way.)
        *type = kTypeInt;
        return fn == (n.code == FN_INSTR ? instr_f : kTextFns[n.code - FN_LEN]) &&
               last_arg(n, n.code == FN_INSTR ? 3 : 1) != 0 &&
               instr(n, depth, static_cast<uint8_t>(n.code == FN_INSTR ? int{kTextInstr} : n.code - FN_LEN + 1));
      case FN_AR2:
        // ar2 of an Integer is that Integer; of a Decimal, rounded at 2 places.
        if (fn != ar2_f || last_arg(n, 1) == 0 || !node(n.first, type, depth + 1)) return false;
        return *type == kTypeInt || step(kDAr2, 0);
      case FN_ARR: {
        // arr(x, s) of a Decimal x: to s = 10^p rounded on its digits
        // (dcbrnd10's way), to another positive constant s by workarr_by.
        const int second = last_arg(n, 2);
        const int p = second != 0 ? pow10_const(second) : kNoStep;
        FlatType a;
        Decimal d;
        if (fn != &tmr::roundf || second == 0 || !node(n.first, &a, depth + 1) || a != kTypeDec) return false;
        *type = kTypeDec;
        if (p != kNoStep) return step(kDRound, p);
        return const_dcb(second, &d) && d.count != 0 && d.sign != 0 && dec_const(d) && take_right(kDRound);
      }
      default:
        return false;
    }
  }

  // The sum, difference or product (code ND_ADD, ND_SUB, ND_MUL) of nodes
  // first and second.
  bool arith(int code, int first, int second, FlatType* type, int depth) {
    FlatType a, b;
    const int left_at = plan_->nsteps;
    if (!node(first, &a, depth + 1)) return false;
    const int right_at = plan_->nsteps;
    const bool qa = int_quotient && int_quotient_end == right_at;
    if (!node(second, &b, depth + 1)) return false;
    // A whole quotient of two Integers is an Integer the general way: its sum with one fails past 32 bits.
    const bool qb = int_quotient && int_quotient_end == plan_->nsteps;
    if (code == ND_ADD && ((qa && (b == kTypeInt || qb)) || (qb && a == kTypeInt))) return false;
    if (a == kTypeInt && b == kTypeInt) {
      *type = kTypeInt;
      return take_right(code == ND_ADD ? kIAdd : code == ND_SUB ? kISub : kIMul);
    }
    *type = kTypeDec;
    if (a == kTypeDec && b == kTypeDec) return take_right(code == ND_ADD ? kDAdd : code == ND_SUB ? kDSub : kDMul);
    // An Integer and a Decimal: the Integer is on its own stack, or the
    // step's own when it is the right operand just pushed.
    uint8_t op = code == ND_ADD ? kDAddI : code == ND_MUL ? kDMulI : a == kTypeDec ? kDSubI : kDRSubI;
    if (b == kTypeInt) return take_right(op);
    return right_at == left_at + 1 ? int_left(left_at, op) : step(op, 0, nullptr, 0, kRightStack);
  }

  // A quotient (node n), a Decimal as the division makes it. Two
  // Integers whose quotient is whole give that Integer the general way:
  // the same value, whose type only a value plan shows (int_quotient,
  // int_quotient_end).
  bool quotient(const ExprNode& n, FlatType* type, int depth) {
    FlatType a, b;
    Decimal inverse;
    *type = kTypeDec;
    if (exact_inverse(n.second, &inverse)) {
      // By a constant whose inverse is an exact Decimal (its digits
      // 2^a x 5^b): the product by that inverse is the exact quotient,
      // rounded at its 17th digit as the division rounds its 18 quotient
      // digits.
      if (!node(n.first, &a, depth + 1) || !dec_const(inverse)) return false;
      if (a == kTypeDec) return take_right(kDMul);
      if (!step(kDMulI, 0, nullptr, 0, kRightStack)) return false;
      if (gtep(u_, n.second)->code == ND_INT) int_quotient_met();
      return true;
    }
    const int left_at = plan_->nsteps;
    if (!node(n.first, &a, depth + 1)) return false;
    const int right_at = plan_->nsteps;
    if (!node(n.second, &b, depth + 1)) return false;
    if (a == kTypeInt && b == kTypeInt) {
      if (!take_right(kIDiv)) return false;
      int_quotient_met();
      return true;
    }
    if (a == kTypeDec && b == kTypeDec) return take_right(kDDiv);
    if (b == kTypeInt) return take_right(kDDivI);
    return right_at == left_at + 1 ? int_left(left_at, kDRDivI) : step(kDRDivI, 0, nullptr, 0, kRightStack);
  }

  // A quotient of two Integers was met (see quotient), the last one's
  // step the one before int_quotient_end (the last of the plan when the
  // value is that quotient); none of an index's or an argument's.
  bool int_quotient = false;
  int int_quotient_end = 0;
  void int_quotient_met() {
    if (index_depth_ > 0) return;
    int_quotient = true;
    int_quotient_end = plan_->nsteps;
  }

  // A comparison (relation r) of node n's operands: 1 or 0 on the Integer
  // stack. An Integer and a Decimal are compared as Decimals, as cmpval
  // compares them.
  bool compare(const ExprNode& n, uint8_t r, int depth) {
    static constexpr uint8_t kSwapped[] = {kRelLt, kRelLe, kRelGt, kRelGe, kRelEq, kRelNe};
    FlatType a, b;
    if (!node(n.first, &a, depth + 1) || !node(n.second, &b, depth + 1)) return false;
    if (a == kTypeInt && b == kTypeInt) {
      if (!take_right(kIRel)) return false;
    } else if (a == kTypeDec && b == kTypeDec) {
      if (!take_right(kDRel)) return false;
    } else if (a == kTypeDec) {  // the right Integer made a Decimal above the left
      if (!int_dec() || !take_right(kDRel)) return false;
    } else {  // the left Integer made a Decimal above the right: the test turned
      r = kSwapped[r];
      if (!step(kDFromI, 0) || !step(kDRel, 0, nullptr, 0, kRightStack)) return false;
    }
    plan_->steps[plan_->nsteps - 1].count = kRelTruth[r];
    return true;
  }

  // A func (node i at the evaluator's depth), typed by its last value; not
  // in an index nor with an element target (the general way reads it after).
  bool func(int i, FlatType* type, int depth) {
    const ExprNode* at = gtep(u_, i);
    const int t = func_type(u_, at);
    if (t == VT_LONGTEXT || plan_->elem || index_depth_ > 0 || plan_->nhands == kHandLog)
      return false;
    ++funcs;
    ++plan_->ncalls;
    plan_->hands[plan_->nhands] = at;
    // Its binding reads the arguments' fields (the slots held through it when they read none); the
    // values its call asks the flat way for, when all Integers without a func, are made here for it.
    int budget = u_->exp.count;
    const bool plain = at->first >= 1 && at->first <= u_->exp.count &&
                       gtep(u_, at->first)->code == ND_ROUTINE && plain_tree(u_, at->second, true, &budget, true);
    int from = plan_->nsteps, args = 0;
    ++index_depth_;  // (as an index's: no func, no variable kept for the hand-off)
    for (int a = at->second; a != 0 && args >= 0; a = args >= 0 ? gtep(u_, a)->next : 0)
      if (a < 1 || a > u_->exp.count || func_arg_made(gtep(u_, a)->code))
        args = node(a, type, depth + 1) && *type == kTypeInt ? args + 1 : -1;
    --index_depth_;
    // (A func alone's arguments, each a pair of two steps, made with no run: call_alone.)
    plan_->call = i == whole && args > 0 && args <= kAloneArgs && plan_->nsteps - from == 2 * args;
    for (int k = from; plan_->call && k < plan_->nsteps; k += 2)
      plan_->call = (plan_->steps[k].op == kIVar || plan_->steps[k].op == kIConst) && pair_op(plan_->steps[k + 1]);
    if (args <= 0 || (i == whole && !plan_->call)) plan_->nsteps = static_cast<uint8_t>(from);
    *type = t == VT_DECIMAL ? kTypeDec : kTypeInt;
    return step(*type == kTypeInt ? kIFunc : kDFunc, plan_->nhands++, nullptr,
                static_cast<uint16_t>(depth), plain ? 0 : 1, plan_->nsteps > from ? args : 0);
  }

  // instr(start, text, pattern) (node n), or ascii, len or val of a text
  // (what): its start an Integer, its texts constants or UCS-2 text
  // variables in their class's data area, whole or elements, or a cut of
  // one, side by side in the plan's texts (a cut's counts may hold texts of
  // their own); len of a variable its own step. Not before a func (no value
  // of it kept for the hand-off).
  bool instr(const ExprNode& n, int depth, uint8_t what) {
    FlatType type;
    FlatText t[2];
    const int text = what != kTextInstr ? n.first : gtep(u_, n.first)->next, count = what == kTextInstr ? 2 : 1;
    int pops = what == kTextInstr;
    if (keep_until > 0 || (what == kTextInstr && (!node(n.first, &type, depth + 1) || type != kTypeInt)) ||
        !text_of(text, depth, t[0]) || (what == kTextInstr && !text_of(gtep(u_, text)->next, depth, t[1])) ||
        plan_->ntexts + count > kFlatTexts)
      return false;
    if (what == kTextLen && t->e.p != nullptr && t->cut == 0)
      return step(kILen, t->e.lower, t->e.p, static_cast<uint16_t>(t->e.count), static_cast<uint8_t>(t->n));
    for (int k = 0; k < count; ++k) {
      pops += (t[k].e.count != 0) + (t[k].cut == kCutMid ? 2 : t[k].cut != 0);
      plan_->texts[plan_->ntexts++] = t[k];
    }
    return step(kIInstr, plan_->ntexts - count, nullptr, what, static_cast<uint8_t>(pops));
  }

  // A text operand of instr (node i) into t: a cut's counts pushed
  // (Integers; neither way's values have effects, so that they may go
  // before the text's), then an element's index steps.
  bool text_of(int i, int depth, FlatText& t) {
    ExprNode a = *gtep(u_, i);
    FlatType c;
    t = FlatText{{}, 0, 0, 0};
    for (uint8_t k = 1; k <= kCutMid; ++k)
      if (a.code < kNodeCodes && g_node_active->fn[a.code] == kCutFns[k]) t.cut = k;
    if (t.cut != 0) {
      if (last_arg(a, t.cut == kCutMid ? 3 : 2) == 0) return false;
      for (int k = gtep(u_, a.first)->next; k != 0; k = gtep(u_, k)->next)
        if (!node(k, &c, depth + 1) || c != kTypeInt) return false;
      a = *gtep(u_, a.first);
    }
    if ((a.code == ND_STR || a.code == ND_STR16) && g_node_active->fn[a.code] == loadstu) {
      if (u_->stu.buf == nullptr || a.oper < 1 || a.oper > u_->stu.count) return false;
      const auto* cs = static_cast<const char16_t*>(gc_item(&u_->stu, a.oper));
      t.at = plan_->nchars;  // (after the counts' own constants)
      while (cs[t.n] != 0) {
        if (plan_->nchars == kFlatChars) return false;
        plan_->chars[plan_->nchars++] = cs[t.n++];
      }
      return true;
    }
    if (a.code != ND_VAR || a.second != 0 || g_node_active->fn[ND_VAR] != ld_vref) return false;
    const VarDesc* d = hit(a.oper);
    if (d == nullptr || d->type != VT_TEXT16 || d->sizecode < 1) return false;
    t.n = d->sizecode;
    if (a.first != 0) return indexes(d, a.first, depth, &t.e);
    t.e = VarElems{var_field(d), 0, 0, var_zone(d)};
    return d->acc == nullptr && (d->flags & kVarOutside) == 0 && t.e.p != nullptr && zone(t.e.zone);
  }

  // A variable (node i) read before a func: its value kept (an index's
  // variables are the element's).
  bool kept_read(int i, FlatType t) {
    if (index_depth_ > 0 || funcs >= keep_until) return true;
    if (plan_->nhands == kHandLog) return false;
    plan_->hands[plan_->nhands] = gtep(u_, i);
    return step(t == kTypeInt ? kIKeep : kDKeep, plan_->nhands++);
  }

  // The target and its index's steps.
  bool target(int i) {
    if (i < 1 || i > u_->exp.count) return false;
    const ExprNode n = *gtep(u_, i);
    if (n.code != ND_VAR || n.second != 0) return false;
    VarDesc* d = hit(n.oper);
    if (d == nullptr || !flat_type(d)) return false;
    plan_->dec_target = d->type == VT_DECIMAL;
    VarElems e{var_field(d), 0, 0, var_zone(d)};
    plan_->elem = n.first != 0 || e.p == nullptr;  // (its index first: an alias of one element's too)
    if (plan_->elem && !indexes(d, n.first, 0, &e)) return false;
    plan_->target = e;
    return e.p != nullptr && zone(e.zone);
  }

 private:
  bool step(uint8_t op, int32_t n, uint8_t* p = nullptr, uint16_t count = 0, uint8_t argc = 0,
            ZoneHandle zone = 0) {
    if (plan_->nsteps == kFlatSteps) return false;
    plan_->steps[plan_->nsteps++] =
        FlatStep{op, argc, count, n, p, zone, nullptr, op == kDVar ? &work_slot_of(p) : nullptr,
                 0, {0, 0}};
    return true;
  }

  // A binary step: a constant or a field just pushed as its right operand
  // (an Integer, or a whole Decimal variable read there, after the left
  // operand's steps, as it was read before) is taken by the step itself.
  bool take_right(uint8_t op) {
    FlatStep& last = plan_->steps[plan_->nsteps - 1];
    const uint8_t o = last.op;
    if (o != kIConst && o != kIVar && o != kDConst && o != kDVar) return step(op, 0, nullptr, 0, kRightStack);
    last.argc = o == kIConst ? kRightInt : o == kDConst ? kRightConst : kRightField;
    last.op = op;
    return true;
  }

  // A Decimal step whose Integer operand is the left one (its Decimal
  // operand's steps follow from left_at + 1): an Integer constant or
  // field pushed by the one step at left_at is taken by the step itself,
  // that step dropped (the steps between push and pop what they use alone
  // of the Integer stack, so the value it pushed was the one popped).
  bool int_left(int left_at, uint8_t op) {
    FlatStep* steps = plan_->steps;
    const FlatStep left = steps[left_at];
    if (left.op != kIConst && left.op != kIVar) return step(op, 0, nullptr, 0, kRightStack);
    std::memmove(&steps[left_at], &steps[left_at + 1],
                 static_cast<size_t>(plan_->nsteps - left_at - 1) * sizeof(FlatStep));
    --plan_->nsteps;
    return step(op, left.n, left.p, 0, left.op == kIConst ? kRightInt : kRightField, left.zone);
  }

  // The Integer just pushed made a Decimal: a constant one made one of the
  // plan's Decimal constants (which a binary step then takes itself).
  bool int_dec() {
    const FlatStep& last = plan_->steps[plan_->nsteps - 1];
    if (last.op != kIConst || plan_->nconsts == kFlatConsts) return step(kDFromI, 0);
    Decimal d;
    lngdcb(&d, last.n);
    --plan_->nsteps;
    return dec_const(d);
  }

  static constexpr int kNoStep = 1000;
  // Steps of arr taken: 10^p for |p| <= kRoundStepMax, so that neither the
  // quotient by the step nor the rounded value can leave the exponents of
  // a Decimal from values within the range check's.
  static constexpr int kRoundStepMax = 40;

  // Whether node i is a Decimal constant of the unit's pool (loaddcb's):
  // it into *d.
  bool pool_dcb(int i, Decimal* d) const {
    const ExprNode c = *gtep(u_, i);
    if (c.code != ND_DCB || g_node_active->fn[ND_DCB] != loaddcb || u_->dcb.buf == nullptr || c.oper < 1 ||
        c.oper > u_->dcb.count)
      return false;
    *d = *static_cast<const Decimal*>(gc_item(&u_->dcb, c.oper));
    return true;
  }

  // The last of built-in n's arguments when it has `count` of them, else 0.
  int last_arg(const ExprNode& n, int count) const {
    for (int a = n.first, k = 1; a >= 1 && a <= u_->exp.count; a = gtep(u_, a)->next, ++k)
      if (k == count) return gtep(u_, a)->next == 0 ? a : 0;
    return 0;
  }

  // Whether node i is an Integer or Decimal constant: it as a Decimal into *d.
  bool const_dcb(int i, Decimal* d) const {
    int32_t x = 0;
    if (i < 1 || i > u_->exp.count) return false;
    return int_const(u_, i, &x) ? lngdcb(d, x) >= 0 : pool_dcb(i, d);
  }

  // p when node i is a constant 10^p (|p| <= kRoundStepMax), else kNoStep.
  int pow10_const(int i) const {
    Decimal d;  // (an Integer as its Decimal: 10^p is one base-100 digit, 1 or 10)
    if (!const_dcb(i, &d) || d.count != 1 || d.sign == 0 || (d.digits[0] != 1 && d.digits[0] != 10))
      return kNoStep;
    const int p = d.digits[0] == 1 ? 2 * (d.exponent - 1) : 2 * d.exponent - 1;
    return p >= -kRoundStepMax && p <= kRoundStepMax ? p : kNoStep;
  }

  // Pushes the Decimal constant d (a step and one of the plan's constants).
  bool dec_const(const Decimal& d) {
    if (plan_->nconsts == kFlatConsts) return false;
    DecWork& w = plan_->consts[plan_->nconsts];
    if (!dcbwork(&d, &w, kCheckExpMin, kCheckExpMax)) return false;
    if (small_of(w, &plan_->small[plan_->nconsts])) plan_->small_ok |= static_cast<uint8_t>(1u << plan_->nconsts);
    return step(kDConst, plan_->nconsts++);
  }

  // Whether node i is a Decimal or Integer constant c whose inverse 1 / c
  // is exact in 16 digits: that inverse into *out. (Constants of base-100
  // exponents within 20 either side: the inverse cannot overflow, so no
  // error is ever recorded here.)
  bool exact_inverse(int i, Decimal* out) const {
    Decimal d;
    if (!const_dcb(i, &d)) return false;
    // 1 / d as the digit runs make it; exact when d times it is 1 with no
    // rounding (the working forms' product declines what would round).
    DecWork x, y;
    Decimal one;
    if (d.count == 0 || d.exponent > 20 || d.exponent < -20 || dcbdiv(out, &dcb_one, &d) < 0 ||
        !dcbwork(&d, &x, kCheckExpMin, kCheckExpMax) ||
        !dcbwork(out, &y, kCheckExpMin, kCheckExpMax) || !workmul(&x, &y, kCheckExpMin, kCheckExpMax))
      return false;
    workdcb(&x, &one);
    return dcbcmp(&one, &dcb_one) == 0;
  }

  // (In a generation given back, a local of the class L resolved in another is found again as
  // the general way finds it: a Local declared after a statement gives each call two.)
  VarDesc* hit(int ref) {
    VarDesc* d = vref_hit(u_, ref);
    if (d == nullptr && symgen() != g_symlast && ref >= 1 && ref <= u_->cid.count && gtcid(u_, ref)->cla == 0 &&
        (fnd_vref(const_cast<CodeUnit*>(u_), 0, ref, &d) != 1 || d->cls != cur_dft(kKindL)))
      d = nullptr;
    if (d == nullptr) unresolved = true;
    return d;
  }

  // An Integer or raw Decimal variable (what the steps load and store).
  static bool flat_type(const VarDesc* d) {
    return d->type == VT_INT || (d->type == VT_DECIMAL && d->sizecode == 0);
  }

  bool zone(ZoneHandle z) {
    if (z == 0) return false;
    for (int k = 0; k < plan_->nzones; ++k)
      if (plan_->zones[k] == z) return true;
    if (plan_->nzones == kFlatZones) return false;
    plan_->zones[plan_->nzones++] = z;
    return true;
  }

  bool variable(const ExprNode& n, FlatType* type, int depth) {
    if (n.second != 0) return false;  // a range
    VarDesc* d = hit(n.oper);
    if (d == nullptr || !flat_type(d)) return false;
    *type = d->type == VT_INT ? kTypeInt : kTypeDec;
    VarElems e{n.first == 0 ? var_field(d) : nullptr, 0, 0, var_zone(d)};
    if (e.p != nullptr) return zone(e.zone) && step(*type == kTypeInt ? kIVar : kDVar, 0, e.p, 0, 0, e.zone);
    return indexes(d, n.first, depth, &e) &&
           step(*type == kTypeInt ? kIElem : kDElem, e.lower, e.p, static_cast<uint16_t>(e.count), 0, e.zone);
  }

  // The steps of the indexes of array d (node first and the nodes after
  // it), which leave one Integer for the element steps, the elements they
  // reach into *e (its zone one of the plan's): of one dimension its index
  // (var_elems: an alias's too); of several their element's position
  // (kIPos, the dimensions as var_dims reads them), a variable of up to
  // 65535 elements; of none (an alias of one element, alias_elem) the
  // index its alias entry holds, read as a field: a binding to another
  // element of the same array keeps the plan.
  bool indexes(const VarDesc* d, int first, int depth, VarElems* e) {
    ++index_depth_;
    const bool made = index_steps(d, first, depth, e);
    return --index_depth_, made && zone(e->zone);
  }
  bool index_steps(const VarDesc* d, int first, int depth, VarElems* e) {
    FlatType t;
    ZoneHandle z = 0;
    if (uint8_t* at = first == 0 ? alias_elem(d, e, &z) : nullptr) return zone(z) && step(kIVar, 0, at, 0, 0, z);
    if (first < 1 || first > u_->exp.count) return false;
    if (d->ndims == 1) {
      return var_elems(d, e) && e->count <= 65535 && gtep(u_, first)->next == 0 &&
             node(first, &t, depth + 1) && t == kTypeInt;
    }
    // Of several: a variable in its class's data area.
    *e = VarElems{var_field(d), kPosLower, 0, var_zone(d)};
    if (d->acc != nullptr || d->ndims > kVarMaxDims || (d->flags & kVarOutside) != 0 || e->p == nullptr)
      return false;
    int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
    const int nd = var_dims(d, sizes, lowers);
    const int at = plan_->ndims;
    if (nd < 2 || at + nd > kFlatDims) return false;
    plan_->ndims = static_cast<uint8_t>(at + nd);
    int64_t total = 1;
    int a = first;
    for (int k = 0; k < nd; ++k) {
      if (a < 1 || a > u_->exp.count || !node(a, &t, depth + 1) || t != kTypeInt) return false;
      a = gtep(u_, a)->next;
      plan_->dims[at + k] = FlatDim{lowers[k], sizes[k]};
      total *= sizes[k];
    }
    if (a != 0 || total > 65535) return false;
    e->count = static_cast<int32_t>(total);
    return step(kIPos, at, nullptr, 0, static_cast<uint8_t>(nd));
  }

  // min or max of Integer or of Decimal arguments, each one value (no whole array, no
  // range: those give every element).
  bool extreme(const ExprNode& n, FlatType* type, int depth) {
    int argc = 0;
    for (int a = n.first; a != 0; ++argc) {
      if (argc == kFlatStack - 1 || a < 1 || a > u_->exp.count) return false;
      const ExprNode arg = *gtep(u_, a);
      // (The evaluator reads a variable argument itself, not by its node:
      // one read before a func could not be handed the value read first.)
      if (arg.code == ND_SYSVAR || (arg.code == ND_VAR && index_depth_ == 0 && funcs < keep_until)) return false;
      if (arg.code == ND_VAR && arg.first == 0) {
        const VarDesc* d = hit(arg.oper);
        if (d == nullptr || d->ndims != 1 || d->dim != 1) return false;
      }
      // The arguments all of one type (the result's type is the one of
      // the argument chosen).
      FlatType t;
      if (!node(a, &t, depth + 1) || (argc > 0 && t != *type)) return false;
      *type = t;
      a = arg.next;
    }
    const bool ints = *type == kTypeInt;
    return argc > 0 && step(n.code == FN_MIN ? (ints ? kIMin : kDMin) : (ints ? kIMax : kDMax), 0,
                            nullptr, 0, static_cast<uint8_t>(argc));
  }

  const CodeUnit* u_;
  FlatPlan* plan_;
  int index_depth_ = 0;  // indexes being translated
};

// Whether the steps keep both stacks within kFlatStack and leave the index
// (an element target) and the value where flat_apply takes them.
bool stacks_fit(const FlatPlan& plan) {
  int is = 0, ds = 0;
  for (int k = 0; k < plan.nsteps; ++k) {
    const FlatStep& s = plan.steps[k];
    int ipop = 0, ipush = 0, dpop = 0, dpush = 0;
    switch (s.op) {
      case kIConst:
      case kIVar: ipush = 1; break;
      case kIElem:
      case kINeg:
      case kIAbs: ipop = ipush = 1; break;
      case kIAdd:
      case kISub:
      case kIMul:
      case kIMod: ipop = (s.argc == kRightStack ? 2 : 1); ipush = 1; break;
      case kIMin:
      case kIMax: ipop = s.argc; ipush = 1; break;
      case kDConst:
      case kDVar: dpush = 1; break;
      case kDElem: ipop = 1; dpush = 1; break;
      case kDAdd:
      case kDSub:
      case kDMul: dpop = (s.argc == kRightStack ? 2 : 1); dpush = 1; break;
      case kDNeg:
      case kDAbs:
      case kDRound: dpop = dpush = 1; break;
      case kDMin:
      case kDMax: dpop = s.argc; dpush = 1; break;
      case kDInt: dpop = 1; ipush = 1; break;
      case kIRel: ipop = (s.argc == kRightStack ? 2 : 1); ipush = 1; break;
      case kDRel: dpop = (s.argc == kRightStack ? 2 : 1); ipush = 1; break;
      case kDFromI: ipop = 1; dpush = 1; break;
      case kINot: ipop = ipush = 1; break;
      case kDAr2: dpop = dpush = 1; break;
      case kIDiv: ipop = s.argc == kRightStack ? 2 : 1; dpush = 1; break;
      case kDDiv: dpop = s.argc == kRightStack ? 2 : 1; dpush = 1; break;
      case kDAddI:
      case kDSubI:
      case kDRSubI:
      case kDMulI:
      case kDDivI:
      case kDRDivI: ipop = s.argc == kRightStack ? 1 : 0; dpop = dpush = 1; break;
      case kIPos: ipop = s.argc; ipush = 1; break;
      case kIAndJump:
      case kIOrJump: ipop = 1; break;  // (where it jumps: the depths its operation leaves)
      case kITruth: ipop = ipush = 1; break;
      case kIFunc: ipop = s.zone; ipush = 1; break;
      case kDFunc: ipop = s.zone; dpush = 1; break;
      case kIKeep: ipop = ipush = 1; break;
      case kDKeep: dpop = dpush = 1; break;
      case kILen: ipop = s.count != 0; ipush = 1; break;
      case kIInstr: ipop = s.argc; ipush = 1; break;
      default: return false;
    }
    if (is < ipop || ds < dpop) return false;
    is += ipush - ipop;
    ds += dpush - dpop;
    if (is > kFlatStack || ds > kFlatStack) return false;
  }
  return is == (plan.elem ? 1 : 0) + (plan.dec_result ? 0 : 1) && ds == (plan.dec_result ? 1 : 0);
}

// The plan's last step (kEnd) and each step's label; a Decimal constant's
// 64-bit form kept in the step that reads it.
void flat_finish(FlatPlan* plan) {
  plan->threaded = false;
  plan->slow = true;  // threaded at its first run
  plan->steps[plan->nsteps] =
      FlatStep{kEnd, 0, 0, 0, nullptr, 0, nullptr, nullptr, 0, {0, 0}};
  for (int k = 0; k <= plan->nsteps; ++k) {
    FlatStep& s = plan->steps[k];
    s.lab = flat_lab(s.op, s.argc);
    if (s.op == kEnd && plan->dec_slot != nullptr) s.lab = kLEndSlot;
    if (s.op == kEnd && plan->value) s.lab = plan->dec_result ? kLEnd : kLEndInt;
    if (const int rank = flat_const_rank(s); rank >= 0) s.sc = plan->small[rank];
  }
  const FlatStep* s = plan->steps;
  plan->call = plan->call || (!plan->value && plan->nsteps == 1 && (s[0].op == kIFunc || s[0].op == kDFunc));
  plan->pair = plan->value && (s[0].op == kIVar || s[0].op == kIConst) &&
               (plan->nsteps == 1 || (plan->nsteps == 2 && pair_op(s[1])));
  plan->rel = plan->pair && plan->nsteps == 2 && s[1].op == kIRel && s[1].count != kRelXor ? s[1].count : 0;
}

// 1 when the plan of assignment `ins` was made (ins null: of the Integer
// value of expression `node`, a plan without target), 0 when the flat way
// cannot take it, -1 when it cannot yet (a reference still to resolve).
int flat_translate(const CodeUnit* u, const InstrRec* ins, int node, FlatPlan* plan, int keep_until = 0) {
  if (u->exp.buf == nullptr || (ins != nullptr && ins->variant != 0 && ins->variant != '+' && ins->variant != '-'))
    return 0;
  *plan = FlatPlan{};
  plan->value = ins == nullptr;
  FlatBuilder b(u, plan);
  b.keep_until = keep_until;
  b.whole = ins != nullptr && ins->variant == 0 ? ins->op2 : 0;
  FlatType t;
  // NAME += e and NAME -= e as NAME = NAME + e and NAME = NAME - e: the
  // target is read first, as the general way reads it.
  const bool taken = ins == nullptr ? b.node(node, &t, 1)
                     : b.target(ins->op1) && (ins->variant == 0 ? b.node(ins->op2, &t, 1)
                                                                : b.arith(ins->variant == '+' ? ND_ADD : ND_SUB,
                                                                          ins->op1, ins->op2, &t, 0));
  if (!taken) return b.unresolved ? -1 : 0;
  // (The general way reads an operator assignment's target after its value.)
  if (b.funcs > 0 && keep_until == 0)
    return ins != nullptr && ins->variant != 0 ? 0 : flat_translate(u, ins, node, plan, b.funcs);
  plan->dec_result = t == kTypeDec;
  // Two Integers' quotient is an Integer when whole (int_whole) for a value and an Integer target;
  // a value whose type such a quotient below it may make (`a / b + 1`) and an Integer target given
  // another Decimal: the general way.
  plan->int_whole = !plan->dec_target && plan->dec_result && b.int_quotient &&
                    b.int_quotient_end == plan->nsteps;
  if ((plan->dec_result && !plan->dec_target && !plan->int_whole && (ins != nullptr || b.int_quotient)) ||
      !stacks_fit(*plan))
    return 0;
  if (plan->dec_target && plan->dec_result && !plan->elem) plan->dec_slot = &work_slot_of(plan->target.p);
  flat_finish(plan);
  return 1;
}

// ---- running the steps ----

// Where a plan without target puts its value: g_flat_value, or g_flat_int
// when that is null (an Integer value: flat_int_pass's).
TypedValue* g_flat_value;
int32_t g_flat_int;

inline bool fits32(int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; }
// The Integer of the pair a (then b when `op`); false past 32 bits.
[[gnu::always_inline]] inline bool pair_int(const FlatStep& a, const FlatStep& b, bool op, int32_t* out) {
  const int32_t x = a.op == kIVar ? wire_get32(a.p) : a.n, y = !op ? 0 : b.argc == kRightInt ? b.n : wire_get32(b.p);
  const int64_t v = b.op == kIRel ? int_rel(b.count, x, y) : b.op == kIMul ? int64_t{x} * y
                  : b.op == kISub ? int64_t{x} - y : int64_t{x} + y;
  if (!fits32(v) || (b.op == kIMul && v == INT32_MIN)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Whether w is a whole number within -2147483648..2147483647, into *out
// (a quotient of two Integers the general way keeps an Integer).
bool work_int32(const DecWork& w, int32_t* out) {
  DecMag q = w.mag;
  if (q == 0) {
    *out = 0;
    return true;
  }
  if (w.scale > 0) {
    if (w.scale > 4) return false;
    q *= kDecPow100Wide.p[w.scale];
  } else if (w.scale < 0) {
    if (w.scale < -19 || q % kDecPow100Wide.p[-w.scale] != 0) return false;
    q /= kDecPow100Wide.p[-w.scale];
  }
  if (q > (w.sign != 0 ? DecMag{INT32_MAX} : DecMag{INT32_MAX} + 1)) return false;
  *out = static_cast<int32_t>(w.sign != 0 ? static_cast<int64_t>(q) : -static_cast<int64_t>(q));
  return true;
}

// The address of element `index` of the array at p (lower bound, count),
// or null when the index is outside the variable (the general way raises
// the error).
inline uint8_t* element_at(uint8_t* p, int32_t lower, int count, int32_t index, int size) {
  const int64_t pos = int64_t{index} - lower;
  if (index < -32768 || index > 32767 || pos < 0 || pos >= count) return nullptr;
  return p + pos * size;
}

// instr's value of step s (instr_f's search), its start and its texts'
// counts and indexes at a, or ascii's (the first character's code, 0 for
// an empty text; that character alone read), len's, or val's of a text of
// digits alone: -1 for a start below 0, an element outside its variable,
// a count cut_span refuses (the general way reports them) or another val.
[[gnu::noinline]] int32_t flat_instr(const FlatPlan& plan, const FlatStep& s, const int32_t* a) {
  char16_t buf[2][kTextWorkRoom];
  const char16_t* c[2];
  int len[2];
  const int what = s.count;
  const int32_t* arg = a + (what == kTextInstr);
  if (what == kTextInstr && a[0] < 0) return -1;
  const auto read = [&](int k) __attribute__((always_inline)) {
    const FlatText& t = plan.texts[s.n + k];
    const uint8_t* p = t.e.p;
    const TextWork* w = nullptr;
    // (A field's cut taken on its room, its characters read up to the
    // cut's end alone; ascii reads one.)
    int from = 0, count = t.n;
    const int32_t* counts = arg;
    arg += t.cut == kCutMid ? 2 : t.cut != 0;
    if (p != nullptr) {
      if (t.e.count != 0 && (p = element_at(t.e.p, t.e.lower, t.e.count, *arg++, 2 * t.n + 2)) == nullptr) return false;
      if (g_text_held != 0 && (w = text_held(p)) != nullptr) count = w->len;
    }
    if (t.cut != 0 && !cut_span(kCutFns[t.cut], count, counts, &from, &count)) return false;
    c[k] = (p == nullptr ? plan.chars + t.at : w != nullptr ? w->c : buf[k]) + from;
    len[k] = count;
    if (p != nullptr && w == nullptr) {
      const int end = what == kTextLen ? stbnlen(p, from + count)
                                       : stbntou(buf[k], p, from + (what == kTextAscii && count > 1 ? 1 : count));
      len[k] = end > from ? end - from : 0;
    }
    return true;
  };
  if (!read(0) || (what == kTextInstr && !read(1))) return -1;
  if (what == kTextInstr) return stusearch(a[0], c[0], len[0], c[1], len[1]);
  if (what == kTextAscii) return len[0] > 0 ? c[0][0] : 0;
  if (what == kTextLen) return len[0];
  int32_t v = 0;
  if (len[0] < 1 || len[0] > 9) return -1;
  for (int k = 0; k < len[0]; ++k) {
    if (c[0][k] < u'0' || c[0][k] > u'9') return -1;
    v = 10 * v + (c[0][k] - u'0');
  }
  return v;
}

// The slot of the whole raw Decimal variable step s reads (its p, through
// the step's slot), as work_take gives it.
inline WorkSlot* step_slot(const FlatStep& s) {
  return s.slot->p == s.p ? s.slot : s.slot[32].p == s.p ? s.slot + 32 : work_take(s.p, s.zone);
}

// The two forms the Decimal steps run on, SmallDec then DecWork (README.md, "The flat way"); their
// operations return false when the form cannot go on.

// DecWork: the working form itself.
struct WideForm {
  using Dec = DecWork;
  static bool load(WorkSlot* s, Dec* out) {
    *out = work_wide(s);
    return true;
  }
  // The raw field p read from its bytes (no slot held it): false when it
  // does not load or does not fit the form (the general way decides).
  static bool raw(const uint8_t* p, Dec* out) { return rawwork(p, out, kCheckExpMin, kCheckExpMax) > 0; }
  // The store of a into field p's slot (zone z).
  static bool put(uint8_t* p, ZoneHandle z, const Dec& a) {
    work_put(p, z, a);
    return true;
  }
  // The Decimal constant step s reads.
  static const Dec* constant(const FlatPlan& plan, const FlatStep& s) {
    return &plan.consts[flat_const_rank(s)];
  }
  // Exact in line; else (out of line) what the digit runs give, rounded
  // at the 17th digit as they round.
  static bool add(Dec* a, const Dec* b, int sub) {
    return workadd_any(a, b, sub, kCheckExpMin, kCheckExpMax);
  }
  static bool mul(Dec* a, const Dec* b) { return workmul_any(a, b, kCheckExpMin, kCheckExpMax); }
  // a + n (sub: a - n), as the Decimal sum with n made a Decimal.
  static bool add_int(Dec* a, int32_t n, int sub) {
    return workaddl_any(a, n, sub, kCheckExpMin, kCheckExpMax);
  }
  static Dec from_int(int32_t n) { return intwork(n); }
  static bool from_work(const DecWork& w, Dec* out) {
    *out = w;
    return true;
  }
  // a / b, as dcbdiv gives it (a divisor 0 sends the whole to the general
  // way, which raises the error).
  static bool div(Dec* a, const Dec* b, int) { return workdiv(a, b, kCheckExpMin, kCheckExpMax); }
  static bool neg(Dec* a) {
    if (a->mag != 0) a->sign = a->sign != 0 ? 0 : 1;
    return true;
  }
  static bool abs(Dec* a) {
    a->sign = 1;
    return true;
  }
  // a rounded to a multiple of 10^p, a half away from zero (p within
  // kRoundStepMax), as arr gives it (workarr).
  static bool round(Dec* a, int p) { return workarr(a, p, kCheckExpMin, kCheckExpMax); }
  static bool work(const Dec& a, DecWork* out) {
    *out = a;
    return true;
  }
  // -1, 0 or 1 as a <, =, > b (the Decimals' own comparison).
  static bool cmp(const Dec& a, const Dec& b, int* out) {
    *out = workcmp(&a, &b);
    return true;
  }
  // The floor of a within -2147483647..2147483647.
  static bool floor(const Dec& a, int32_t* out) {
    DecMag q = a.mag, rest = 0;
    if (a.scale > 0) {
      if (a.scale > 4 || q > static_cast<DecMag>(INT32_MAX)) return false;
      q *= kDecPow100Wide.p[a.scale];
    } else if (a.scale < 0) {
      if (a.scale < -19) {
        q = 0;
        rest = a.mag;
      } else {
        q = a.mag / kDecPow100Wide.p[-a.scale];
        rest = a.mag % kDecPow100Wide.p[-a.scale];
      }
    }
    if (a.sign == 0 && rest != 0) ++q;  // toward minus infinity
    if (q > static_cast<DecMag>(INT32_MAX)) return false;
    *out = a.sign != 0 ? static_cast<int32_t>(q) : -static_cast<int32_t>(q);
    return true;
  }
};

// SmallDec: a signed 64-bit value and its scale.
// Its steps stay in line in the run: one given the top's address out of
// line would keep the run's tops in memory at every step.
struct SmallForm {
  using Dec = SmallDec;
  static bool load(WorkSlot* s, Dec* out) {
    if (!work_small(s)) return false;
    *out = SmallDec{s->v, s->w.scale};
    return true;
  }
  // The raw field p read from its bytes (no slot held it): false when
  // rawsmall does not read it (the wide form decides).
  static bool raw(const uint8_t* p, Dec* out) { return rawsmall(p, &out->v, &out->scale, kCheckExpMin, kCheckExpMax); }
  // The store of a into field p's slot (zone z), in the slot's 64-bit
  // form, within the range check's exponents (else the wide form decides).
  static bool put(uint8_t* p, ZoneHandle z, const Dec& a) {
    if (!storable(a)) return false;
    work_put_small(p, z, a.v, a.scale);
    return true;
  }
  static bool storable(const Dec& a) {
    return a.scale + 1 >= kCheckExpMin && a.scale + kDecDigits <= kCheckExpMax;
  }
  // The Decimal constant step s reads, kept in the step (a constant
  // without this form sends the run to the wide form: flat_run's threading).
  static const Dec* constant(const FlatPlan&, const FlatStep& s) { return &s.sc; }
  // a and b of two scales brought to the lower one (b's value into *bv).
  [[gnu::always_inline]] static bool align(Dec* a, const Dec* b, int64_t* bv) {
    if (a->scale > b->scale) {
      const int k = a->scale - b->scale;
      if (k > 8 || __builtin_mul_overflow(a->v, static_cast<int64_t>(kDecPow100[k]), &a->v)) return false;
      a->scale = b->scale;
      return true;
    }
    const int k = b->scale - a->scale;
    return k <= 8 && !__builtin_mul_overflow(b->v, static_cast<int64_t>(kDecPow100[k]), bv);
  }
  // (A form that fails is dropped whole: a may be left changed.)
  [[gnu::always_inline]] static bool add(Dec* a, const Dec* b, int sub) {
    int64_t bv = b->v;
    if (a->scale != b->scale && !align(a, b, &bv)) return false;
    return sub != 0 ? !__builtin_sub_overflow(a->v, bv, &a->v)
                    : !__builtin_add_overflow(a->v, bv, &a->v);
  }
  // a given the value v x 100^scale (0 at scale 0): false past the range check's exponents.
  [[gnu::always_inline]] static bool set(Dec* a, int64_t v, int32_t scale) {
    *a = SmallDec{v, v == 0 ? 0 : scale};
    return storable(*a);
  }
  [[gnu::always_inline]] static bool mul(Dec* a, const Dec* b) {
    int64_t v;
    return !__builtin_mul_overflow(a->v, b->v, &v) && set(a, v, a->scale + b->scale);
  }
  [[gnu::always_inline]] static bool add_int(Dec* a, int32_t n, int sub) {
    // At a scale of -4 to 0 n times 100^-scale stays below 2^58.
    if (a->scale <= 0 && a->scale >= -4) {
      const int64_t bv = int64_t{n} * static_cast<int64_t>(kDecPow100[-a->scale]);
      return sub != 0 ? !__builtin_sub_overflow(a->v, bv, &a->v)
                      : !__builtin_add_overflow(a->v, bv, &a->v);
    }
    const SmallDec b{n, 0};
    return add(a, &b, sub);
  }
  static Dec from_int(int32_t n) { return SmallDec{n, 0}; }
  static bool from_work(const DecWork& w, Dec* out) { return small_of(w, out); }
  // a / b: a whole quotient of the two values at the scales' difference in place, else on the working forms
  // (out of line, on copies: the run's top, its address never taken, stays in registers), kept when it has 63
  // bits or arr at the next step (to `round` places) leaves it so, that arr done as the wide form does it.
  [[gnu::always_inline]] static bool div(Dec* a, const Dec* b, int round) {
    if (b->v != 0 && a->v != INT64_MIN && a->v % b->v == 0) return set(a, a->v / b->v, a->scale - b->scale);
    Dec q = *a, d = *b;
    return div_wide(&q, &d, round) && (*a = q, true);
  }
  [[gnu::noinline]] static bool div_wide(Dec* a, const Dec* b, int round) {
    DecWork w, x;
    if (!work(*a, &w) || !work(*b, &x) || !workdiv(&w, &x, kCheckExpMin, kCheckExpMax)) return false;
    return from_work(w, a) || (round != kNoRound && workarr(&w, round, kCheckExpMin, kCheckExpMax) && from_work(w, a));
  }
  [[gnu::always_inline]] static bool neg(Dec* a) {
    if (a->v == INT64_MIN) return false;
    a->v = -a->v;
    return true;
  }
  [[gnu::always_inline]] static bool abs(Dec* a) { return a->v >= 0 || neg(a); }
  [[gnu::always_inline]] static bool round(Dec* a, int p) {
    const int cut = p - 2 * a->scale;
    if (cut <= 0 || a->v == 0) return true;
    if (cut > 18) return false;
    const uint64_t f = static_cast<uint64_t>(kDecPow10Wide.p[cut]);
    const uint64_t m = a->v >= 0 ? static_cast<uint64_t>(a->v) : 0 - static_cast<uint64_t>(a->v);
    uint64_t n = (m + f / 2) / f;  // below 2^63 / 10 + 1
    if ((p & 1) != 0) n *= 10;
    const int64_t r = static_cast<int64_t>(n);
    *a = SmallDec{a->v >= 0 ? r : -r, n == 0 ? 0 : p >> 1};
    return true;
  }
  static bool cmp(const Dec& a, const Dec& b, int* out) {
    Dec x = a;
    int64_t bv = b.v;
    if (x.scale != b.scale && !align(&x, &b, &bv)) return false;
    *out = x.v < bv ? -1 : x.v > bv ? 1 : 0;
    return true;
  }
  static bool floor(const Dec& a, int32_t* out) {
    int64_t q = a.v;
    if (a.scale > 0) {
      if (a.scale > 4 || __builtin_mul_overflow(q, static_cast<int64_t>(kDecPow100[a.scale]), &q))
        return false;
    } else if (a.scale < 0) {
      if (a.scale < -9) return false;
      const int64_t f = static_cast<int64_t>(kDecPow100[-a.scale]);
      q = a.v / f;
      if (a.v % f != 0 && a.v < 0) --q;  // toward minus infinity
    }
    if (q < -INT32_MAX || q > INT32_MAX) return false;
    *out = static_cast<int32_t>(q);
    return true;
  }
  // The working form of a, within the range check's exponents (else the
  // wide form decides).
  static bool work(const Dec& a, DecWork* out) {
    if (!storable(a)) return false;
    const uint64_t v = static_cast<uint64_t>(a.v);
    *out = DecWork{a.v >= 0 ? v : 0 - v, a.scale, static_cast<uint8_t>(a.v >= 0 ? 1 : 0)};
    return true;
  }
};

constexpr uint8_t kWideRuns = 255;

// Step s's call (hand_func; the slots written back first when its arguments read fields, else held through it): 1
// to go on (a Decimal's working form in *w), 0 when the run cannot (the memo taken anew or its guard broken by the
// call), or the func's error. `alone`: a func with nothing met before it, no log (its value there, handed alone when
// the plan cannot store it). `in`: the step's type, the call and its log made in line (the run of a plan with calls).
[[gnu::always_inline]] inline int flat_call(const FlatPlan& plan, const FlatStep& s, HandLog* log, DecWork* w,
                                            const int32_t* args, EvalTemp* alone = nullptr, int in = 0) {
  FlatMemo& m = const_cast<FlatMemo&>(*plan.memo);
  const ExprNode* node = plan.hands[s.n];
  if (g_sum_work != 0 && s.argc != 0) sum_work_flush();
  TypedValue* const out = g_flat_value;  // (a run's: an assignment alone reads none)
  const uint32_t serial = m.serial;
  const int want = in != 0 ? in : s.op == kIFunc ? VT_INT : VT_DECIMAL;
  if ((alone == nullptr || args != nullptr) && s.zone != 0)
    g_func_args = FuncArgs{m.u, g_eval_depth + s.count, s.zone, args};
  const int r = alone != nullptr ? func_value(m.u, node, s.count, want, &alone->v, w)
                 : in != 0 ? hand_func_in(log, node, s.count, want, w) : hand_func(log, node, s.count, want, w);
  if (alone == nullptr) g_flat_value = out;
  if (r == 0 && func_type(m.u, node) != (want == VT_INT ? 0 : VT_DECIMAL)) m.guard.gen = 0;
  if (r <= 0 || (m.serial == serial && flat_holds(m, m.u))) return r;
  if (alone != nullptr) hand_alone(m.u, node, &alone->v, want == VT_DECIMAL ? w : nullptr);
  return 0;
}

// The memo of handle h when it holds for u.
inline const FlatMemo* flat_held(uint32_t h, const CodeUnit* u) {
  const FlatMemo* m = g_flat_memos.of(h);
  return m != nullptr && flat_holds(*m, u) ? m : nullptr;
}
// The plan kept in record r, an assignment's or (`value` 1) an Integer
// value's (2: End's, an Integer or a Decimal), its memo's guard checked when the pass has not
// seen it (then the records' stamp kept in r with the plan, or with none for a value of
// calls or of another type, which the pass leaves at once); null: none holds.
[[gnu::noinline]] const FlatPlan* flat_first(KeptRec* r, const CodeUnit* u, int value) {
  const FlatMemo* m = flat_held(r->flat, u);
  if (m == nullptr || g_eval_depth >= kFlatDepthRoom) return nullptr;
  r->seen = g_seen_stamp;
  r->plan = value && (m->runs % 2 == 0 || !m->plan.value || (m->plan.dec_result && value == 1)) ? nullptr : &m->plan;
  return static_cast<const FlatPlan*>(r->plan);
}
inline const FlatPlan* flat_seen(KeptRec* r, const CodeUnit* u, int value) {
  return r->seen == g_seen_stamp ? static_cast<const FlatPlan*>(r->plan) : flat_first(r, u, value);
}

// Runs the plan on the Decimal form F and stores: 1, or 0 with nothing
// written (the general way decides). How the steps go from label to label,
// the stacks' tops kept in locals (it, dt), and the forms: README.md, "The
// flat way". In the loop's own pass (`pass` not null, the 64-bit form) a run that
// stored goes on as the pass would (README.md, "The pass and the flat
// plans' run"), each plan's steps begun from the same frame.
template <class F, bool kCalls = false>
int flat_run(const FlatPlan& first, HandLog* log, FlatPass* pass = nullptr) {
  using Dec = typename F::Dec;
  const FlatPlan* pp = &first;  // the plan running
  static void* const kGo[] = {
      &&i_const, &&i_var, &&i_elem, &&i_add_s, &&i_add_n, &&i_add_f, &&i_sub_s, &&i_sub_n,
      &&i_sub_f, &&i_mul_s, &&i_mul_n, &&i_mul_f, &&i_mod_s, &&i_mod_n, &&i_mod_f, &&i_neg, &&i_abs,
      &&i_min, &&i_max, &&d_const, &&d_var, &&d_elem, &&d_add_s, &&d_add_c, &&d_add_f, &&d_sub_s,
      &&d_sub_c, &&d_sub_f, &&d_mul_s, &&d_mul_c, &&d_mul_f, &&d_addi_s, &&d_addi_n, &&d_addi_f,
      &&d_subi_s, &&d_subi_n, &&d_subi_f, &&d_rsubi_s, &&d_rsubi_n, &&d_rsubi_f, &&d_muli_s,
      &&d_muli_n, &&d_muli_f, &&d_neg, &&d_abs, &&d_round, &&d_min, &&d_max, &&d_int, &&i_rel_s,
      &&i_rel_n, &&i_rel_f, &&d_rel_s, &&d_rel_c, &&d_rel_f, &&d_fromi, &&i_not, &&d_ar2, &&i_div_s,
      &&i_div_n, &&i_div_f, &&d_div_s, &&d_div_c, &&d_div_f, &&d_divi_s, &&d_divi_n, &&d_divi_f,
      &&d_rdivi_s, &&d_rdivi_n, &&d_rdivi_f, &&i_pos, &&i_and_jump, &&i_or_jump, &&i_truth,
      &&i_func, &&d_func, &&i_keep, &&d_keep, &&i_len, &&i_instr, &&end, &&end_slot, &&end_int};
  static_assert(sizeof kGo / sizeof kGo[0] == kFlatLabs, "one label a FlatLab");
  int32_t ist[kFlatStack + 1];
  Dec dst[kFlatStack + 1];
  int32_t it = 0;  // the Integer stack's top
  Dec dt{};        // the Decimal stack's top
  int32_t* ip;     // the next free place below each top
  Dec* dp;
  const FlatStep* s;
  constexpr bool kThreaded = std::is_same_v<F, SmallForm>;
start:  // (each plan the pass runs in turn)
  __attribute__((unused));
  if constexpr (kThreaded) {
    // (One test for both: a plan not threaded yet, runs still to start on
    // the wide form.)
    if (pp->slow != 0) [[unlikely]] {
      if (pp->wide_runs != 0) {
        if (--pp->wide_runs == 0) pp->slow = !pp->threaded;
        goto wide;
      }
      for (const FlatStep* t = pp->steps;; ++t) {
        const int rank = flat_const_rank(*t);
        t->go = rank >= 0 && (pp->small_ok >> rank & 1) == 0 ? &&fails : kGo[t->lab];
        if (t->op == kEnd) break;
      }
      pp->threaded = true;
      pp->slow = false;
    }
  }
// A plan's store done: the pass's next instruction, or the run's end.
#define FLAT_DONE                      \
  do {                                 \
    if (pass != nullptr) goto stored;  \
    return 1;                          \
  } while (0)
#define FLAT_NEXT                                 \
  do {                                            \
    ++s;                                          \
    if constexpr (kThreaded) goto *s->go;         \
    else goto *kGo[s->lab];                       \
  } while (0)
// A step whose right operand is an Integer b: the Integer stack's top
// (popped), the step's n or the step's field p; the Decimal steps' left
// operand dt, the stack's top.
#define FLAT_INT_RIGHT(L, ...)                       \
  L##_s : {                                          \
    const int32_t b = it;                            \
    it = *--ip;                                      \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }                                                  \
  L##_n : {                                          \
    const int32_t b = s->n;                          \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }                                                  \
  L##_f : {                                          \
    const int32_t b = wire_get32(s->p);              \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }
// A binary Integer step, its left operand a (the Integer stack's top once
// b is taken) and right one b. The body leaves the result in it (the
// stack's new top): a Decimal step's body leaves it in dt.
#define FLAT_INT_STEP(L, ...) FLAT_INT_RIGHT(L, const int32_t a = it; __VA_ARGS__)
// A binary step on two Decimals, the left one dt, the right one *b: the
// stack's top popped, the step's constant or its field's value (a field
// that does not load sends the whole to the general way). The body leaves
// the result in dt.
#define FLAT_DEC_STEP(L, ...)                        \
  L##_s : {                                          \
    const Dec top = dt;                              \
    const Dec* b = &top;                             \
    dt = *--dp;                                      \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }                                                  \
  L##_c : {                                          \
    const Dec* b = F::constant(*pp, *s);            \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }                                                  \
  L##_f : {                                          \
    WorkSlot* w = step_slot(*s);                     \
    Dec x;                                           \
    if (w == nullptr) return 0;                      \
    if (!F::load(w, &x)) goto fails;                 \
    const Dec* b = &x;                               \
    __VA_ARGS__                                      \
    FLAT_NEXT;                                       \
  }
  ip = ist;
  dp = dst;
  s = pp->steps;
  if constexpr (kThreaded) goto *s->go;
  else goto *kGo[s->lab];
i_const:
  *ip++ = it;
  it = s->n;
  FLAT_NEXT;
i_var:
  *ip++ = it;
  it = wire_get32(s->p);
  FLAT_NEXT;
i_elem: {
  const uint8_t* p = element_at(s->p, s->n, s->count, it, 4);
  if (p == nullptr) return 0;
  it = wire_get32(p);
  FLAT_NEXT;
}
i_len: {
  uint8_t* p = s->p;
  if (s->count == 0) *ip++ = it;
  else if ((p = element_at(p, s->n, s->count, it, 2 * s->argc + 2)) == nullptr) return 0;
  it = text_len(p, s->argc);
  FLAT_NEXT;
}
i_instr: {
  const int c = s->argc;  // (0: a text read whole, a push)
  *ip = it;
  it = flat_instr(*pp, *s, ip - c + 1);
  if (it < 0) return 0;
  ip -= c - 1;
  FLAT_NEXT;
}
FLAT_INT_STEP(i_add, { if (__builtin_add_overflow(a, b, &it)) return 0; })
FLAT_INT_STEP(i_sub, { if (__builtin_sub_overflow(a, b, &it)) return 0; })
FLAT_INT_STEP(i_mul, {
  const int64_t r = int64_t{a} * b;
  if (r < -INT32_MAX || r > INT32_MAX) return 0;  // the general way makes a Decimal
  it = static_cast<int32_t>(r);
})
FLAT_INT_STEP(i_mod, { it = mod_int(a, b); })
i_pos: {
  // Each index within its dimension (else the general way raises the
  // error), the position row by row.
  *ip = it;
  const int32_t* a = ip - s->argc + 1;
  const FlatDim* dm = &pp->dims[s->n];
  int32_t pos = 0;
  for (int k = 0; k < s->argc; ++k) {
    const int32_t i = a[k] - dm[k].lower;
    if (a[k] < -32768 || a[k] > 32767 || i < 0 || i >= dm[k].size) return 0;
    pos = pos * dm[k].size + i;
  }
  ip -= s->argc - 1;
  it = pos + kPosLower;
  FLAT_NEXT;
}
i_or_jump:
  if (it == 0) goto pop;
  it = 1;
jump:
  s += s->n - 1;  // (past the right operand, 0 or 1 on top)
  FLAT_NEXT;
i_and_jump:
  if (it == 0) goto jump;
pop:
  it = *--ip;  // (the right operand's truth is the result)
  FLAT_NEXT;
i_func:
d_func: {
  DecWork w;
  *ip = it;  // (its arguments' values, from ip - zone + 1 on, popped)
  it = *(ip -= s->zone);
  const int r = kCalls && s->op == kIFunc ? flat_call(*pp, *s, log, &w, ip + 1, nullptr, VT_INT)
                                          : flat_call(*pp, *s, log, &w, ip + 1, nullptr, kCalls ? VT_DECIMAL : 0);
  if (r <= 0) return r;
  if (s->op == kIFunc) {
    *ip++ = it;
    it = log->v[log->n - 1].scale;
    FLAT_NEXT;
  }
  Dec x;
  if (!F::from_work(w, &x)) goto fails;
  *dp++ = dt;
  dt = x;
  FLAT_NEXT;
}
i_keep:
  hand_int(log, pp->hands[s->n], it);
  FLAT_NEXT;
d_keep: {
  DecWork w;
  if (!F::work(dt, &w)) goto fails;
  hand_dec(log, pp->hands[s->n], w);
  FLAT_NEXT;
}
i_truth:
  it = it != 0 ? 1 : 0;
  FLAT_NEXT;
i_neg:
  if (it == INT32_MIN) return 0;
  it = -it;
  FLAT_NEXT;
i_abs:
  if (it == INT32_MIN) return 0;
  if (it < 0) it = -it;
  FLAT_NEXT;
i_min:
i_max: {
  // The first of the extreme values, as the aggregate keeps it.
  *ip = it;
  int32_t* a = ip - s->argc + 1;
  int32_t best = a[0];
  for (int k = 1; k < s->argc; ++k) {
    const int32_t x = a[k];
    if (s->op == kIMin ? x < best : x > best) best = x;
  }
  ip = a;
  it = best;
  FLAT_NEXT;
}
d_const:
  *dp++ = dt;
  dt = *F::constant(*pp, *s);
  FLAT_NEXT;
d_var: {
  WorkSlot* w = step_slot(*s);
  if (w == nullptr) return 0;
  Dec x;
  if (!F::load(w, &x)) goto fails;
  *dp++ = dt;
  dt = x;
  FLAT_NEXT;
}
d_elem: {
  // An element no slot holds is read from its bytes (its value) with no
  // slot of its own: elements read once each, as a sum over an array reads
  // them, would otherwise take a slot apiece and put out the totals held.
  uint8_t* p = element_at(s->p, s->n, s->count, it, kDecRawSize);
  it = *--ip;
  if (p == nullptr) return 0;
  Dec x;
  if (WorkSlot* w = work_find(p); w != nullptr ? !F::load(w, &x) : !F::raw(p, &x)) goto fails;
  *dp++ = dt;
  dt = x;
  FLAT_NEXT;
}
FLAT_DEC_STEP(d_add, {
  if (!F::add(&dt, b, 0)) goto fails;
})
FLAT_DEC_STEP(d_sub, {
  if (!F::add(&dt, b, 1)) goto fails;
})
FLAT_DEC_STEP(d_mul, {
  if (!F::mul(&dt, b)) goto fails;
})
FLAT_INT_RIGHT(d_addi, {
  if (!F::add_int(&dt, b, 0)) goto fails;
})
FLAT_INT_RIGHT(d_subi, {
  if (!F::add_int(&dt, b, 1)) goto fails;
})
// n - a, as -(a - n): exact either way.
FLAT_INT_RIGHT(d_rsubi, {
  if (!F::add_int(&dt, b, 1) || !F::neg(&dt)) goto fails;
})
FLAT_INT_RIGHT(d_muli, {
  const Dec d = F::from_int(b);
  if (!F::mul(&dt, &d)) goto fails;
})
// Quotients: two Integers' (a the left one, b the right one: the stack's
// top popped, the step's n or field p) pushed as a Decimal; a Decimal by
// a Decimal (FLAT_DEC_STEP's operands), by an Integer and an Integer by a
// Decimal (FLAT_INT_RIGHT's operands).
FLAT_INT_STEP(i_div, {
  const Dec d = F::from_int(b);
  *dp++ = dt;
  dt = F::from_int(a);
  it = *--ip;
  if (!F::div(&dt, &d, next_round(s))) goto fails;
})
FLAT_DEC_STEP(d_div, {
  if (!F::div(&dt, b, next_round(s))) goto fails;
})
FLAT_INT_RIGHT(d_divi, {
  const Dec d = F::from_int(b);
  if (!F::div(&dt, &d, next_round(s))) goto fails;
})
FLAT_INT_RIGHT(d_rdivi, {
  const Dec d = dt;
  dt = F::from_int(b);
  if (!F::div(&dt, &d, next_round(s))) goto fails;
})
d_neg:
  if (!F::neg(&dt)) goto fails;
  FLAT_NEXT;
d_abs:
  if (!F::abs(&dt)) goto fails;
  FLAT_NEXT;
d_round:
  if (s->argc != kRightConst) {
    if (!F::round(&dt, s->n)) goto fails;
  } else if (DecWork w; !F::work(dt, &w) || !workarr_by(&w, &pp->consts[s->n], kCheckExpMin, kCheckExpMax) ||
                        !F::from_work(w, &dt)) {
    goto fails;
  }
  FLAT_NEXT;
d_min:
d_max: {
  // The first of the extreme values, as the aggregate keeps it.
  *dp = dt;
  Dec* a = dp - s->argc + 1;
  const int want = s->op == kDMin ? -1 : 1;
  for (int k = 1; k < s->argc; ++k) {
    int c;
    if (!F::cmp(a[k], a[0], &c)) goto fails;
    if (c == want) a[0] = a[k];
  }
  dp = a;
  dt = a[0];
  FLAT_NEXT;
}
FLAT_INT_STEP(i_rel, { it = int_rel(s->count, a, b); })
// (dt: the left operand, below it the rest of the stack.)
FLAT_DEC_STEP(d_rel, {
  int c;
  if (!F::cmp(dt, *b, &c)) goto fails;
  dt = *--dp;
  *ip++ = it;
  it = (s->count >> (c + 1)) & 1;
})
d_fromi:
  *dp++ = dt;
  dt = F::from_int(it);
  it = *--ip;
  FLAT_NEXT;
i_not:
  it = it == 0 ? 1 : 0;
  FLAT_NEXT;
d_ar2:
  // Half away from zero at 2 places: exact on a 64-bit form (ar2's sum
  // with 0.5 of at most 22 digits does not round); a wider value's sum
  // may round at 32 digits, which the general way does.
  if constexpr (!kThreaded) return 0;
  if (!F::round(&dt, -2)) goto fails;
  FLAT_NEXT;
d_int: {
  int32_t x;
  if (!F::floor(dt, &x)) goto fails;
  dt = *--dp;
  *ip++ = it;
  it = x;
  FLAT_NEXT;
}
end_int:  // (an Integer value, where the plan's reader takes it)
  if (pass != nullptr) goto advance;  // (a condition's, which leads the pass)
  g_flat_int = it;
  if (g_flat_value != nullptr) val_setint(g_flat_value, it);
  FLAT_DONE;
end_slot:
  if constexpr (kThreaded) {
    // A whole Decimal target given a Decimal, its slot holding it (the
    // commonest store): work_put_small's.
    if (pp->dec_slot->p == pp->target.p) {
      if (!F::storable(dt)) goto fails;
      work_set_small(pp->dec_slot, dt.v, dt.scale);
      FLAT_DONE;
    }
  }
end: {
  if (pp->value) {
    // A Decimal as calchk leaves it: within the range check's exponents
    // (beyond them the general way raises the error or makes the 0).
    DecWork w;
    if (!F::work(dt, &w)) goto fails;
    if (w.mag != 0 && (w.scale + 1 < kCheckExpMin || w.scale + kDecDigits > kCheckExpMax)) return 0;
    if (int32_t n; pp->int_whole && work_int32(w, &n)) {
      val_setint(g_flat_value, n);
      FLAT_DONE;
    }
    g_flat_value->type = VT_DECIMAL;
    if (g_flat_value == g_func_work.want) {  // (a value its reader takes so: a func's result, a For's bound)
      g_func_work.w = w;
      g_func_work.given = true;
      return 1;
    }
    workdcb(&w, &g_flat_value->decimal);
    FLAT_DONE;
  }
  uint8_t* p = pp->target.p;
  if (pp->elem) {
    // The index: the Integer stack's first value (below an Integer result).
    const int32_t index = pp->dec_result ? it : ist[1];
    p = element_at(p, pp->target.lower, pp->target.count, index, pp->dec_target ? kDecRawSize : 4);
    if (p == nullptr) return 0;
  }
  if (!pp->dec_target) {
    if (int32_t n; pp->dec_result) {  // (int_whole, into n: the address of `it` would keep it out of a register)
      if (DecWork w; !(F::work(dt, &w) && work_int32(w, &n))) return 0;
      it = n;
    }
    wire_put32(p, static_cast<uint32_t>(it));
    FLAT_DONE;
  }
  if (!pp->dec_result) {
    work_put_small(p, pp->target.zone, it, 0);
  } else if (!F::put(p, pp->target.zone, dt)) {
    goto fails;
  }
  FLAT_DONE;
}
fails:
  if constexpr (kThreaded) {
    pp->wide_runs = kWideRuns;
    pp->slow = true;
    if (log != nullptr && log->calls != 0) return 0;  // (no call twice)
    if (log != nullptr) log->n = 0;
  }
wide:  // (in the pass, a plan run on the wide form goes on as the pass would)
  __attribute__((unused));
  if constexpr (kThreaded) {
    if (pass == nullptr) return flat_run<WideForm, kCalls>(*pp, log);
    if (flat_run<WideForm>(*pp, log) == 0) return 0;
    it = pp->value ? g_flat_int : 0;  // (a condition's value: g_flat_value is null in the pass)
    goto advance;
  }
  return 0;
stored:  // (an assignment's: its link the first)
  it = 0;
advance:
  if constexpr (kThreaded) {
    // The way the pass took from this plan's instruction the last time it
    // went this way under the same records' stamp (its link): the steps with
    // effects done again, each where it led then, the signal tested before
    // each and before the next plan but an Elsif's (met, or a step declined:
    // the pass goes on there; an If's chain is never left at an Elsif).
    FlatPlan::Link* link = &pp->link[it != 0];
    FlatPlan::Link found;  // the way the walk takes, for the link
    int i = 0;
    if (link->seen == g_seen_stamp) {
      int k = 0;
      for (; k < link->nmet; ++k) {
        if (sig_recorded() || pass_plain(*pass, pass->code + link->met[k].at, link->met[k].at, &i) != 1) break;
        if (i != link->met[k].to) {  // (a Next that ended its loop, a Return elsewhere)
          link = nullptr;
          goto walk;
        }
      }
      pass->i = k < link->nmet ? link->met[k].at : link->i;
      if (k < link->nmet || link->plan == nullptr || (sig_recorded() && link->i == link->head)) return 1;
      pass->head = link->head;
      pp = link->plan;
      goto start;
    }
    {
      found = {g_seen_stamp, nullptr, 0, 0, 0, {}};
      // Else where the instruction done leads: an assignment to its next; a
      // condition as while_i, until_i and if_i decide: an Elsif by its
      // plan, else the rest of the chain by cond_held (one it does not
      // decide sends the If to its executor, which walks the chain again:
      // conditions have no side effects).
      const InstrRec* ins = pass->code + pass->i;
      i = ins->next;
      if (!pp->value) {  // (an assignment's plan: the others are conditions')
      } else if (ins->opcode == ST_WHILE || ins->opcode == ST_UNTIL) {
        if (it == 0) i = ins->opcode == ST_WHILE ? ins->op2 : ins->op3;
      } else if (it != 0) {
        i = ins->op2;
      } else if (static_cast<unsigned>(i - 1) < pass->count && pass->code[i].opcode == ST_ELSE) {
        i = pass->code[i].op2;
      } else if (static_cast<unsigned>(i - 1) < pass->count && pass->code[i].opcode == ST_ELSIF) {
        pass->i = i;
        if (pass->recs[i].way != kWayTextCond && (pp = flat_seen(pass->recs + i, pass->u, true)) != nullptr) {
          *link = {g_seen_stamp, pp, i, pass->head, 0, {}};
          goto start;
        }
        if ((i = cond_held(pass->u, i, pass->recs)) == 0) return 0;
        link = nullptr;
      }
    }
    // Then as the pass goes on: a kept assignment, or a condition the flat
    // way's kept plan decides (an Integer value, no call; not one the text
    // way's memo decides), run in turn, linked from the plan done; else the
    // pass's plain steps (pass_plain), those with effects kept for the link.
  walk:
    for (;;) {
      pass->i = i;
      if (static_cast<unsigned>(i - 1) >= pass->count || sig_recorded()) return 1;
      const InstrRec* ins = pass->code + i;
      const int op = ins->opcode;
      KeptRec& r = pass->recs[i];
      const bool cond = pass->ops.conds && (op == ST_IF || op == ST_WHILE || op == ST_UNTIL);
      const bool kept = (op == pass->ops.assign_op && r.way == kWayFlat) || (cond && r.way != kWayTextCond);
      const FlatPlan* next = kept ? flat_seen(&r, pass->u, cond) : nullptr;
      int to = 0;
      const int k = next != nullptr ? 0 : pass_plain(*pass, ins, i, &to);
      if ((k & 1) == 0 && link != nullptr) {  // (0, 2: none the walk takes)
        found.plan = next;  // (null: a statement the walk never takes, where the pass goes on)
        found.i = found.head = i;
        *link = found;
      }
      if (next != nullptr) {
        pass->head = i;
        pp = next;
        goto start;
      }
      if (k != 1) return k == 0 ? 1 : (pass->head = i, 0);  // (declined: its executor decides, not the pass again)
      if (link != nullptr && op != ST_WEND && exec_live.fn[op] != ins_next) {  // (not a jump alone)
        if (found.nmet == kLinkSteps) link = nullptr;  // (more than a link holds)
        else found.met[found.nmet++] = {static_cast<uint16_t>(i), static_cast<uint16_t>(to)};
      }
      i = to;
    }
  }
  return 1;
#undef FLAT_DONE
#undef FLAT_DEC_STEP
#undef FLAT_INT_STEP
#undef FLAT_INT_RIGHT
#undef FLAT_NEXT
}

// A plan with calls (its own run, kCalls): a run that cannot finish after one hands what it met.
[[gnu::noinline]] int flat_calls(const FlatPlan& plan) {
  HandLog* log = hand_take(plan.memo->u);
  if (log == nullptr) return 0;
  const int r = hand_give(log, flat_run<SmallForm, true>(plan, log));
  if (r == 0 && g_sum_work != 0) sum_work_flush();  // (held through a call, read by the evaluator next)
  return r;
}

// An assignment of a func alone (FlatPlan::call): called with no run's frame nor log below it (a
// recursion's level), its value stored as the run's end would: a Decimal into the target's slot
// from where the callee's End left it (no copy on this frame), an Integer into its field or slot.
template <bool kArgs = false>
[[gnu::always_inline]] inline int call_alone(const FlatPlan& plan) {
  EvalTemp v;
  int32_t args[kAloneArgs];
  const FlatStep& f = plan.steps[kArgs ? plan.nsteps - 1 : 0];  // (after its arguments' pairs)
  for (int a = 0; kArgs && a < f.zone; ++a)
    if (!pair_int(plan.steps[2 * a], plan.steps[2 * a + 1], true, &args[a])) return 0;
  const int r = flat_call(plan, f, nullptr, &g_func_work.w, kArgs ? args : nullptr, &v);
  if (r == 0 && g_sum_work != 0) sum_work_flush();  // (held through a call, read by the evaluator next)
  if (r > 0 && plan.dec_result) work_put(plan.target.p, plan.target.zone, g_func_work.w);
  else if (r > 0 && plan.dec_target) work_put_small(plan.target.p, plan.target.zone, v.v.integer, 0);
  else if (r > 0) wire_put32(plan.target.p, static_cast<uint32_t>(v.v.integer));
  return r;
}
[[gnu::noinline]] int flat_call_alone(const FlatPlan& plan) {
  return plan.nsteps == 1 ? call_alone(plan) : call_alone<true>(plan);
}

// Runs the plan and stores: 1, or 0 with nothing written (the 64-bit form's next kWideRuns runs start
// on the wide one once it could not go on). A pair is made with no run once a run threaded it.
[[gnu::always_inline]] inline int flat_apply(const FlatPlan& plan) {
  if (plan.pair && !plan.slow) {
    if (!pair_int(plan.steps[0], plan.steps[1], plan.steps[1].op != kEnd, &g_flat_int)) return 0;
    return g_flat_value == nullptr ? 1 : (val_setint(g_flat_value, g_flat_int), 1);
  }
  return plan.ncalls == 0 ? flat_run<SmallForm>(plan, nullptr) : plan.call ? flat_call_alone(plan) : flat_calls(plan);
}

// Memo m made for the assignment `ins` of u, or (ins null) the value of
// expression `node`: 1 taken, 0 not, -1 not yet (a reference to resolve).
int flat_make(FlatMemo& m, const CodeUnit* u, const InstrRec* ins, int node) {
  if (&m != &g_flat_scratch) world_moved();  // (no record's `seen` stands for it: assign.h)
  m.u = u;
  m.uzone = u->zone;
  m.exp = u->exp.buf;
  m.table = g_node_active;
  m.writes = g_node_writes;
  m.guard.world = g_guard.world;
  ++m.serial;
  const int made = flat_translate(u, ins, node, &m.plan);
  m.runs = static_cast<uint8_t>(made != 1 ? 0 : m.plan.ncalls != 0 ? 2 : m.plan.pair ? 3 : 1);
  if (m.runs == 0) m.plan.nzones = 0;
  m.plan.memo = &m;
  m.guard.gen = made < 0 ? 0 : symgen();
  return made;
}

// The memo of record r made anew: the translation of the assignment
// `ins` of u, or (ins null: a value has no way) of the value of expression
// `node`, run when made. An instruction the flat way declines keeps no
// memo of its own (its record says so), a value one that declines
// keeps it (its memo says so); the translation finds fields
// anew (a memo that no longer holds: some may have moved since the slots
// were taken), so the held ones go back first.
[[gnu::noinline]] int flat_take(KeptRec* r, CodeUnit* u, const InstrRec* ins, int node = 0,
                                bool may_call = true, uint32_t* keep = nullptr) {
  if (g_sum_work != 0) sum_work_flush();
  if (!g_exec_short) return 0;
  FlatMemo* m = g_flat_memos.of(r->flat);
  // A plan for each of two generations run in turn (README.md): the other one taken when it
  // holds, else translated into, the plan that no longer holds kept as the other.
  if (keep == nullptr && m != nullptr && m->guard.gen != 0) {
    std::swap(r->flat, r->flat_alt);
    m = g_flat_memos.of(r->flat);
    r->seen = 0;  // (the plan kept with it, end_calls' one calling funcs among them, is the other memo's)
  }
  int made = m != nullptr && flat_holds(*m, u) ? m->runs != 0
             : flat_make(m != nullptr ? *m : g_flat_scratch, u, ins, node);
  // (A value's memo kept also when it declines: no record's way says so.)
  if (m == nullptr && (made == 1 || (made == 0 && ins == nullptr))) {
    m = &g_flat_memos.take(&r->flat);
    made = flat_make(*m, u, ins, node);
  }
  // (The node's handle found again: memory short, its array may have been given back meanwhile.)
  if (keep != nullptr && (keep = kept_node(u, node)) != nullptr) *keep = r->flat;
  r->never = static_cast<uint8_t>(made == 0 ? r->never | kNeverFlat : r->never & ~kNeverFlat);
  r->guard = g_guard;
  // (A plan with calls never runs in a pass, nor a value's: kWayFlatCall.)
  if (ins != nullptr ? made == 1 || r->way == kWayFlat || r->way == kWayFlatCall
                     : keep == nullptr && (r->way == kWayNone || r->way == kWayFlatCall))
    r->way = made != 1 ? kWayNone : m->plan.ncalls != 0 ? kWayFlatCall : ins != nullptr ? kWayFlat : kWayNone;
  return made == 1 && (may_call || m->plan.ncalls == 0) ? flat_apply(m->plan) : 0;
}

// Plan p (null: none) run for its Integer value: 1 with *out set, else 0.
inline int flat_int_out(const FlatPlan* p, int32_t* out) {
  g_flat_value = nullptr;
  if (p == nullptr || flat_apply(*p) <= 0) return 0;
  *out = g_flat_int;
  return 1;
}

}  // namespace

int flat_value(CodeUnit* u, int i, int node, TypedValue* out, bool may_call) {
  if (g_eval_depth >= kFlatDepthRoom) return 0;
  // (i = -node: a node's value keeps its memo's handle alone, kept_node.)
  uint32_t* keep = i < 0 ? kept_node(u, -i) : nullptr;
  KeptRec* r = i >= 0 ? kept_rec(u, i) : nullptr;
  if (r == nullptr && keep == nullptr) return 0;
  g_flat_value = out;
  if (const FlatMemo* m = flat_held(keep != nullptr ? *keep : r->flat, u))  // (a value's memo: no plan.call)
    return m->runs != 0 && (m->runs != 2 || may_call) ? flat_apply(m->plan) : 0;
  KeptRec own{};
  if (keep != nullptr) own.flat = *keep;
  return flat_take(keep != nullptr ? &own : r, u, nullptr, node, may_call, keep);
}

int flat_int_pass(const CodeUnit* u, KeptRec* r, int32_t* out) { return flat_int_out(flat_seen(r, u, true), out); }

int cond_held(const CodeUnit* u, int i, KeptRec* recs) {
  if (recs == nullptr) return 0;
  KeptRec* r = recs + i;  // (a comparison the pass has seen goes where its links led)
  if (const auto* p = static_cast<const FlatPlan*>(r->plan);
      r->seen == g_seen_stamp && p != nullptr && p->rel != 0 && r->way != kWayTextCond) {
    const int32_t a = p->steps[0].op == kIVar ? wire_get32(p->steps[0].p) : p->steps[0].n;
    const int32_t b = p->steps[1].argc == kRightField ? wire_get32(p->steps[1].p) : p->steps[1].n;
    if (const int to = r->go[(p->rel >> ((a > b) + (a >= b))) & 1]; to != 0) return to;
  }
  return (r->go[0] | r->go[1]) != 0 || gtins(u, i)->opcode != ST_CASE ? cond_walk(u, i, recs) : case_held(u, i, r);
}

int flat_seen_run(const CodeUnit* u, KeptRec* r, int value, TypedValue* out) {
  const FlatPlan* p = flat_seen(r, u, value);
  return p != nullptr ? (g_flat_value = out, flat_apply(*p)) : 0;
}

int flat_node_plan(const CodeUnit* u, int node, bool make, const void** plan) {
  const uint32_t* keep = kept_node(u, node);
  const FlatMemo* m = keep != nullptr ? flat_held(*keep, u) : nullptr;
  if (m == nullptr && keep != nullptr && make) {
    EvalTemp t;
    flat_value(const_cast<CodeUnit*>(u), -node, node, &t.v);
    keep = kept_node(u, node);
    m = keep != nullptr ? flat_held(*keep, u) : nullptr;
  }
  if (m == nullptr) return -1;
  *plan = &m->plan;
  return m->runs % 2 == 1 && m->plan.value && !m->plan.dec_result ? 1 : 0;
}

int flat_index_run(const void* plan, int32_t* out) {
  return g_eval_depth >= kFlatDepthRoom ? 0 : flat_int_out(static_cast<const FlatPlan*>(plan), out);
}

int assign_flat_held(CodeUnit* u, KeptRec* r) {
  // The record's way is the flat way only while its memo keeps the
  // translation (flat_take): the memo still its own and the guard are
  // left to check.
  const FlatMemo* m = flat_held(r->flat, u);
  if (m == nullptr) return kFlatStale;
  return g_eval_depth >= kFlatDepthRoom ? 0 : flat_apply(m->plan);
}

int assign_calls(CodeUnit* u, int i, KeptRec* r, int report, int* ended) {
  if (r == nullptr || r->way != kWayFlatCall || !g_exec_short || exec_state.onerr_lab[0] != '\0') return -i;
  const int next = gtins(u, i)->next;  // (read before the calls: a callee may move the pools)
  const FlatPlan* p = flat_seen(r, u, 0);
  int e = p == nullptr ? kFlatStale : !p->call ? flat_calls(*p) : p->nsteps == 1 ? call_alone(*p)
                                                                                 : call_alone<true>(*p);
  e = e > 0 ? next : e == kFlatStale ? assign_i(u, i) : e < 0 ? e : assign_general(u, i);
  if (e < 0) *ended = err_brn(u, i, -e, report);
  return e < 0 ? 0 : e;
}

int end_calls(CodeUnit* u, int i, KeptRec* r, int* ended) {
  TypedValue* const obj = exec_loader().unit_result != nullptr ? exec_loader().unit_result(u) : nullptr;
  if (obj == nullptr || exec_state.onerr_lab[0] != '\0') return obj == nullptr ? 0 : -i;  // (none: End gives none)
  const int node = gtins(u, i)->op1;  // (read before the calls: a callee may move the pools)
  if (g_sum_work != 0) sum_work_flush();  // (as before End's executor)
  run_hook(u);  // (the funcs' runs see this one's: tmrpno)
  const FlatPlan* p = flat_seen(r, u, 0);
  int e = p == nullptr ? end_i(u, i) : (g_flat_value = obj, flat_calls(*p));
  if (p != nullptr && e == 0) e = calchk(obj, u, node), eval_hand_end();  // (its values handed: as end_i's)
  if (e < 0) *ended = err_brn(u, i, -e, 0);
  run_hook(nullptr);
  return 0;
}

int flat_kept_run(const void* plan) { return flat_apply(*static_cast<const FlatPlan*>(plan)); }

int flat_pass_run(KeptRec* r, FlatPass* pass) {
  const FlatPlan* p = flat_seen(r, pass->u, false);
  g_flat_value = nullptr;  // (the conditions' values: the pass takes them)
  return p != nullptr ? flat_run<SmallForm>(*p, nullptr, pass) : 0;
}

int assign_flat(CodeUnit* u, const InstrRec& ins, KeptRec* r) {
  if (g_eval_depth >= kFlatDepthRoom || r == nullptr) return 0;
  if (const FlatMemo* m = flat_held(r->flat, u)) {
    if (m->runs == 0) return 0;
    r->way = m->plan.ncalls != 0 ? kWayFlatCall : kWayFlat;  // (the way another way's take left)
    r->seen = 0;
    return flat_apply(m->plan);
  }
  return flat_take(r, u, &ins);
}

}  // namespace tmr
