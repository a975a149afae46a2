// assign_text.cpp - the text way of implicit assignments (assign_text.h):
// joins and cuts made on the working forms of UCS-2 text fields.
//
// NOTES
// - What the general way does with such a value: the operands loaded (a
//   field's text up to its first zero pair, at most its declared length),
//   joined, cut by the built-in's rules (mid$, left$, right$: keep from
//   position `from` at most `count` characters), then stored: at most the
//   target's declared length, up to the first zero character. The text
//   way makes the same characters: a join stops once the target is full,
//   a constant is copied up to its terminator, and no held text holds a
//   zero.
// - Every operand is read before the target's slot is given its value; a
//   join into the target's own slot only appends after the characters it
//   held, so an operand that is the target itself reads them unchanged.
// - A slot in use sets kSumTextBit in g_sum_work and the loop's watch, so
//   every flush point of the Decimal slots writes the texts back too.
// - What an instruction's nodes are (its fields, constants, counts, a
//   condition's steps; or that the text way does not take it) is kept in
//   a memo per instruction under the guard words (core/mem zone.h): the
//   symbol generation, and the world count standing for the unit as
//   loaded, the node table and the live zones of the fields' classes; it
//   is made again when they moved. A name not yet resolved leaves no memo
//   (the general way resolves it first).
#include "lang/exec/assign_text.h"

#include <cstring>
#include <utility>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/text_field.h"
#include "core/values/values.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"
#include "lang/exec/assign_work.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// A UCS-2 text variable's field, of 1..255 characters, served by its
// storage (or a whole alias of one), resolved in this generation: the
// whole variable, or an element of one index (a constant, a whole Integer
// variable or an Integer expression the flat way computes) of a
// one-dimension variable, found at run time.
// An Integer read at run time (an element's index, a cut's count): an
// Integer field plus a constant (as `j - 1`), a constant, or the flat
// way's plan of an Integer expression.
struct TextCount {
  const uint8_t* p;  // the field; null: the constant c, or the plan's value
  int32_t c;
  const void* plan;  // (flat_node_plan) or null
};

// The value of c into *out: false when its plan leaves it to the general
// way, or a field's sum leaves 32 bits (the general way fails or makes a
// Decimal).
[[gnu::always_inline]] inline bool count_value(const TextCount& c, int32_t* out) {
  if (c.p != nullptr) return !__builtin_add_overflow(wire_get32(c.p), c.c, out);
  *out = c.c;
  return c.plan == nullptr || flat_index_run(c.plan, out) != 0;
}

struct TextVar {
  uint8_t* p;       // the field; an element's: the first element's
  ZoneHandle zone;
  int k;
  TextCount index;  // an element: its index
  int32_t lower;    //   the variable's lower bound
  int32_t count;    //   and element count (0: the whole variable)
  int32_t esize;    //   and element size
};

// The field of v at run time: null when an element's index lies outside
// its variable, or its computed index is left to the general way (which
// reports it).
[[gnu::always_inline]] inline uint8_t* text_at(const TextVar& v) {
  int32_t ix;
  if (v.count == 0) return v.p;
  if (!count_value(v.index, &ix)) return nullptr;
  // (Below the lower bound too: one unsigned test.)
  const uint64_t pos = static_cast<uint64_t>(int64_t{ix} - v.lower);
  if (pos >= static_cast<uint64_t>(v.count)) return nullptr;
  return v.p + pos * static_cast<uint64_t>(v.esize);
}

// Marks the text slots in use for the flush points.
inline void text_in_use() {
  g_sum_work |= kSumTextBit;
  exec_state.watch |= kWatchSums;
}

// ---- the memo of an instruction ----

enum TextKind : uint8_t { kTextNot, kTextJoin, kTextCut, kTextCond, kTextCase };

// An operand of a join: a variable's field, a constant of the string
// pool, or chr$ or num$ of an Integer.
struct TextPart {
  TextVar var;            // var.p null: the constant cs, or chr$ or num$
  const char16_t* cs;     // the constant's characters in the string pool
  int32_t clen;           //   and how many before its terminator (at most
                          //   kTextWorkRoom: no field holds more); num$: 1
  const void* chr;        // the flat way's plan of chr$'s or num$'s Integer
};

// The comparisons a memo decides.

