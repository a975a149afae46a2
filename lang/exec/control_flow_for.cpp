// control_flow_for.cpp - For, Next and Break.
//
// A counted loop keeps its limit, step and step sign in a loop frame; Next
// adds the step to the variable, stores the sum (converted to the
// variable's type) and reads it back before comparing it with the limit,
// so that the loop sees what the variable holds. An Integer or raw Decimal
// variable is stepped in its own form (in place; in its working slot) by
// a memo of the frame, the sum exact. A value-list loop keeps
// the node of the next value. For loops over tables belong to the tables
// room (ExecTables) and keep a frame of kind 3 here beside their own.
//
// Two loops that would never end are refused with error 41: a step that
// rounds to nothing in an integer variable (|step| < 1, at the For), and a
// Next whose sum leaves the variable unchanged (a float that cannot take
// the step any more). A sum that an integer variable cannot hold ends the
// loop when it is past the limit, instead of failing with error 13 or 50:
// a loop up to 2147483647 ends normally, the variable left at the limit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_work.h"
#include "lang/exec/control_flow.h"
#include "lang/eval/eval.h"
#include "lang/eval/eval_hand.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

bool is_int_storage(int t) { return t == VT_BYTE || t == VT_SHORT || t == VT_INT; }

// Evaluates node `node` into v, which must give a number (error 10 "For").
int eval_number(CodeUnit* u, int node, TypedValue* v) {
  if (g_exec_short && flat_value(u, -node, node, v) > 0) return 0;  // (an Integer by the flat way)
  if (g_sum_work != 0) sum_work_flush();  // (the general way reads the stored bytes)
  int r = calchk(v, u, node);
  if (r < 0) return r;
  return v->type == VT_INT || v->type == VT_DECIMAL || v->type == VT_DOUBLE ? 0 : seterr(E_TYPE, "For");
}

// a compared with b, without changing either.
int compare(const TypedValue& a, const TypedValue& b, int* c) {
  TypedValue x = a;
  TypedValue y = b;
  return cmpval(&x, &y, c);
}

int compare_int(const TypedValue& a, int32_t n, int* c) {
  TypedValue b{};
  val_setint(&b, n);
  return compare(a, b, c);
}

// A counted loop's variable (d at idx, n indexes) given v, read back as it keeps it into v and
// compared with the limit: 1 past it (sign: the step's), 0 not, or the error.
int store_past(VarDesc* d, const int16_t* idx, int n, TypedValue* v, const TypedValue& limit, int sign) {
  int r = st_var(d, idx, n, v), c = 0;
  if (r >= 0) r = ld_var(d, idx, n, v);
  if (r >= 0) r = compare(*v, limit, &c);
  return r < 0 ? r : c * sign > 0;
}

// The Integer or Decimal v in working form into *w: false for another
// type or a Decimal the form does not take.
bool work_of(const TypedValue& v, DecWork* w) {
  if (v.type == VT_INT) *w = intwork(v.integer);
  return v.type == VT_INT || (v.type == VT_DECIMAL && dcbwork(&v.decimal, w, kCheckExpMin, kCheckExpMax));
}

// Next's memo of a raw Decimal variable in frame f from its step and
// limit in working form (dstep, dlimit): the limit brought to the step's
// scale (else compared at its own), both in 64 bits when they fit (dsv,
// dlv; dsv 0: not, no step being 0).
void dec_memo(LoopFrame* f) {
  DecWork &s = f->dstep, &l = f->dlimit;
  workscale(&l, s.scale);
  f->dsv = l.scale == s.scale && ((s.mag | l.mag) >> 62) == 0 ? (s.sign != 0 ? int64_t(s.mag) : -int64_t(s.mag)) : 0;
  f->dlv = l.sign != 0 ? int64_t(l.mag) : -int64_t(l.mag);
}

