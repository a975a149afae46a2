// for3_loop.cpp - For, Next and Break of a loop over a table.
#include <cstring>
#include <memory>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_loops/for3_internal.h"
#include "data/table_loops/table_loops.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Node codes come from the statement table: a From or To marker tells rd_clauses which bound the
// single value list gives.
constexpr int kNodeFrom = ST_FROM;      // 85: From values alone
constexpr int kNodeTo = ST_TO;          // 2: To values alone
constexpr int kNodeMaxrows = ST_MAXROWS;  // 130
// Bit of FilDesc::flags tested by brk3 to close the table once no loop frame still uses its slot.
constexpr int kTempTable = 0x10;

// The clause chain of the loop.
struct Clauses {
  int where = 0;    // condition node
  // Stays 0 when no marker is given; the list then holds From values followed by To values.
  int marker = 0;   // 85 or 2 when only From or only To values are given
  int list = 0;     // first value list
};

// A marker node carries no value type, so a value expression with the same code is not taken for a
// marker.
bool is_mark(const ExprNode* e, int code) { return e->code == code && e->vtype == 0; }

// The head node is the Where condition unless it is an empty node (code and vtype 0). After it,
// each code-0 node is a separator whose successor is a Maxrows marker (evaluated only to check it
// is an integer, then skipped), a From/To marker, or the value list. A non-zero node where a
// separator is expected is the value list itself.
int rd_clauses(CodeUnit* u, int head, Clauses* c) {
  int n = head;
  if (n == 0) return 0;
  const ExprNode* e = tab_node(u, n);
  if (e == nullptr) return seterr(E_INVALID, "for3");
  if (e->code != 0 || e->vtype != 0) c->where = n;
  n = e->next;
  for (int steps = 0; n != 0; ++steps) {
    // The chain can never be longer than the unit's expression area, so more steps than that means
    // a cycle.
    if (steps > gc_len(&u->exp)) return seterr(E_INVALID, "for3");  // a chain that loops
    e = tab_node(u, n);
    if (e == nullptr) return seterr(E_INVALID, "for3");
    if (e->code != 0) {  // values without separator
      c->list = n;
      return 0;
    }
    int m = e->next;
    if (m == 0) return 0;
    const ExprNode* em = tab_node(u, m);
    if (em == nullptr) return seterr(E_INVALID, "for3");
    if (is_mark(em, kNodeMaxrows)) {
      EvalTemp t;
      int r = calchk(&t.v, u, em->first);
      if (r < 0) return r;
      if (t.v.type != VT_INT) return seterr(E_ARGKIND, "Maxrows");
      n = em->next;
      continue;
    }
    if (is_mark(em, kNodeFrom) || is_mark(em, kNodeTo)) {
      c->marker = em->code;
      n = em->next;
      continue;
    }
    c->list = m;
    return 0;
  }
  return 0;
}

// Sign of (the current record's key on kv's parts - kv) into *c; an empty
// kv bounds nothing (0). Returns 0 or an error.
int cmp_rec(const For3Frame& f, const uint8_t* kv, int* c) {
  *c = 0;
  // kv[0] is the number of key parts kv holds; a frame without a key has no order to bound.
  if (kv[0] == 0 || f.key == 0) return 0;
  uint8_t cur[kKeyValSize];
  int r = gt_keyval(f.slot, f.key, kv[0], cur);
  if (r < 0) return r;
  r = cmp_keyval(c, f.slot, f.key, kv[0], cur, kv);
  return r < 0 ? r : 0;
}

// Where the record in the loop buffers stands: 0 inside the range, 1 above
// the high key, -1 below the low key (checked when `low` is set).
int place(const For3Frame& f, bool low) {
  int c = 0;
  int r = cmp_rec(f, f.high, &c);
  if (r < 0) return r;
  // High is checked first, so a record above the range ends the loop even when low is also set.
  if (c > 0) return 1;
  if (low) {
    r = cmp_rec(f, f.low, &c);
    if (r < 0) return r;
    // The value 2, not -1, is what for3's nested start loops on while it reads forward to the low
    // key.
    if (c < 0) return 2;  // below: read on
  }
  return 0;
}