// A text operand of a condition decided from the memo: a constant of the
// string pool, a UCS-2 text field, or a cut (mid$, left$, right$) of one,
// read in place. (A comparison of numbers, len or instr of texts among
// them, is a flat way's plan.)
enum CondKind : uint8_t { kCondStr, kCondText, kCondCut };
struct CondOperand {
  CondKind kind;
  int32_t c;            // a text constant's length
  const char16_t* cs;   // the text constant's characters
  TextVar text;         // the text field (a cut's text)
  NodeFn cut;           // a cut's built-in
  TextCount counts[2];  //   and its counts
};

// A step of a condition decided from the memo: a comparison of two texts
// (cmp, sides), or of numbers by the flat way's plan, and where each of its
// outcomes leads: the step to decide next, the condition's truth
// (kCondFalse, kCondTrue) or the evaluator (kCondEval: an element outside
// its array, a count refused). And, Or, Xor and Not are those links alone:
// And and Or go to their right operand only where the left one does not
// decide, as the evaluator does; Xor's right operand has steps for each
// truth of its left one. Its run (`decide`: 1 true, 0 false, 2 left to the
// evaluator) is chosen when the memo is made, for the kinds of its operands
// and whether it reads the order, so a run tests neither.
struct CondStep;
using StepFn = int (*)(const CondStep&);
constexpr uint8_t kCondEval = 253, kCondFalse = 254, kCondTrue = 255;
struct CondStep {
  StepFn decide;
  uint8_t cmp;       // kRel* (assign_work.h)
  uint8_t to[3];     // where it leads when it does not hold, holds, is left
  const void* plan;  // the flat way's plan of a comparison of numbers
  CondOperand sides[2];
};
// A comparison of numbers, by the flat way's plan; of two texts
// (text_step_fn, below).
int flat_step(const CondStep& s) {
  int32_t t;
  return flat_index_run(s.plan, &t) != 0 ? (t != 0 ? 1 : 0) : 2;
}

// The characters cut fn (its counts c) keeps of the text of field p (of
// k characters, held in a slot or not), where they lie, and their count
// (of a field's, counted up to the cut's end alone): false for a count
// the built-in refuses or one the flat way leaves.
[[gnu::always_inline]] inline bool cut_chars(NodeFn fn, const TextCount* c, const uint8_t* p, int k, TextValue* s) {
  int32_t arg[2];
  int from, count;
  if (!count_value(c[0], &arg[0]) || (fn == mid_f && !count_value(c[1], &arg[1]))) return false;
  const TextWork* w = g_text_held != 0 ? text_held(p) : nullptr;
  if (!cut_span(fn, w != nullptr ? w->len : k, arg, &from, &count)) return false;
  if (w != nullptr) {
    *s = TextValue{w->c + from, nullptr, count, 0};
  } else {
    const int end = stbnlen(p, from + count);
    *s = TextValue{nullptr, p + 2 * from, end > from ? end - from : 0, 0};
  }
  return true;
}

// The side of operand o, of kind K (kCondStr, kCondText, kCondCut): false
// for an element outside its variable (the evaluator reports it) or a cut
// the evaluator decides.
template <int K>
[[gnu::always_inline]] inline bool text_side(const CondOperand& o, TextValue* s) {
  if (K == kCondStr) {
    *s = TextValue{o.cs, nullptr, o.c, 0};
    return true;
  }
  const uint8_t* p = text_at(o.text);
  if (p == nullptr) return false;
  if (K == kCondCut) return cut_chars(o.cut, o.counts, p, o.text.k, s);
  const TextWork* w = g_text_held != 0 ? text_held(p) : nullptr;
  *s = w != nullptr ? TextValue{w->c, nullptr, w->len, 0} : TextValue{nullptr, p, o.text.k, 0};
  return true;
}

// The order of two texts as cmpval gives it (stucmp's sign): by the first
// unequal character as an unsigned 16-bit value, a text after its own
// prefix. Native characters hold no zero; a field ends at its first zero
// pair (core/text's stbncmp, stbnucmp). Without kOrder: 0 equal, not 0 not.
template <bool kOrder>
[[gnu::always_inline]] inline int text_order(const TextValue& a, const TextValue& b) {
  if (a.p != nullptr)
    return b.p != nullptr ? stbncmp<kOrder>(a.p, a.len, b.p, b.len) : stbnucmp<kOrder>(a.p, a.len, b.c, b.len);
  if (b.p != nullptr) return -stbnucmp<kOrder>(b.p, b.len, a.c, a.len);
  const int n = a.len < b.len ? a.len : b.len;
  int j = 0;
  while (j < n && a.c[j] == b.c[j]) ++j;
  if (j < n) return !kOrder || a.c[j] > b.c[j] ? 1 : -1;
  return a.len == b.len ? 0 : !kOrder || a.len > b.len ? 1 : -1;
}