// for_kept over a raw Decimal variable: its bounds Integer constants or
// the flat way's values, a Decimal handed in working form as a func's
// result is to its caller (g_func_work), its start put into the field's
// working slot at the step's scale (dirty: its bytes written when
// something reads them) and compared with the limit, its frame pushed
// with Next's memo (the limit and the step in working form alone: the
// general Next makes their values when it needs them).
[[gnu::noinline]] bool for_dec(CodeUnit* u, const InstrRec& ins, const KeptRec& r, int* to) {
  DecWork w[3] = {{}, {}, intwork(1)};  // start, limit, step (none: 1)
  const FuncWork outer = g_func_work;  // (a func's caller may wait for its result so)
  TypedValue v{};
  int k = 0, node = ins.op3;
  for (; node != 0 && k < 3; node = gtep(u, node)->next, ++k) {
    g_func_work = FuncWork{&v, false, {}};
    v.type = VT_INT;  // (not given: an Integer)
    if (!int_const(u, node, &v.integer) && flat_value(u, -node, node, &v) <= 0) break;
    w[k] = g_func_work.given ? g_func_work.w : intwork(v.integer);
  }
  g_func_work = outer;
  Container& c = g_loop_stack;
  if (node != 0 || k < 2 || w[2].mag == 0 || c.count + 1 >= c.cap) return false;
  LoopFrame& f = reinterpret_cast<LoopFrame*>(c.buf)[c.count + 1];  // (pushed once entered)
  f = LoopFrame{.word = w[2].sign != 0 ? 1 : -1, .body = ins.next, .kind = kLoopCounted, .ref = gtep(u, ins.op1)->oper,
                .field = static_cast<uint8_t*>(const_cast<void*>(r.plan)), .unit = u, .dguard = g_guard,
                .zone = static_cast<ZoneHandle>(r.other), .dstep = w[2], .dlimit = w[1]};
  dec_memo(&f);
  workscale(&w[0], f.dstep.scale);  // (its first sum in 64 bits)
  work_put(f.field, f.zone, w[0]);
  if (workcmp(&w[0], &f.dlimit) * f.word > 0) return *to = ins.op2, true;
  ++c.count;
  return *to = ins.next, true;
}

// A counted For over a whole Integer or raw Decimal variable found
// already (README.md): its field and live zone kept in its record, its
// bounds Integer constants or kept plans, its frame pushed in place with
// Next's memo (a Decimal's: for_dec). True with *to where the run goes on;
// false, nothing done, when the general way decides.
bool for_kept(CodeUnit* u, int i, const InstrRec& ins, int* to) {
  KeptRec* r = kept_rec(u, i);
  if (r == nullptr || u->exp.buf == nullptr || ins.op1 < 1 || ins.op1 > u->exp.count) return false;
  if (!guard_holds(r->guard)) {
    VarDesc* d = vnode_hit(u, ins.op1);
    r->dec = d != nullptr && d->type == VT_DECIMAL && d->sizecode == 0;
    r->plan = d != nullptr && (d->type == VT_INT || r->dec) ? var_field(d) : nullptr;
    r->other = r->plan != nullptr ? static_cast<uint32_t>(var_zone(d)) : 0;
    if (d != nullptr || gtep(u, ins.op1)->first != 0) r->guard = g_guard;  // (else resolved by the general way)
  }
  if (r->dec) return static_cast<int32_t>(r->other) > 0 && for_dec(u, ins, *r, to);
  Container& c = g_loop_stack;
  int32_t v[3] = {0, 0, 1};  // start, limit, step (none: 1)
  int k = 0;
  for (int node = ins.op3; node != 0 && k < 3 && static_cast<int32_t>(r->other) > 0; node = gtep(u, node)->next, ++k) {
    const void* plan = nullptr;
    if (!int_const(u, node, &v[k]) && (flat_node_plan(u, node, false, &plan) != 1 || flat_index_run(plan, &v[k]) == 0))
      return false;
  }
  if (k < 2 || v[2] == 0 || c.count + 1 >= c.cap) return false;
  const int sign = v[2] > 0 ? 1 : -1;
  auto* field = static_cast<uint8_t*>(const_cast<void*>(r->plan));
  wire_put32(field, v[0]);
  if (((v[0] > v[1]) - (v[0] < v[1])) * sign > 0) return *to = ins.op2, true;
  LoopFrame& f = reinterpret_cast<LoopFrame*>(c.buf)[++c.count];
  f = LoopFrame{.word = sign, .body = ins.next, .kind = kLoopCounted, .ref = gtep(u, ins.op1)->oper,
                .field = field, .unit = u, .guard = g_guard, .zone = static_cast<ZoneHandle>(r->other)};
  f.limit.type = f.step.type = VT_INT;
  f.limit.integer = v[1];
  f.step.integer = v[2];
  return *to = ins.next, true;
}