int read_next(For3Frame* f) {
  // Reads the next record on the frame's key and part count, with the selection mode always added
  // to the frame's flags.
  return rd_reco1(f->slot, f->key, f->hint, f->count, RM_NEXT, nullptr, f->flags | kModeSel, 1);
}

// Oracle keeps a positive hint and gets kFor3NoHint otherwise; ODBC gets kFor3NoHint only for hint
// -2. Every other kind reads with hint 0.
int kind_hint(int kind, int hint, int* flags) {
  if (kind == TK_ORACLE) {
    if (hint > 0) return hint;
    *flags |= kFor3NoHint;
    return 0;
  }
  if (kind == TK_ODBC && hint == -2) *flags |= kFor3NoHint;
  return 0;
}

// Ends a loop being started: marks the outer frame of a nested loop, puts
// the buffers back. Returns `next` or the first error.
int start_end(For3Frame* f, int bits, int next) {
  // The bits (kFor3Eot or kFor3Left) tell the enclosing loop's next3 that the shared buffers no
  // longer hold its current record.
  if (f->outer != 0) {
    For3Frame* o = for3_top(0);
    if (o != nullptr) o->state |= bits;
  }
  int r = for3_end(f);
  return r < 0 ? r : next;
}

int fail(For3Frame* f, int err) {
  // for3_end's own error is dropped so the caller sees the one that stopped the start.
  for3_end(f);
  return err;
}

}  // namespace