// The comparison of two texts of kinds kA and kB by their order or
// (kOrder false: an equality or inequality) their equality alone.
template <int kA, int kB, bool kOrder>
int text_step(const CondStep& s) {
  TextValue a, b;
  if (!text_side<kA>(s.sides[0], &a) || !text_side<kB>(s.sides[1], &b)) return 2;
  return rel_holds(s.cmp, text_order<kOrder>(a, b));
}
template <int... N>
StepFn text_step_at(int k, std::integer_sequence<int, N...>) {
  static constexpr StepFn steps[] = {text_step<kCondStr + N / 6, kCondStr + N / 2 % 3, N % 2 == 0>...};
  return steps[k];
}
StepFn text_step_fn(const CondStep& s) {
  const int k = (s.sides[0].kind - kCondStr) * 6 + (s.sides[1].kind - kCondStr) * 2 + (s.cmp >= kRelEq ? 1 : 0);
  return text_step_at(k, std::make_integer_sequence<int, 18>{});
}

constexpr int kCondSteps = 7;

// The text way's memo of an instruction (its record's `text`): made in
// g_text_scratch, then in one of the pool once the text way takes it.
struct TextMemo {
  uint32_t handle;  // (MemoPool)
  // The guard words it was made under (core/mem zone.h; its generation 0:
  // to make): it holds while both stand (its unit's pools where they were,
  // the same node table, its fields' zones live), else it is made again.
  GuardWords guard;
  TextKind kind;
  uint8_t count;
  TextVar target;
  TextPart parts[kTextJoinParts + 1];
  // A condition that keeps: the steps that decide it here (none: the
  // evaluator decides), from steps[first]; a Case's text value, a cut's
  // source: steps[0].sides[0].
  uint8_t nsteps, first;
  CondStep steps[kCondSteps];
};

TextMemo g_text_scratch;
MemoPool<TextMemo, kMemoPool> g_text_memos;

// Builds a memo: every variable found resolved (else `unresolved`).
class TextBuilder {
 public:
  TextBuilder(const CodeUnit* u, TextMemo* m) : u_(u), m_(m) {}
  bool unresolved = false;

  // The variable of a variable node, whole (or, when `index` is not
  // null, of one index, whose node goes into *index).
  const VarDesc* var(int node, int* index = nullptr) {
    if (node < 1 || node > u_->exp.count) return nullptr;
    const ExprNode* n = gtep(u_, node);
    if (n->code != ND_VAR || node_get(ND_VAR) != ld_vref) return nullptr;
    if (n->first != 0) {
      if (index == nullptr || n->first > u_->exp.count || gtep(u_, n->first)->next != 0)
        return nullptr;
      *index = n->first;
    }
    const VarDesc* d = vref_hit(u_, n->oper);
    if (d == nullptr) unresolved = true;
    // (Served by its storage: no accessor but the parameter's, in its class's data area.)
    return d != nullptr && (d->acc == nullptr || d->acc == io_param) && (d->flags & kVarOutside) == 0 ? d : nullptr;
  }

  // A UCS-2 text variable of 1..255 characters, whole or an element of
  // one index.
  bool text_var(int node, TextVar* out) {
    int index = 0;
    const VarDesc* d = var(node, &index);
    if (d == nullptr || d->type != VT_TEXT16 || d->sizecode < 1) return false;
    VarElems e{var_field(d), d->lower, 0, var_zone(d)};
    ZoneHandle z = 0;  // (an alias of one element: its array's element at the index its entry holds)
    uint8_t* at = e.p == nullptr && index == 0 ? alias_elem(d, &e, &z) : nullptr;
    if (e.p == nullptr || e.zone == 0) return false;
    *out = TextVar{e.p, e.zone, d->sizecode, {at, 0, nullptr}, e.lower, e.count, var_esize(d)};
    if (index == 0) return true;
    if (d->acc != nullptr || d->ndims != 1 || d->dim < 1 || !integer(index, &out->index)) return false;
    out->count = d->dim;
    return true;
  }

