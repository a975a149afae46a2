// tab_record.cpp - the record statements: Read and Readlock, Look, Write,
// Rewrite and Delete.
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kLockWaitMs = 1000;

// The hint a table of kind `kind` is sent, and the flag it adds.
int kind_hint(int kind, int hint, int* flags) {
  if (kind == TK_ORACLE) {
    if (hint >= 0) return hint;
    *flags |= kModeNoHint;
    return 0;
  }
  if (kind == TK_ODBC && hint == -2) *flags |= kModeNoHint;
  return 0;
}

// Look through the table operand of instruction `tab` with hint and flags,
// for the statement at i.
int look_with(CodeUnit* u, int i, int tab, int hint, int flags) {
  TabOperand op{};
  int r = gt_rdop(u, tab, &op);
  if (r < 0) return r;
  int f = flags;
  int h = kind_hint(gt_fil(op.slot)->kind, hint, &f);
  int mode = op.mode < 0 ? RM_CURRENT : op.mode;
  fsr_pos(u, i);
  return tab_fstat(lk_reco(op.slot, op.key, h, op.count, mode, op.kv, f, 1));
}

int rewrite_at(CodeUnit* u, int i, int tab) {
  TabOperand op{};
  int r = gt_rdop(u, tab, &op);
  if (r < 0) return r;
  int mode = op.mode < 0 ? RM_CURRENT : op.mode;
  // A mode other than the current record reads the record again under the
  // key before writing: a different record is never overwritten.
  fsr_pos(u, i);
  return tab_fstat(rw_reco(op.slot, op.key, op.count, mode, op.kv, op.flags));
}

int no_where() { return seterr(E_NOTAVAIL, "Where"); }

}  // namespace

int read_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int tab = i;
  int hint = 0;
  bool hinted = false;
  int32_t retries = 0;
  bool wait_given = false;
  if (ins.variant == VW_NOHINT || ins.variant == VW_HINT || ins.variant == VW_LOCKWAIT) {
    tab = ins.op1;
    if (tab < 1 || tab > gc_len(&u->ins)) return seterr(E_INVALID, "read_i");
    // The wrapped statement may be a Look or a Rewrite written with the
    // same clauses.
    int inner = gtins(u, tab)->opcode;
    if (ins.variant != VW_LOCKWAIT) {
      int h = -2;
      if (ins.variant == VW_HINT) {
        TabOperand op{};
        int r = gt_rdop(u, tab, &op);
        if (r < 0) return r;
        h = gt_keyarg(op.slot, u, ins.op2);
        if (h < -2) return h;
      }
      if (inner == ST_LOOK) {
        int r = look_with(u, i, tab, h, ins.variant == VW_NOHINT ? kModeNoHint : 0);
        return r < 0 ? r : ins.next;
      }
      if (inner == ST_REWRITE) {
        int r = rewrite_at(u, i, tab);
        return r < 0 ? r : ins.next;
      }
      hint = h;
      hinted = true;
    } else {
      int r = calint(u, ins.op2, &retries);
      if (r < 0) return r;
      wait_given = true;
    }
  }
  TabOperand op{};
  int r = gt_rdop(u, tab, &op);
  if (r < 0) return r;
  int flags = 0;
  if (gtins(u, tab)->opcode == ST_READLOCK || wait_given) {
    flags |= kModeLock;
    if (!wait_given) retries = fsr_lockwait;
  }
  int h = 0;
  if (hinted) h = kind_hint(gt_fil(op.slot)->kind, hint, &flags);
  int mode = op.mode < 0 ? RM_CURRENT : op.mode;
  fsr_pos(u, i);
  r = rd_reco1(op.slot, op.key, h, op.count, mode, op.kv, flags, 1);
  while (r == kTabLocked && retries > 0) {
    sys_sleep_ms(kLockWaitMs);
    --retries;
    r = rd_reco1(op.slot, op.key, h, op.count, mode, op.kv, flags, 1);
  }
  r = tab_fstat(r);
  return r < 0 ? r : ins.next;
}

int look_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int r = 0;
  if (ins.variant == VW_NOHINT || ins.variant == VW_HINT) {
    TabOperand op{};
    r = gt_rdop(u, ins.op1, &op);
    if (r < 0) return r;
    int h = gt_keyarg(op.slot, u, ins.op2);
    if (h < -2) return h;
    r = look_with(u, i, ins.op1, ins.variant == VW_NOHINT ? -2 : h,
                  ins.variant == VW_NOHINT ? kModeNoHint : 0);
  } else {
    r = look_with(u, i, i, 0, 0);
  }
  return r < 0 ? r : ins.next;
}

int write_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int slot = gt_clslot(u, ins.op1);
  if (slot < 0) return slot;
  int r = tab_fstat(wr_reco(slot));
  return r < 0 ? r : ins.next;
}

int rewrite_i(CodeUnit* u, int i) {
  int r = rewrite_at(u, i, i);
  return r < 0 ? r : gtins(u, i)->next;
}

int delete_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int slot = gt_clslot(u, ins.op1);
  if (slot < 0) return slot;
  sv_tmrdlrec = 0;
  // The condition is attached for this statement: a Delete never runs
  // without one (no condition would remove every row of the table).
  const TabWhere& w = tab_where();
  int number = 0;
  if (ins.op2 == 0 || tab_current(u, ins.op2)) {
    if (w.snd_curr == nullptr) return no_where();
    number = w.snd_curr(slot);
  } else {
    if (w.snd_wher == nullptr) return no_where();
    number = w.snd_wher(slot, u, ins.op2);
  }
  if (number < 0) return number;
  int32_t deleted = 0;
  int r = dl_reco(slot, &deleted);
  if (r >= 0) sv_tmrdlrec = deleted;
  if (number > 0) {
    int d = w.del_wher != nullptr ? w.del_wher(slot, number) : 0;
    if (r >= 0 && d < 0) r = d;
  }
  r = tab_fstat(r);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