int counted(CodeUnit* u, const InstrRec& ins) {
  EvalTemp b[3];  // start, limit, step (none: 1)
  val_setint(&b[2].v, 1);
  int r = 0, c = 0, k = 0;
  for (int node = ins.op3; node != 0 && k < 3; node = gtep(u, node)->next, ++k) {
    if (node > gc_len(&u->exp)) return seterr(E_INVALID, "for_i");
    r = eval_number(u, node, &b[k].v);
    if (r < 0) return r;
  }
  if (k < 2) return seterr(E_INVALID, "for_i");
  r = compare_int(b[2].v, 0, &c);
  if (r < 0) return r;
  if (c == 0) return seterr(E_STEP, "For");
  const int sign = c > 0 ? 1 : -1;

  int16_t idx[kVarMaxDims] = {};
  int clarg = 0, ref = 0;
  if (g_sum_work != 0) sum_work_flush();  // (the indexes, and the variable a Decimal held in working form)
  const int n = ev_vref(u, ins.op1, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  r = res_vref(u, clarg, ref, &d, VT_DECIMAL);
  if (r < 0) return r;
  if (is_int_storage(d->type)) {  // (a step whose magnitude is below 1 is refused)
    r = compare_int(b[2].v, sign, &c);
    if (r < 0) return r;
    if (c * sign < 0) return seterr(E_STEP, "For");
  }
  r = store_past(d, idx, n, &b[0].v, b[1].v, sign);
  if (r != 0) return r < 0 ? r : ins.op2;

  LoopFrame f{.limit = b[1].v, .step = b[2].v, .word = sign, .body = ins.next, .nidx = static_cast<uint16_t>(n),
              .kind = kLoopCounted, .clarg = static_cast<uint16_t>(clarg), .ref = static_cast<uint16_t>(ref)};
  std::memcpy(f.idx, idx, sizeof idx);
  r = psh_for(&f);
  return r < 0 ? r : ins.next;
}

// The variable type a list value is stored with.
int list_type(int t) { return t == VT_DOUBLE || t == VT_DATE || t == VT_LONGTEXT ? t : VT_DECIMAL; }

int value_list(CodeUnit* u, const InstrRec& ins) {
  if (ins.op3 == 0) return ins.op2;
  EvalTemp v;
  int t = calchk(&v.v, u, ins.op3);
  if (t < 0) return t;
  int16_t idx[kVarMaxDims] = {};
  int clarg = 0, ref = 0;
  int n = ev_vref(u, ins.op1, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  int r = res_vref(u, clarg, ref, &d, list_type(t));
  if (r < 0) return r;
  r = st_var(d, idx, n, &v.v);
  if (r < 0) return r;
  LoopFrame f{.word = gtep(u, ins.op3)->next, .body = ins.next, .nidx = static_cast<uint16_t>(n), .kind = kLoopList,
              .clarg = static_cast<uint16_t>(clarg), .ref = static_cast<uint16_t>(ref)};
  std::memcpy(f.idx, idx, sizeof idx);
  r = psh_for(&f);
  return r < 0 ? r : ins.next;
}

int loop_end(const InstrRec& ins) {
  pop_for();
  return ins.next;
}

int next_list(CodeUnit* u, const InstrRec& ins, const LoopFrame& f) {
  if (f.word == 0) return loop_end(ins);
  EvalTemp v;
  int t = calchk(&v.v, u, f.word);  // (f is the caller's copy: its word stays)
  if (t < 0) return t;
  VarDesc* d = nullptr;
  int r = res_vref(u, f.clarg, f.ref, &d, list_type(t));
  if (r < 0) return r;
  r = st_var(d, f.idx, f.nidx, &v.v);
  if (r < 0) return r;
  LoopFrame* top = for_at(0);  // the evaluation may have moved the stack
  if (top != nullptr) top->word = gtep(u, f.word)->next;
  return ins.op3;
}

// 1 when the sum lies outside what an integer variable (byte, short,
// integer) can hold, else 0.
int out_of_storage(int type, const TypedValue& sum) {
  if (!is_int_storage(type)) return 0;
  TypedValue low{}, high{};
  if (minval(&low, type) < 0 || maxval(&high, type) < 0) return 0;
  int c1 = 0, c2 = 0;
  if (compare(sum, low, &c1) < 0 || compare(sum, high, &c2) < 0) return 0;
  return c1 < 0 || c2 > 0 ? 1 : 0;
}

// The step of frame f's raw Decimal field in working form, as the flat way
// runs `d = d + step`: the field held in its working slot (assign_work.h),
// the exact sum put there (its bytes written when something else reads
// them) and compared with the limit. The next instruction; -1 with the
// value unchanged when the sum is not exact in the form (the general way
// rounds, or refuses a sum that leaves the value as it was). A value at
// the step's scale (from its first sum on) is summed in its 64-bit form
// and compared with the limit brought to that scale (dec_memo: dsv, dlv),
// in line with no call, the frame popped in place (f is the top frame):
// any other step is step_wide's, out of line.
[[gnu::noinline]] int step_wide(const InstrRec* ins, LoopFrame* f) {
  WorkSlot* s = work_take(f->field, f->zone);
  if (s == nullptr) return -1;
  DecWork w = work_wide(s);
  if (!workadd(&w, &f->dstep, 0, kCheckExpMin)) return -1;
  work_put(f->field, f->zone, w);
  return workcmp(&w, &f->dlimit) * f->word > 0 ? loop_end(*ins) : ins->op3;
}
[[gnu::always_inline]] inline int step_dec(const InstrRec* ins, LoopFrame* f) {
  WorkSlot* s = work_find(f->field);
  int64_t v = 0;
  if (s == nullptr || f->dsv == 0 || !work_small(s) || s->w.scale != f->dstep.scale ||
      __builtin_add_overflow(s->v, f->dsv, &v))
    return step_wide(ins, f);
  work_set_small(s, v, s->w.scale);
  if ((v > f->dlv) - (v < f->dlv) != f->word) return ins->op3;
  --g_loop_stack.count;  // pop_for: the frame is there
  return ins->next;
}

// Next of an Integer variable stepped by an Integer up to an Integer, the common loop, in
// place (next_memo_step), or of a raw Decimal variable stepped by an Integer or a Decimal up
// to either (step_dec): the sum exact, with nothing to convert or read back. Returns 1 when
// it does not apply (a sum beyond 32 bits or not exact, another type, a variable served by an
// accessor), so that the general path decides (the slot step_dec took put out first: the
// general path stores the bytes).
// A frame whose variable came from the reference's resolution in this
// generation keeps the field for the next runs (next_i's memo, or
// next_general's of a Decimal: good while the generation, the unit and
// the class's zone hold).
int next_held(CodeUnit* u, const InstrRec& ins, LoopFrame& f, VarDesc* d) {
  const bool dec = g_exec_short && d->type == VT_DECIMAL && d->sizecode == 0 && work_of(f.step, &f.dstep) &&
                   work_of(f.limit, &f.dlimit);
  const bool ints = d->type == VT_INT && f.step.type == VT_INT && f.limit.type == VT_INT;
  if (!(dec || ints) || d->acc != nullptr || (f.field = adr_var(d, f.idx, f.nidx)) == nullptr) return 1;
  // The memo kept for the frame's own reference in a live zone.
  if ((f.zone = var_zone(d)) > 0 && f.clarg == 0 && g_exec_short) {
    f.unit = u;
    (dec ? f.dguard : f.guard) = g_guard;
  }
  int to = 0;
  if (dec) dec_memo(&f);
  if (dec) return f.zone > 0 && (to = step_dec(&ins, &f)) >= 0 ? to : (sum_work_flush(), 1);
  return next_memo_step(&f, &ins, &to) ? to : 1;
}

int next_counted(CodeUnit* u, const InstrRec& ins, LoopFrame& f) {
  if (f.step.type == 0) {  // (for_dec's frame: its limit and step as values)
    workdcb(&f.dstep, &f.step.decimal);
    workdcb(&f.dlimit, &f.limit.decimal);
    f.step.type = f.limit.type = VT_DECIMAL;
  }
  VarDesc* d = nullptr;
  int r = res_vref(u, f.clarg, f.ref, &d, VT_DECIMAL);
  if (r < 0) return r;
  r = next_held(u, ins, f, d);
  if (r != 1) return r;
  EvalTemp cur;
  r = ld_var(d, f.idx, f.nidx, &cur.v);
  if (r < 0) return r;
  const TypedValue old = cur.v;
  TypedValue step = f.step;
  int32_t sum = 0;
  if (cur.v.type == VT_INT && step.type == VT_INT && __builtin_add_overflow(cur.v.integer, step.integer, &sum)) {
    r = todcb(&cur.v);  // the exact sum, beyond 32 bits
    if (r < 0) return r;
  }
  r = val_add(&cur.v, &step);
  if (r < 0) return r;
  int c = 0;
  // A variable that cannot take the sum: past the limit the loop ends with
  // the variable at its last value; otherwise the store below fails.
  if (out_of_storage(d->type, cur.v) != 0 && ((r = compare(cur.v, f.limit, &c)) < 0 || c * f.word > 0))
    return r < 0 ? r : loop_end(ins);
  if ((r = store_past(d, f.idx, f.nidx, &cur.v, f.limit, f.word)) != 0) return r < 0 ? r : loop_end(ins);
  r = compare(old, cur.v, &c);
  if (r < 0) return r;
  if (c == 0) return seterr(E_STEP, "Next");
  return ins.op3;
}

}  // namespace

int for_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (int to = 0; (ins.variant & ~8) == 1 && g_exec_short && for_kept(u, i, ins, &to)) return to;
  if ((ins.variant & ~8) != 1 && g_sum_work != 0) sum_work_flush();  // (counted: where it reads bytes)
  switch (ins.variant & ~8) {
    case 1:
      return counted(u, ins);
    case 2:
      return value_list(u, ins);
    case 3:
    case 4:
      return exec_tables().for3 != nullptr ? exec_tables().for3(u, i) : seterr(E_NOTAVAIL, "For");
    default:
      return seterr(E_INVALID, "for_i");
  }
}