  bool part(int node, TextPart* out) {
    if (node >= 1 && node <= u_->exp.count) {
      const ExprNode* n = gtep(u_, node);
      if ((n->code == ND_STR || n->code == ND_STR16) && node_get(n->code) == loadstu) {
        if (u_->stu.buf == nullptr || n->oper > u_->stu.count) return false;
        // (The pool's buffer is the memo's guard: the characters stay.)
        const auto* cs = static_cast<const char16_t*>(gc_item(&u_->stu, n->oper));
        int32_t clen = 0;
        while (clen < kTextWorkRoom && cs[clen] != 0) ++clen;
        *out = TextPart{TextVar{}, cs, clen, nullptr};
        return true;
      }
      const NodeFn fn = n->code < kNodeCodes ? node_get(n->code) : nullptr;
      if ((fn == chr_f || fn == num_f) && n->oper == 1) {
        // chr$ of an Integer (its character, none for 0), num$ of one (its digits).
        *out = TextPart{TextVar{}, nullptr, fn == num_f ? 1 : 0, index_plan(n->first)};
        return out->chr != nullptr;
      }
    }
    TextVar v;
    if (!text_var(node, &v)) return false;
    *out = TextPart{v, nullptr, 0, nullptr};
    return true;
  }

  // The flat way's plan of the Integer expression at node (an element's
  // index): null when it takes none.
  const void* index_plan(int node) {
    const void* plan = nullptr;
    const int made = flat_node_plan(u_, node, true, &plan);
    if (made < 0) unresolved = true;
    return made == 1 ? plan : nullptr;
  }

  // An Integer constant or whole Integer variable, or such a variable
  // plus or minus a constant, else an Integer expression the flat way
  // computes.
  bool integer(int node, TextCount* out) {
    if (count(node, out)) return true;
    if (node < 1 || node > u_->exp.count) return false;
    const ExprNode n = *gtep(u_, node);
    TextCount k;
    if ((n.code == ND_ADD || n.code == ND_SUB) && node_get(n.code) == (n.code == ND_ADD ? add_op : sub_op) &&
        count(n.first, out) && out->p != nullptr && count(n.second, &k) && k.p == nullptr && k.c != INT32_MIN) {
      out->c = n.code == ND_ADD ? k.c : -k.c;
      return true;
    }
    *out = TextCount{nullptr, 0, index_plan(node)};
    return out->plan != nullptr;
  }

  // An Integer constant or whole Integer variable.
  bool count(int node, TextCount* out) {
    if (node < 1 || node > u_->exp.count) return false;
    const ExprNode* n = gtep(u_, node);
    if (int32_t x = 0; n->code == ND_INT) {
      if (!int_const(u_, node, &x)) return false;
      *out = TextCount{nullptr, x, nullptr};
      return true;
    }
    const VarDesc* d = var(node);
    if (d == nullptr || d->type != VT_INT) return false;
    const uint8_t* p = var_field(d);
    *out = TextCount{p, 0, nullptr};
    return p != nullptr && var_zone(d) != 0;
  }

  // The operands of the join at node, left to right, after the parts
  // already there: false when the text way does not take it.
  bool join(int node) {
    int right[kTextJoinParts];
    int n = 0;
    for (;;) {
      if (node < 1 || node > u_->exp.count) return false;
      const ExprNode* e = gtep(u_, node);
      if (e->code != ND_ADD) break;
      if (node_get(ND_ADD) != add_op || n == kTextJoinParts - 1) return false;
      right[n++] = e->second;
      node = e->first;
    }
    for (int k = -1; k < n; ++k) {
      if (m_->count == kTextJoinParts + 1) return false;
      if (!part(k < 0 ? node : right[n - 1 - k], &m_->parts[m_->count++])) return false;
    }
    return true;
  }

