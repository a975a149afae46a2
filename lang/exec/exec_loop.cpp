// exec_loop.cpp - the execution loop, its start-up, the running state and
// the services of other layers (README.md: what a run does and unwinds).

#include "core/mem/mem.h"
#include "core/sys/base/signal_flag.h"
#include "core/sys/sys.h"
#include "lang/exec/assign.h"
#include "lang/exec/assign_text.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/exec_loop.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

ExecState exec_state{};

namespace {

ExecLoader g_loader{};

uint8_t g_tmrium = 0;  // system variable tmrium: one byte, stored form
ExecClient g_client{};
ExecTables g_tables{};

// A run's second not read yet: most runs (each label call's) never poll.
constexpr int64_t kNoSecond = -1;

inline void keep_err(int* kept, int r) {
  if (r < 0 && *kept == 0) *kept = r;
}

// Asks the client for an interrupt once the second has changed (the first
// poll of a run started without Inter notes the second). Returns e, a new
// index or a negative error; *kept receives a failure of the poll.
int poll_inter(CodeUnit* u, int i, int e, int64_t* second, int* kept) {
  int64_t now = sys_mono_ms() / 1000;
  if (*second == kNoSecond) *second = now;
  if (now == *second) return e;
  *second = now;
  int a = g_client.cli_inter != nullptr ? g_client.cli_inter() : 0;
  if (a > 0) a = int_chk(u, i, e);
  else if (a == 0) return e;
  keep_err(kept, a);
  return a;
}

}  // namespace

void unit_stack_hook(CodeUnit* u) { unit_stack_step(u); }

// ---- services --------------------------------------------------------------

void exec_set_loader(const ExecLoader* s) { g_loader = s != nullptr ? *s : ExecLoader{}; }
void exec_set_client(const ExecClient* s) { g_client = s != nullptr ? *s : ExecClient{}; }
void exec_set_tables(const ExecTables* s) { g_tables = s != nullptr ? *s : ExecTables{}; }

const ExecLoader& exec_loader() { return g_loader; }
const ExecClient& exec_client() { return g_client; }
const ExecTables& exec_tables() { return g_tables; }

int exec_prg_load(const char* name, CodeUnit** out) {
  return g_loader.prg_load != nullptr ? g_loader.prg_load(name, out) : seterr(E_NOPROC, name);
}

void exec_rls_prg(CodeUnit* u) {
  if (g_loader.rls_prg != nullptr) {
    g_loader.rls_prg(u);
  } else if (u != nullptr && u->uses > 0) {
    --u->uses;
  }
}

int exec_use_prg(CodeUnit* u) {
  if (g_loader.use_prg != nullptr) return g_loader.use_prg(u);
  if (u == nullptr) return seterr(E_INVALID, "use_prg");
  ++u->uses;
  return 0;
}

void exec_lab_trc(const char* process, const char* label, int kind) {
  if (g_loader.lab_trc != nullptr) g_loader.lab_trc(process, label, kind);
}

// ---- start-up ----------------------------------------------------------------

int ini_exec(UnitHook hook) {
  sum_work_flush();  // before the loop's state, which watches them, is reset
  int r = ini_stk();
  if (r < 0) return r;
  exec_state = ExecState{};
  exec_state.hook = hook;
  ini_exec_table();
  node_set(&node_std, FN_ERRP, errp_f);
  if (sysv_class() != 0 && sysv_find(SV_TMRIUM) == nullptr) {
    r = dcl_varsys(SV_TMRIUM, &g_tmrium, VT_BYTE, 0, 1, nullptr);
    if (r < 0) return r;
  }
  // Set up by their own layers, at the places the start-up gives them: the
  // sequential channels, the LDAP table, the process cache at the size of
  // tmrmpr, the debugger's system variables and the zone of the screen
  // layer's event blocks.
  return 0;
}

// ---- the loop ------------------------------------------------------------------