namespace {

// Every Next but those of next_i's memo.
[[gnu::noinline]] int next_general(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  LoopFrame* top = for_at(0);
  if (top == nullptr) return seterr(E_STACK, "Next");
  if (g_sum_work != 0) sum_work_flush();  // limits and values are read here
  // Nothing on a counted loop's path pushes frames: the top frame is read
  // (and its memo written) in place.
  if (top->kind != kLoopTable && top->kind != kLoopList) return next_counted(u, ins, *top);
  if (top->kind == kLoopList) return next_list(u, ins, LoopFrame(*top));  // (a copy: the evaluation may move the stack)
  return exec_tables().next3 != nullptr ? exec_tables().next3(u, i) : seterr(E_INVALID, "next3");
}

}  // namespace

// A raw Decimal variable's memo (next_held), the slots as they are.
[[gnu::noinline]] int next_dec_memo(const CodeUnit* u, LoopFrame* top, const InstrRec* ins) {
  return guard_holds(top->dguard) && top->unit == u ? step_dec(ins, top) : -1;
}

int next_i(CodeUnit* u, int i) {
  // A counted loop's memo first, apart from the general way's frame (no
  // call on its path: the zone recognised by the zone layer's mirror alone,
  // the frame popped in place). Anything else takes the general way, which
  // takes the memo again.
  int to = 0;
  return next_memo(u, gtins(u, i), &to) ? to : next_general(u, i);
}