  // What the text way makes of implicit assignment ins.
  TextKind assignment(const InstrRec& ins) {
    if (ins.variant != 0 && ins.variant != '+') return kTextNot;
    if (ins.op2 < 1 || ins.op2 > u_->exp.count) return kTextNot;
    if (!text_var(ins.op1, &m_->target)) return kTextNot;
    CondOperand& src = m_->steps[0].sides[0];
    if (ins.variant == 0 && text_operand(ins.op2, &src) && src.kind == kCondCut) return kTextCut;
    if (ins.variant == '+') m_->parts[m_->count++] = TextPart{m_->target, nullptr, 0, nullptr};
    if (!join(ins.op2)) return kTextNot;
    // A value of constants alone keeps nothing decoded: not the text way's.
    for (int k = 0; k < m_->count; ++k)
      if (m_->parts[k].var.p != nullptr || m_->parts[k].chr != nullptr) return kTextJoin;
    return kTextNot;
  }

  // A text operand of a comparison: a constant of the string pool, a
  // UCS-2 text variable (whole or an element), or a cut of one (its
  // counts Integers).
  bool text_operand(int node, CondOperand* out) {
    const int code = node >= 1 && node <= u_->exp.count ? gtep(u_, node)->code : kNodeCodes;
    const NodeFn fn = code < kNodeCodes ? node_get(code) : nullptr;
    if (fn == mid_f || fn == left_f || fn == right_f) {
      const ExprNode n = *gtep(u_, node);
      *out = CondOperand{kCondCut, 0, nullptr, TextVar{}, fn, {}};
      if (!text_var(n.first, &out->text)) return false;
      int arg = n.first;
      for (int k = 0; k < (fn == mid_f ? 2 : 1); ++k) {
        arg = gtep(u_, arg)->next;
        if (!integer(arg, &out->counts[k])) return false;
      }
      return true;
    }
    TextPart part;
    if (!this->part(node, &part) || part.chr != nullptr) return false;
    if (part.var.p != nullptr) {
      *out = CondOperand{kCondText, 0, nullptr, part.var, nullptr, {}};
      return true;
    }
    // The whole constant (part() stops at a field's room).
    int32_t n = part.clen;
    while (part.cs[n] != 0)
      if (++n > 65535) return false;
    *out = CondOperand{kCondStr, n, part.cs, TextVar{}, nullptr, {}};
    return true;
  }

  // The steps of the condition at node, its truth leading to `yes` or
  // `no`, appended, the first one's index into *first: comparisons of two
  // texts or of numbers (the flat way's plans), joined by And, Or, Xor and
  // turned by Not (a right operand's steps made first, so that the left
  // one's know where they lead); false when it holds anything else.
  bool cond_steps(int node, int depth, uint8_t yes, uint8_t no, uint8_t* first) {
    if (node < 1 || node > u_->exp.count || depth > kCondSteps || m_->nsteps == kCondSteps) return false;
    const ExprNode* n = gtep(u_, node);
    if (n->code >= kNodeCodes) return false;
    const NodeFn fn = node_get(n->code);
    uint8_t r = 0, x = 0;  // the right operand's first step (Xor: when the left one holds, when not)
    if (fn == not_op) return cond_steps(n->first, depth + 1, no, yes, first);
    if (fn == and_op || fn == or_op)
      return cond_steps(n->second, depth + 1, yes, no, &r) &&
             cond_steps(n->first, depth + 1, fn == and_op ? r : yes, fn == and_op ? no : r, first);
    if (fn == xor_op)
      return cond_steps(n->second, depth + 1, no, yes, &r) && cond_steps(n->second, depth + 1, yes, no, &x) &&
             cond_steps(n->first, depth + 1, r, x, first);
    CondStep& st = m_->steps[m_->nsteps];
    st.cmp = 0;
    while (st.cmp <= kRelNe && fn != kRelFns[st.cmp]) ++st.cmp;
    if (st.cmp > kRelNe) return false;
    if (text_operand(n->first, &st.sides[0]) && text_operand(n->second, &st.sides[1])) {
      st.decide = text_step_fn(st);
    } else if ((st.plan = index_plan(node)) != nullptr) {
      st.decide = flat_step;  // a comparison of numbers, its truth by the flat way's plan
    } else {
      return false;
    }
    st.to[0] = no;
    st.to[1] = yes;
    st.to[2] = kCondEval;
    *first = m_->nsteps++;
    return true;
  }