namespace {

inline int for3_depth_now() { return g_tables.for3_depth != nullptr ? *g_tables.for3_depth : 0; }

// Whether argument `node` is a whole raw Decimal of one element, no accessor, alone (README.md).
inline bool dec_named(const CodeUnit* u, int node) {
  if (node < 1 || node > gc_len(&u->exp)) return false;
  const ExprNode& n = *gtep(u, node);
  const VarDesc* d = n.code == ND_VAR && n.first == 0 && n.second == 0 ? vref_hit(u, n.oper) : nullptr;
  return d != nullptr && d->type == VT_DECIMAL && d->sizecode == 0 && d->acc == nullptr && d->dim == 1;
}

// A Call its caller holds the slots through (README.md: its arguments, dec_named), kept in its
// record under the guard words; out of line, off the loop's frame.
[[gnu::noinline]] bool call_plain(CodeUnit* u, int i) {
  KeptRec* r = kept_rec(u, i);
  if (r == nullptr) return false;
  if (!guard_holds(r->guard)) {  // (a new record's guard holds nothing)
    const InstrRec* ins = gtins(u, i);
    int budget = u->exp.count;
    bool plain = (ins->variant & 2) == 0 && ins->op2 == 0;
    for (int a = ins->op3; plain && a != 0; a = gtep(u, a)->next)
      plain = plain_tree(u, a, false, &budget, true) || dec_named(u, a);
    r->way = plain ? kWayCallHeld : kWayGeneral;
    r->guard = g_guard;
  }
  return r->way == kWayCallHeld;
}

// What the loop watches before instruction i (ExecState::watch): the sums.
inline void watch_step(CodeUnit* u, int i) {
  // Written back before any executor but assign_i, Next's and For's (which write back what they
  // read as bytes) and If's (whose conditions read them through their slots, else write them
  // back): README.md.
  int opcode = gtins(u, i)->opcode;
  if (opcode >= kExecSlots) return sum_work_flush();
  ExecFn fn = exec_live.fn[opcode];
  if (opcode == ST_CALL && fn == exec_master.fn[ST_CALL] && call_plain(u, i)) return;
  if (fn != assign_i && fn != next_i && fn != ins_next && fn != for_i && fn != if_i) sum_work_flush();
}

// End's or a Call's executor fn, or record r's assignment calling funcs (assign_calls), run in place as
// README.md says (`lean`: in the lean start): where the run goes on (0: it ended, `ended` its result), or -i.
[[gnu::always_inline]] inline int in_place(CodeUnit* u, int i, ExecFn fn, int report, int* ended,
                                           KeptRec* r = nullptr, bool lean = true) {
  if (r == nullptr && (!g_exec_short || exec_state.onerr_lab[0] != '\0')) return -i;  // (assign_calls': its own)
  if (g_sum_work != 0 && r == nullptr) watch_step(u, i);  // (as before any such executor)
  if (lean) run_hook(u);
  int e = r != nullptr ? assign_calls(u, i, r, report, ended) : fn(u, i);
  if (e < 0 && g_sum_work != 0) sum_work_flush();
  if (e < 0 && r == nullptr) e = (*ended = err_brn(u, i, -e, report), 0);
  if (lean) run_hook(nullptr);
  return e;
}

// End (end_i) done in the loop's pass (README.md), slots held or not: false when the executor
// decides (with the short ways off, for the oracle; a value that calls, as its record says, unless
// `ended` takes the run's result: the walk's, end_calls).
inline bool end_held(CodeUnit* u, int i, const InstrRec* ins, int* ended = nullptr) {
  if (!g_exec_short) return false;
  if (ins->op1 == 0) return true;
  KeptRec* r = kept_rec(u, i);
  if (r == nullptr || r->way == kWayFlatCall) return r != nullptr && ended != nullptr && end_calls(u, i, r, ended) == 0;
  TypedValue* obj = g_loader.unit_result != nullptr ? g_loader.unit_result(u) : nullptr;
  return obj == nullptr || flat_seen_run(u, r, 2, obj) > 0 || flat_value(u, i, ins->op1, obj) > 0;
}

// The lean start of a run (README.md): 0 when the run stopped among the
// steps done before its state is set up (a next of 0, an End: *ended), else
// where the loop goes on: minus an instruction declined, for its executor alone.
inline int lean_steps(CodeUnit* u, int i, int report, int* ended) {
  exec_pass_begin();  // a pass of its own: the memos' guards checked anew (assign.h)
  while (i > 0 && i <= u->ins.count && !sig_recorded()) {
    const InstrRec* ins = gtins(u, i);
    if (ins->opcode >= kExecSlots) break;
    const ExecFn fn = exec_live.fn[ins->opcode];
    int to = ins->next;
    if (fn == assign_i) {
      KeptRec* r = kept_rec(u, i);
      if (r != nullptr && r->way == kWayFlatCall) {  // (its funcs called in place, as an End's)
        if ((to = in_place(u, i, assign_i, report, ended, r)) <= 0) return to;
        exec_pass_begin();  // (a pass of its own again: the funcs' runs began theirs)
      } else if (r == nullptr || assign_held_rec(u, r) == 0) {
        return -i;
      }
    } else if (fn == end_i) {
      return end_held(u, i, ins) ? 0 : in_place(u, i, end_i, report, ended);
    } else if (fn == if_i || fn == case_i) {
      if (ins->opcode != (fn == if_i ? ST_IF : ST_CASE) || (to = cond_held(u, i, kept_recs(u))) == 0) return -i;
    } else if (fn != ins_next) {
      break;  // (a loop, a Gosub, a Next: the set-up run's)
    }
    i = to;
  }
  return i;
}

// A Call done in the loop's pass by its registered executor (in_place; -i when a tracer took its place).
[[gnu::noinline]] int pass_call(CodeUnit* u, int i) {
  const ExecFn fn = exec_live.fn[ST_CALL];
  RunState& run = exec_state.run;
  return fn != exec_master.fn[ST_CALL] ? -i : in_place(u, i, fn, run.report, &run.failed, nullptr, false);
}

// The loop's own pass from instruction i (README.md): minus the index of
// the first instruction that needs its executor (indexes are 16-bit, never
// negative), or where a step led when that is a stop, an index outside the
// unit, a signal or a call's moved world count (the loop's own tests decide).
[[gnu::noinline]] int pass_steps(CodeUnit* u, int i) {
  const InstrRec* const code = reinterpret_cast<const InstrRec*>(u->ins.buf);
  FlatPass fp{u, code, kept_recs(u), static_cast<unsigned>(u->ins.count), exec_pass_ops, 0, 0};  // (read once)
  const uint32_t world = g_guard.world;  // (what fp holds stands while the world count does: README.md)
again:
  exec_pass_begin();  // the memos' guards checked anew in this pass (assign.h)
  const InstrRec* ins = code + i;
  for (;;) {
    int to = 0;
    const int k = pass_plain(fp, ins, i, &to);
    if (k == 2) {  // (the flat way's plan, with the steps and plans that follow)
      fp.i = fp.head = i;
      if (flat_pass_run(fp.recs + i, &fp) == 0) return -fp.head;
      to = fp.i;
    } else if (k == 0 && fp.recs != nullptr && (ins->opcode == fp.ops.assign_op || ins->opcode == ST_CALL)) {
      RunState& run = exec_state.run;  // (calls: README.md; with no records, their executors)
      i = ins->opcode == ST_CALL ? pass_call(u, i) : assign_calls(u, i, fp.recs + i, run.report, &run.failed);
      if (i <= 0 || g_guard.world != world || static_cast<unsigned>(i - 1) >= fp.count || sig_recorded()) return i;
      goto again;
    } else if (k < 0 || (k == 0 && !(ins->opcode == ST_END && exec_live.fn[ST_END] == end_i && end_held(u, i, ins)))) {
      return -i;  // (an End that end_held takes stops the run: end_i)
    }
    i = to;
    if (static_cast<unsigned>(i - 1) >= fp.count || sig_recorded()) return i;
    ins = code + i;
  }
}

// The End of a value at i walk w leads to, as the lean start does it (execute_walk, README.md); for an If
// (w->end 3) first its way, decided by the memos as the lean start decides it, and the End that way leads to.
[[gnu::noinline]] int walk_end(CodeUnit* u, int i, const LeanWalk* w) {
  exec_pass_begin();  // (as the lean start's)
  if (w->end == 3) {
    const int to = sig_recorded() ? 0 : cond_held(u, i, kept_recs(u));
    if (to == 0) return execute(u, i, 0);
    i = w->ends[to == gtins(u, i)->op2];
  }
  int ended = 0;
  const int e = sig_recorded() ? -i : end_held(u, i, gtins(u, i), &ended) ? 0 : in_place(u, i, end_i, 0, &ended);
  return e == 0 ? ended : execute(u, i, 0);
}

// Walk w from its `from` (execute_walk, README.md); the lean start goes on from what it does not hold.
[[gnu::noinline]] int walk_run(CodeUnit* u, const LeanWalk* w) {
  KeptRec* const recs = kept_recs(u);
  const InstrRec* const code = reinterpret_cast<const InstrRec*>(u->ins.buf);
  int i = w->from, n = recs != nullptr ? w->steps : -1;
  if (recs != nullptr) exec_pass_begin();  // (as the lean start's)
  for (; n > 0 && recs[i].way == kWayFlat && !sig_recorded() && assign_held_rec(u, recs + i) != 0; --n)
    i = code[i].next;
  if (n == 0 && w->end != 0 && !sig_recorded()) return w->end == 1 ? 0 : walk_end(u, i, w);
  return execute(u, i, 0);
}

// Walk w from instruction i made for the live table as it is (its world count), then taken.
[[gnu::noinline]] int walk_make(CodeUnit* u, int i, LeanWalk* w) {
  const InstrRec* const code = reinterpret_cast<const InstrRec*>(u->ins.buf);
  const auto count = static_cast<unsigned>(u->ins.count);
  auto op = [&](int k) { return static_cast<unsigned>(k - 1) < count ? int{code[k].opcode} : kExecSlots; };
  auto past = [&](int k) {  // (links that turn in a circle: walked no further than the budget)
    for (unsigned n = count; n-- > 0 && op(k) < kExecSlots && exec_live.fn[op(k)] == ins_next;) k = code[k].next;
    return static_cast<uint16_t>(k);
  };
  auto is_end = [&](int k) { return op(k) == ST_END && exec_live.fn[ST_END] == end_i; };
  *w = LeanWalk{g_guard.world, static_cast<uint16_t>(i), 0, 0, 0, 0, {}};
  for (w->from = i = past(i); w->steps < 255 && op(i) == exec_pass_ops.assign_op; ++w->steps)
    i = code[i].next;
  if (const int no = op(i) == ST_IF && exec_live.fn[ST_IF] == if_i ? code[i].next : 0; no != 0 && op(no) != ST_ELSIF)
    w->ends[0] = past(op(no) == ST_ELSE ? code[no].op2 : no), w->ends[1] = past(code[i].op2);  // (not taken, taken)
  w->end = is_end(i) ? 1 + (code[i].op1 != 0) : is_end(w->ends[0]) && is_end(w->ends[1]) ? 3 : 0;
  w->idle = w->from == w->start && w->from == i && !w->end ? w->start : 0;
  return execute_walk(u, w->start, w);
}

}  // namespace