int break_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int32_t levels = 1;
  if (ins.op1 != 0) {
    int r = calint(u, ins.op1, &levels);
    if (r < 0) return r;
  }
  if (levels < 0) return seterr(E_BOUNDS, "Break");
  if (levels == 0) return ins.next;

  // Walk the loop ends outwards; note the frame kind of each For left.
  std::vector<uint16_t> kinds;
  int end = 0;
  int k = ins.op3;
  for (int32_t n = 0; n < levels; ++n) {
    if (k < 1 || k > gc_len(&u->ins) || n > gc_len(&u->ins)) return seterr(E_BOUNDS, "Break");
    const InstrRec* e = gtins(u, k);
    if (e->opcode == ST_NEXT) {
      const LoopFrame* f = for_at(static_cast<int>(kinds.size()));
      if (f == nullptr) return seterr(E_STACK, "Break");
      kinds.push_back(f->kind);
    }
    end = k;
    k = e->op2;
  }

  const InstrRec e = *gtins(u, end);
  if (e.opcode != ST_NEXT && e.opcode != ST_UNTIL && (e.opcode != ST_WEND || e.op3 < 1 || e.op3 > gc_len(&u->ins)))
    return seterr(E_INVALID, "break_i");
  const int target = e.opcode == ST_WEND ? gtins(u, e.op3)->op2 : e.next;  // (Wend: after its While)

  // Innermost first: a table loop pops its own frames, a loop frame alone.
  for (uint16_t kind : kinds) {
    const ExecTables& t = exec_tables();
    const int r = kind != kLoopTable ? pop_for() : t.brk3 != nullptr ? t.brk3() : seterr(E_STACK, "brk3");
    if (r < 0) return r;
  }
  return target;
}

}  // namespace tmr