  // The condition at node decided from the memo, with no evaluation (its
  // steps), or else not the text way's (the slots are written back). A
  // condition of numbers alone, reading no text, is the flat way's: it
  // reaches the text way only on a run the flat way declined (an element
  // outside its array where And or Or would not have read it), which the
  // evaluator decides.
  TextKind condition(int node) {
    if (!cond_steps(node, 0, kCondTrue, kCondFalse, &m_->first)) return kTextNot;
    for (int k = 0; k < m_->nsteps; ++k)
      if (m_->steps[k].decide != flat_step) return kTextCond;
    return kTextNot;
  }

  // A Case's value, a text read from its field: its operand.
  TextKind case_value(int node) {
    if (!text_operand(node, &m_->steps[0].sides[0]) || m_->steps[0].sides[0].kind < kCondText)
      return kTextNot;
    return kTextCase;
  }

 private:
  const CodeUnit* u_;
  TextMemo* m_;
};

enum class TextUse { kAssign, kCond, kCase };

// Record r's way set to memo m's: kWayText for a join or a cut
// (assign_held_rec), kWayTextCond when it decides a condition (its steps
// hold a comparison of texts) or a Case's value (text_cond_pass), else
// none left to the text way.
void text_way(KeptRec* r, TextMemo& m) {
  const uint8_t way = m.guard.gen == 0 || &m == &g_text_scratch ? kWayNone
                      : m.kind == kTextJoin || m.kind == kTextCut ? kWayText
                      : m.kind == kTextCond || m.kind == kTextCase ? kWayTextCond
                                                                   : kWayNone;
  if (way != kWayNone || r->way == kWayText || r->way == kWayTextCond) r->way = way;
}

// The memo of record r when it holds (the short ways on), else null.
inline TextMemo* text_memo_held(const KeptRec* r) {
  TextMemo* m = g_text_memos.of(r->text);
  return g_exec_short && m != nullptr && guard_holds(m->guard) ? m : nullptr;
}

// Memo m made for instruction i of u.
void text_make(TextMemo& m, CodeUnit* u, int i, TextUse use, int node) {
  // The counters and what is read whatever the build found; the parts,
  // target and sides are written before they are read. A whole
  // clear of the memo (some 700 bytes) weighed on every first run of a
  // callee's assignments, whose generation is new at each call.
  m.kind = kTextNot;
  m.count = 0;
  m.nsteps = 0;
  TextBuilder b(u, &m);
  switch (use) {
    case TextUse::kCond: m.kind = b.condition(node); break;
    case TextUse::kCase: m.kind = b.case_value(node); break;
    default: m.kind = b.assignment(*gtins(u, i)); break;
  }
  // (After the build: the flat plans it made moved the world count.)
  m.guard = GuardWords{b.unresolved ? 0 : symgen(), g_guard.world};
}

// The memo of record r (instruction i of u) made anew: in the scratch
// memo while the text way takes no such assignment (its record says so),
// in the instruction's own once it does, or for a condition or a Case.
[[gnu::noinline]] TextMemo& text_memo_take(KeptRec* r, CodeUnit* u, int i, TextUse use, int node) {
  TextMemo* m = g_text_memos.of(r->text);
  if (m == nullptr) m = &g_text_scratch;
  text_make(*m, u, i, use, node);
  if (m == &g_text_scratch && m->guard.gen != 0 && (m->kind != kTextNot || use != TextUse::kAssign)) {
    m = &g_text_memos.take(&r->text);
    text_make(*m, u, i, use, node);
  }
  const bool never = m->guard.gen != 0 && m->kind == kTextNot;
  r->never = static_cast<uint8_t>(never ? r->never | kNeverText : r->never & ~kNeverText);
  r->guard = g_guard;
  text_way(r, *m);
  return *m;
}

// The memo of record r (instruction i of u): held, its record's way set
// again (another way's take may have left it), or made anew.
TextMemo& text_memo_of(KeptRec* r, CodeUnit* u, int i, TextUse use, int node) {
  TextMemo* m = text_memo_held(r);
  if (m == nullptr) return text_memo_take(r, u, i, use, node);
  text_way(r, *m);
  return *m;
}

// ---- joins ----