// op1 is the read instruction naming table, key and part count; op3 is the clause chain; op2 is
// where control goes when the range is empty; next is the body.
int for3(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (ins.op1 < 1 || ins.op1 > gc_len(&u->ins)) return seterr(E_INVALID, "for3");
  const InstrRec rd = *gtins(u, ins.op1);
  // Large: kept off the C stack; a key expression may run a nested loop.
  auto held = std::make_unique<For3Frame>();
  For3Frame& fr = *held;
  std::memset(&fr, 0, sizeof fr);
  int slot = 0, key = 0, count = 0;
  int r = gt_filkey(u, ins.op1, &slot, &key, &count);
  if (r < 0) return r;
  fr.slot = static_cast<int16_t>(slot);
  fr.key = static_cast<int16_t>(key);
  fr.count = static_cast<int16_t>(count);
  if (key > 0) {
    r = gt_keysiz(slot, key, count);
    if (r < 0) return r;
    fr.keylen = r;
  }
  int hint = gt_keyarg(slot, u, rd.op2);
  // -1 and -2 are valid hints; anything lower is an error from gt_keyarg.
  if (hint < -2) return hint;
  Clauses cl;
  r = rd_clauses(u, ins.op3, &cl);
  if (r < 0) return r;

  For3Frame* top = for3_top(0);
  const bool nested = top != nullptr && top->slot == slot;
  // A loop on the same slot as the innermost one refines it: it must use the same key, and it
  // shares the outer frame's tables and buffers instead of opening its own.
  if (nested) {
    if (top->key != key || top->count == 0) return seterr(E_STACK, "For");
    if (cl.where != 0) return seterr(E_SYNTAX, "For");
    fr.outer = top->count;
    std::memcpy(fr.tables, top->tables, sizeof fr.tables);
    std::memcpy(fr.reclen, top->reclen, sizeof fr.reclen);
    std::memcpy(fr.loopbuf, top->loopbuf, sizeof fr.loopbuf);
    std::memcpy(fr.ownbuf, top->ownbuf, sizeof fr.ownbuf);
    std::memcpy(fr.cur, top->cur, sizeof fr.cur);
  } else {
    r = for3_init(&fr);
    if (r < 0) return r;
  }
  // An inner loop must fix more key parts than its outer loop; for example, outer count 1 needs an
  // inner count of at least 2.
  if (count != 0 && count <= fr.outer) return fail(&fr, seterr(E_STACK, "For"));

  FilDesc* d = gt_fil(slot);
  int flags = 0;
  fr.hint = static_cast<int16_t>(kind_hint(d->kind, hint, &flags));
  if (ins.variant & VW_NOHINT_BIT) flags |= kFor3Plus8;
  if ((ins.variant & ~VW_NOHINT_BIT) == VW_LOCK) flags |= kFor3Lock;
  fr.flags = flags;

  if (cl.where != 0) {
    const TabWhere& w = tab_where();
    if (w.snd_wher == nullptr) return fail(&fr, seterr(E_NOTAVAIL, "Where"));
    r = w.snd_wher(slot, u, cl.where);
    if (r < 0) return fail(&fr, r);
    fr.where = r;
  }

  // The range: From values, To values, or both in that order.
  int first = 0, second = 0;
  if (cl.list != 0) {
    if (cl.marker == kNodeTo) {
      second = cl.list;
    } else {
      first = cl.list;
    }
  }
  int after = 0;
  if (first != 0) {
    after = ev_keyval(slot, key, 0, fr.low, u, first);
    if (after < 0) return fail(&fr, after);
    // Without a marker, the expression after the From values starts the To values.
    if (cl.marker == 0) second = after;
  }
  if (second != 0) {
    r = ev_keyval(slot, key, 0, fr.high, u, second);
    if (r < 0) return fail(&fr, r);
  }
  if (nested) {
    if (first == 0) std::memcpy(fr.low, top->cur, sizeof fr.low);
    if (second == 0) std::memcpy(fr.high, top->high, sizeof fr.high);
    // The inner range never leaves the outer loop's prefix.
    uint8_t cut[kKeyValSize];
    std::memcpy(cut, top->cur, sizeof cut);
    // The cut keeps only the outer loop's fixed parts: with outer count 1 and current key (A,5),
    // cut is (A).
    if (cut[0] > top->count) cut[0] = static_cast<uint8_t>(top->count);
    int c = 0;
    if (fr.high[0] != 0) {
      int p = cmp_keyval(&c, slot, key, 0, cut, fr.high);
      if (p < 0) return fail(&fr, p);
    }
    // The cut replaces the high key when no high key was given or the cut does not exceed it.
    if (fr.high[0] == 0 || c <= 0) std::memcpy(fr.high, cut, sizeof cut);
  }

  for3_loop(&fr);
  fsr_pos(u, i);
  int where_now = 0;
  if (!nested) {
    // A fresh loop positions on the first record at or above the low key, so place needs to check
    // only the high key.
    r = rd_recrng(slot, key, fr.hint, count, fr.low[0] != 0 ? fr.low : nullptr,
                  fr.high[0] != 0 ? fr.high : nullptr, RM_FIRST | flags, 0, 1);
    if (r < 0) return fail(&fr, r);
    if (r <= kTabLocked) tab_fstat(r);
    if (r > kTabNear) return start_end(&fr, kFor3Eot, ins.op2);
    where_now = place(fr, false);
  } else {
    tab_fstat(0);
    where_now = place(fr, true);
    // A nested loop starts from the outer loop's current record in the shared buffers and reads
    // forward until it reaches the low key.
    while (where_now == 2) {
      r = read_next(&fr);
      if (r < 0) return fail(&fr, r);
      if (r > kTabNear) return start_end(&fr, kFor3Eot, ins.op2);
      where_now = place(fr, true);
    }
  }
  if (where_now < 0) return fail(&fr, where_now);
  if (where_now == 1) return start_end(&fr, kFor3Left, ins.op2);

  r = gt_keyval(slot, key, 0, fr.cur);
  if (r < 0) return fail(&fr, r);
  LoopFrame lf{};
  lf.kind = kLoopTable;
  lf.body = ins.next;
  // The generic loop frame is pushed first; if the For3 push fails it is popped again, so both
  // stacks stay the same depth.
  r = psh_for(&lf);
  if (r < 0) return fail(&fr, r);
  fr.status = sv_fstat;
  for3_copy(&fr);
  for3_own(&fr);
  r = for3_push(&fr);
  if (r < 0) {
    pop_for();
    return fail(&fr, r);
  }
  return ins.next;
}