int execute_walk(CodeUnit* u, int start, LeanWalk* w) {
  if (w->idle == start || exec_state.inter != 0 || !g_exec_short) return execute(u, start, 0);
  if (w->world != g_guard.world || w->start != start) return walk_make(u, start, w);
  return w->steps != 0 || w->end == 1 ? walk_run(u, w) : w->end != 0 ? walk_end(u, w->from, w) : execute(u, w->from, 0);
}

int execute(CodeUnit* u, int start, int report) {
  ExecState& st = exec_state;
  int fresh = 0;  // the instruction the lean start declined
  if (st.inter == 0 && start > 0) {
    int ended = 0;
    start = lean_steps(u, start, report, &ended);
    if (start == 0) return ended;
    if (start < 0) fresh = start = -start;
  }
  const int lpd = get_lpd(), f3d = for3_depth_now(), gsd = get_gsd();
  const RunState saved = st.run;
  st.run = RunState{nullptr, gsd, 0, 0, static_cast<uint8_t>(report), 0};

  run_hook(u);
  int64_t second = st.inter != 0 ? sys_mono_ms() / 1000 : kNoSecond;
  int kept = 0;
  int e = start;
  int i = start;
  while (i > 0) {
    if (sig_recorded()) [[unlikely]] sig_poll();
    if (i > u->ins.count) {
      e = seterr(E_INVALID, "execute");
      break;
    }
    const InstrRec* ins = gtins(u, i);
    // The loop's own pass (pass_steps) unless the loop polls for
    // interrupts (which wants every instruction).
    if (i != fresh && st.inter == 0 &&
        (ins->opcode == ST_NEXT || ins->opcode == kOpAssign || ins->opcode == ST_END ||
         ins->opcode == ST_GOSUB || ins->opcode == ST_RETURN)) {
      const int p = pass_steps(u, i);
      if (p >= 0) {  // a stop, a bad index or a signal: the loop's own tests
        e = i = p;
        continue;
      }
      i = -p;
      ins = gtins(u, i);
    }
    fresh = 0;
    const int opcode = ins->opcode;
    if (st.watch != 0) [[unlikely]] watch_step(u, i);
    e = opcode < kExecSlots ? exec_live.fn[opcode](u, i) : seterr(E_INVALID, "execute");
    if (e < 0 || st.inter != 0) {
      if (g_sum_work != 0) sum_work_flush();
      if (e >= 0) e = poll_inter(u, i, e, &second, &kept);
      if (e < 0) e = err_brn(u, i, -e, report);
    }
    if (st.run.pending != nullptr) {
      // A switch to the running unit itself (a Gosub within the process,
      // its Return) leaves the hook's record as it is.
      CodeUnit* p = st.run.pending;
      st.run.pending = nullptr;
      if (p != u) {
        run_hook(nullptr);
        run_hook(p);
        u = p;
      }
    }
    i = e;
  }

  if (g_tables.unw_for3 != nullptr && (g_tables.for3_depth == nullptr || for3_depth_now() != f3d))
    keep_err(&kept, g_tables.unw_for3(f3d));
  if (get_lpd() != lpd) keep_err(&kept, unw_for(lpd));
  CodeUnit* last = u;  // (u itself stays in a register through the loop)
  if (get_gsd() != gsd) keep_err(&kept, unw_gos(&last, gsd));
  if (lpd == 0 && gsd == 0) keep_err(&kept, trm_stk());
  if (st.run.goto_held != 0) exec_rls_prg(last);
  run_hook(nullptr);

  if (st.run.failed != 0) e = st.run.failed;
  st.run = saved;
  return kept != 0 ? kept : e;
}

}  // namespace tmr