// The characters of chr$ (its character, none for 0; as chr_f refuses it
// outside 0..65535) or num$ (its digits, as valtxt writes an Integer) of
// part's Integer into c: their count, -1 when the general way decides.
[[gnu::always_inline]] inline int part_chars(const TextPart& part, char16_t* c) {
  int32_t x;
  if (flat_index_run(part.chr, &x) == 0 || (part.clen == 0 && (x < 0 || x > 65535))) return -1;
  c[0] = static_cast<char16_t>(x);
  if (part.clen != 0) itostu(c, x, 0);
  return part.clen != 0 ? stulen(c) : x != 0 ? 1 : 0;
}

// Appends the operand at field p (null: the constant `part`, or chr$'s or
// num$'s *cn characters c) to dst (len characters, room up to k); the
// target's own field reads the first `own` characters of `own_text`.
[[gnu::always_inline]] inline int join_part(char16_t* dst, int len, int k, const TextPart& part,
                                            const uint8_t* p, const uint8_t* target,
                                            const char16_t* own_text, int own, const char16_t* c, const int* cn) {
  int room = k - len;
  // n native characters from src, as many as there is room for (in line:
  // most are a few; src never lies at or past dst).
  const auto put = [&](const char16_t* src, int n) {
    n = n < room ? n : room;
    for (int j = 0; j < n; ++j) dst[len + j] = src[j];
    return len + n;
  };
  if (room <= 0) return len;
  if (part.chr != nullptr) return put(c, *cn);
  if (part.var.p == nullptr) return put(part.cs, part.clen);
  if (p == target && own_text != nullptr) return put(own_text, own);
  if (const TextWork* w = text_held(p)) return put(w->c, w->len);
  int max = part.var.k < room ? part.var.k : room;
  return len + stbntou(dst + len, p, max);
}

int run_join(const TextMemo& m) {
  const TextVar& t = m.target;
  // Every field found first: an element out of its variable sends the
  // whole assignment the general way, with nothing changed.
  uint8_t* tp = text_at(t);
  if (tp == nullptr) return 0;
  const int count = m.count;
  const uint8_t* at[kTextJoinParts + 1];
  char16_t chr[kTextJoinParts + 1][12];  // chr$'s and num$'s characters
  int nchr[kTextJoinParts + 1];  // (read for chr$ and num$ alone)
  for (int k = 0; k < count; ++k) {
    const TextVar& v = m.parts[k].var;
    at[k] = v.p;
    if (v.count != 0 && v.p != nullptr && (at[k] = text_at(v)) == nullptr) return 0;
    if (m.parts[k].chr != nullptr && (nchr[k] = part_chars(m.parts[k], chr[k])) < 0) return 0;
  }
  if (at[0] == tp) {
    // Appended in place: the operands after the first read the target's
    // characters as they were (before any appended one).
    TextWork* w = text_held(tp);
    if (w == nullptr) w = text_take(tp, t.zone, t.k);
    text_in_use();
    const int own = w->len;
    int len = own;
    for (int k = 1; k < count; ++k)
      len = join_part(w->c, len, t.k, m.parts[k], at[k], tp, w->c, own, chr[k], nchr + k);
    w->len = len;
    w->dirty = true;
    return 1;
  }
  char16_t value[kTextWorkRoom];
  const TextWork* held = text_held(tp);
  const char16_t* own_text = held != nullptr ? held->c : nullptr;
  const int own = held != nullptr ? held->len : 0;
  int len = 0;
  for (int k = 0; k < m.count; ++k)
    len = join_part(value, len, t.k, m.parts[k], at[k], tp, own_text, own, chr[k], nchr + k);
  TextWork* w = text_claim(tp, t.zone, t.k);
  text_in_use();
  std::memcpy(w->c, value, static_cast<size_t>(len) * sizeof(char16_t));
  w->len = len;
  return 1;
}

// A copy of another text, neither of them held: from field to field in
// their stored form (else made by run_join in the target's slot).
int run_copy(const TextMemo& m) {
  uint8_t* tp = text_at(m.target);
  const uint8_t* from = text_at(m.parts[0].var);
  if (tp == nullptr || from == nullptr) return 0;
  if (g_text_held != 0 && (text_held(from) != nullptr || text_held(tp) != nullptr)) return run_join(m);
  stbncpy(tp, m.target.k, from, m.parts[0].var.k);
  return 1;
}

// ---- cuts ----