int next3(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  For3Frame* f = for3_top(0);
  if (f == nullptr) return seterr(E_INVALID, "next3");
  // Any table of the loop closed inside the body ends the step with an error before any read.
  for (int k = 0; k < kFor3Tables && f->tables[k] != 0; ++k)
    if (gt_fil(f->tables[k]) == nullptr) return -E_NOTFOUND;
  if (f->state & kFor3Eot) {
    int r = brk3();
    return r < 0 ? r : ins.next;
  }
  for3_loop(f);
  fsr_pos(u, i);
  bool have = false;
  // An inner loop that stopped above its range left the next record in the buffers; it is used
  // when it is past the saved current key, otherwise a read follows.
  if (f->state & kFor3Left) {
    f->state &= ~kFor3Left;
    int c = 0;
    int r = cmp_rec(*f, f->cur, &c);
    if (r < 0) {
      for3_own(f);
      return r;
    }
    have = c > 0;
  }
  if (!have) {
    int r = read_next(f);
    if (r < 0) {
      for3_own(f);
      return r;
    }
    if (r > kTabNear) {
      // Every exit after for3_loop calls for3_own, errors included.
      for3_own(f);
      f->state |= kFor3Eot;
      r = brk3();
      return r < 0 ? r : ins.next;
    }
  }
  int p = place(*f, true);
  if (p < 0) {
    for3_own(f);
    return p;
  }
  if (p != 0) {
    for3_own(f);
    f->state |= kFor3Left;
    int r = brk3();
    return r < 0 ? r : ins.next;
  }
  int r = gt_keyval(f->slot, f->key, 0, f->cur);
  if (r < 0) {
    for3_own(f);
    return r;
  }
  for3_copy(f);
  for3_own(f);
  // op3 leads back to the loop body; ins.next, taken on Eot or Left, lies after the loop.
  return ins.op3;
}

int brk3() {
  For3Frame* f = for3_top(0);
  if (f == nullptr) return seterr(E_STACK, "brk3");
  int r = 0;
  // Only an outermost frame owns its buffers; nested frames share them and do not end them.
  if (f->outer == 0) {
    r = for3_end(f);
  }
  const int slot = f->slot;
  const int bits = f->state & (kFor3Left | kFor3Eot);
  int p = pop_for();
  if (r >= 0 && p < 0) r = p;
  for3_pop();
  // The Left/Eot bits pass to the nearest enclosing frame on the same slot, so its Next reuses the
  // record or stops.
  for (int n = 0; For3Frame* g = for3_top(n); ++n) {
    if (g->slot == slot) {
      g->state = (g->state & ~(kFor3Left | kFor3Eot)) | bits;
      break;
    }
  }
  // A temporary table (an SQL result) is closed with its last loop.
  FilDesc* d = fil_zon(slot) != 0 ? gt_fil(slot) : nullptr;
  bool used = false;
  for (int n = 0; For3Frame* g = for3_top(n); ++n) used = used || g->slot == slot;
  if (d != nullptr && (d->flags & kTempTable) != 0 && !used) {
    int c = lib_fils(slot, 1, 0, -1);
    if (r >= 0 && c < 0) r = c;
  }
  return r < 0 ? r : 0;
}

int unw_for3(int depth) {
  if (nb_for3() < depth) return seterr(E_STACK, "For");
  int first = 0;
  while (nb_for3() > depth) {
    int r = brk3();
    // Unwinding continues after an error and reports the first one; on success it returns depth.
    if (r < 0 && first == 0) first = r;
  }
  return first < 0 ? first : depth;
}

}  // namespace tmr