int run_cut(const TextMemo& m) {
  const TextVar& t = m.target;
  const CondOperand& src = m.steps[0].sides[0];
  uint8_t* tp = text_at(t);
  const uint8_t* sp = text_at(src.text);
  TextValue s;
  if (tp == nullptr || sp == nullptr || !cut_chars(src.cut, src.counts, sp, src.text.k, &s)) return 0;
  const int count = s.len < t.k ? s.len : t.k;
  // (A held text copied first: the target's slot may be the one holding it.)
  char16_t value[kTextWorkRoom];
  if (s.c != nullptr) std::memcpy(value, s.c, static_cast<size_t>(count) * sizeof(char16_t));
  TextWork* w = text_claim(tp, t.zone, t.k);
  text_in_use();
  if (s.c != nullptr) {
    std::memcpy(w->c, value, static_cast<size_t>(count) * sizeof(char16_t));
  } else {
    stbntou(w->c, s.p, count);  // (a field claimed is not written: its bytes stay)
  }
  w->len = count;
  return 1;
}

// Memo m's join or cut made.
int run_text(const TextMemo& m) {
  if (m.kind == kTextCut) return run_cut(m);
  return m.count == 1 && m.parts[0].var.p != nullptr ? run_copy(m) : run_join(m);
}

// The condition a memo keeps (kTextCond: some steps), decided from its
// first step on: 1, 0, or 2 when an element read lies outside its
// variable or a count is refused (the evaluator decides).
inline int cond_decide(const TextMemo& m) {
  int k = m.first;
  while (k < kCondEval) k = m.steps[k].to[m.steps[k].decide(m.steps[k])];
  return k == kCondEval ? 2 : k - kCondFalse;
}

// The memo of instruction i of u for a condition or a Case's value at
// node (text_memo_of); null when it has no record.
TextMemo* text_memo_for(CodeUnit* u, int i, TextUse use, int node) {
  KeptRec* r = kept_rec(u, i);
  return r != nullptr ? &text_memo_of(r, u, i, use, node) : nullptr;
}

// The Case value of memo m into *out (a field's characters left in their
// stored form): false when the memo is no Case's or the element lies
// outside its variable.
inline bool case_chars(const TextMemo& m, TextValue* out) {
  const CondOperand& o = m.steps[0].sides[0];
  if (m.kind != kTextCase || !(o.kind == kCondCut ? text_side<kCondCut>(o, out) : text_side<kCondText>(o, out)))
    return false;
  if (out->p != nullptr) {
    out->len = stbnhead(out->p, out->len, &out->head);
  } else {
    out->head = stuhead(out->c, out->len);
  }
  return true;
}

}  // namespace

int assign_text_held(KeptRec* r) {
  // The record's way is the text way's while its memo keeps a join or a
  // cut (the memo still its own checked with the guard).
  const TextMemo* m = text_memo_held(r);
  if (m == nullptr || g_eval_depth >= kFlatDepthRoom) return 0;
  return run_text(*m);
}

int assign_text(CodeUnit* u, int i, KeptRec* r) {
  if (!g_exec_short || g_eval_depth >= kFlatDepthRoom) return 0;
  const TextMemo& m = text_memo_of(r, u, i, TextUse::kAssign, 0);
  return m.kind == kTextJoin || m.kind == kTextCut ? run_text(m) : 0;
}

int text_cond(CodeUnit* u, int i, int node) {
  const TextMemo* m = text_memo_for(u, i, TextUse::kCond, node);
  // (What the steps do not decide, the evaluator decides on the stored
  // bytes.)
  const int t = m != nullptr && m->kind == kTextCond ? cond_decide(*m) : 2;
  if (t == 2 && g_sum_work != 0) sum_work_flush();
  return t;
}

int text_cond_pass(const KeptRec* r) {
  // (A condition's memo whose record says so keeps a condition.)
  const TextMemo* m = text_memo_held(r);
  return m != nullptr ? cond_decide(*m) : 2;
}

int text_case(CodeUnit* u, int i, int node, TextValue* out) {
  if (!g_exec_short || g_eval_depth >= kFlatDepthRoom) return 0;
  const TextMemo* m = text_memo_for(u, i, TextUse::kCase, node);
  return m != nullptr && case_chars(*m, out) ? 1 : 0;
}

int text_case_pass(const KeptRec* r, TextValue* out) {
  const TextMemo* m = text_memo_held(r);
  return m != nullptr && case_chars(*m, out) ? 1 : 0;
}

}  // namespace tmr
