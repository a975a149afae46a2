// tab_operand.cpp - decoding the table operands of the record statements:
// the table and key, the mode, the key value and the hint; `fstat`.
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Statement services installed by tab_set_where; all pointers are null until then, and the callers
// test each one before using it.
TabWhere g_where{};

// Variant words of the record statements (the compiler's forms).

// The slot of the table named by class kind `kind` and name `cname` (both
// empty: none, 0).
int table_of(int kind, const char* cname) {
  // Kind 0 with a null or empty name means no table was named, and 0 lets the caller fall back to
  // the default slot.
  if (kind == 0 && (cname == nullptr || cname[0] == '\0')) return 0;
  int slot = fnd_inst(kind, cname != nullptr ? cname : "", kKindF);
  if (slot < 0) return slot;
  // A negative lookup result is passed through. A zero result means no instance, and is reported
  // with the formatted class name.
  if (slot == 0) return seterr(E_NOCLASS, fmt_clnm(kind, cname != nullptr ? cname : ""));
  return slot;
}

// The default slot: the one passed in, else the current table.
int default_slot(int passed) {
  // Only a positive slot counts as passed. For 0 or a negative value, the current default of kind
  // F is returned as is, even when negative.
  if (passed > 0) return passed;
  int s = cur_dft(kKindF);
  return s;
}

int open_slot(int slot) {
  // A slot is usable only when gt_fil gives a descriptor. Otherwise the error names the slot's
  // abbreviation.
  if (gt_fil(slot) == nullptr) return seterr(E_NOTFOUND, gt_filabr(slot));
  return slot;
}

}  // namespace

// Resolves class reference clref, or the current default when clref is 0, to a slot with a
// descriptor. A missing descriptor returns -E_NOTFOUND without calling seterr.
int gt_clslot(CodeUnit* u, int clref) {
  int slot = 0;
  if (clref != 0) {
    const char* name = "";
    int kind = inf_clref(u, clref, &name);
    if (kind < 0) return kind;
    slot = fnd_inst(kind, name, kKindF);
    if (slot < 0) return slot;
    if (slot == 0) return seterr(E_NOCLASS, fmt_clnm(kind, name));
  } else {
    slot = cur_dft(kKindF);
    if (slot < 0) return slot;
  }
  return gt_fil(slot) == nullptr ? -E_NOTFOUND : slot;
}

ExprNode* tab_node(const CodeUnit* u, int n) {
  // Node numbers are 1-based. Node 0, or a number past the expression list, gives null instead of
  // an out-of-range access.
  return u != nullptr && n >= 1 && n <= gc_len(&u->exp) ? gtep(u, n) : nullptr;
}

bool tab_current(const CodeUnit* u, int node) {
  const ExprNode* n = tab_node(u, node);
  // True only for a key compare on Curr with no first operand. delete_i and update_i take this as
  // the current record alone.
  return n != nullptr && n->code == ND_KEYCMP && n->oper == ST_CURR && n->first == 0;
}

// The struct is copied, so the caller's TabWhere need not outlive the call. Passing null resets
// every service to null.
void tab_set_where(const TabWhere* w) { g_where = w != nullptr ? *w : TabWhere{}; }
const TabWhere& tab_where() { return g_where; }

int tab_mode(int code) {
  switch (code) {
    case ST_FIRST: return RM_FIRST;
    case ST_LAST: return RM_LAST;
    case ST_PREV: return RM_PREV;
    case ST_NXT: return RM_NEXT;
    case ST_CURR: return RM_CURRENT;
    default: break;
  }
  // Codes that are not statement words are cut to their low byte and mapped by range. For example,
  // 0x103 gives 3, then 2; 12 gives 7; 15 gives 5; 18 gives 0. Anything outside 1..23 gives -1.
  code &= 0xff;
  if (code >= 1 && code <= 10) return code - 1;
  if (code >= 11 && code <= 14) return code - 5;
  if (code == 15) return 5;
  if (code >= 16 && code <= 21) return 0;
  if (code == 22) return 8;
  if (code == 23) return 9;
  return -1;
}

int tab_fstat(int status) {
  // Only non-negative statuses are stored, cut to one byte. Errors pass through without touching
  // sv_fstat.
  if (status >= 0) sv_fstat = static_cast<uint8_t>(status);
  return status;
}

// *slot is read as the fallback table and written only on success. There are three operand forms:
// a key variable, a class-loop reference and a class reference. With op1 at 0, the passed or
// default slot is used.
int gt_filkey(CodeUnit* u, int i, int* slot, int* key, int* count) {
  if (u == nullptr || i < 1 || i > gc_len(&u->ins)) return seterr(E_INVALID, "gt_filkey");
  const InstrRec ins = *gtins(u, i);
  int s = 0;
  bool named_key = false;
  bool indirect = false;
  int nidx = 0;
  int16_t idx[kVarMaxDims] = {};
  const char* vname = "";
  if (ins.variant == VW_KEYVAR && ins.op1 != 0) {
    const ExprNode* n = tab_node(u, ins.op1);
    if (n == nullptr) return seterr(E_INVALID, "gt_filkey");
    // A system variable as key variable leaves k at 0, so no key is looked up by name.
    indirect = n->code == ND_SYSVAR;
    int clarg = 0, ref = 0;
    nidx = ev_vref(u, ins.op1, &clarg, &ref, idx);
    if (nidx < 0) return nidx;
    int kind = 0;
    const char* cname = "";
    int r = inf_vref(u, clarg, ref, &kind, &cname, &vname, nullptr);
    if (r < 0) return r;
    s = table_of(kind, cname);
    if (s < 0) return s;
    named_key = true;
  } else if (ins.variant == VW_CLASSLOOP && ins.op1 != 0) {
    // A reference to the class alone: its class reference names the table.
    const VarRef* ref = ins.op1 <= gc_len(&u->cid) ? gtcid(u, ins.op1) : nullptr;
    if (ref == nullptr) return seterr(E_INVALID, "gt_filkey");
    const char* cname = "";
    int kind = inf_clref(u, ref->cla, &cname);
    if (kind < 0) return kind;
    s = table_of(kind, cname);
    if (s < 0) return s;
  } else if (ins.op1 != 0) {
    const char* cname = "";
    int kind = inf_clref(u, ins.op1, &cname);
    if (kind < 0) return kind;
    s = table_of(kind, cname);
    if (s < 0) return s;
  }
  if (s == 0) s = default_slot(*slot);
  if (s < 0) return s;
  if (open_slot(s) < 0) return -E_NOTFOUND;
  FilDesc* d = gt_fil(s);
  // Without a named key, the table's current key and its length are reported.
  if (!named_key) {
    *slot = s;
    *key = d->currind;
    *count = d->currlen;
    return 0;
  }
  int k = 0;
  if (!indirect) {
    k = gt_keybynam(s, vname);
    if (k < 0) return k;
    if (k == 0) return seterr(E_NOKEY, vname);
  }
  int c = 0;
  // At most one index is allowed, and it counts key parts from 0 to kKeyParts. For example, K(1)
  // uses one part.
  if (nidx > 1) return seterr(E_NINDEX, vname);
  if (nidx == 1) {
    c = idx[0];
    if (c < 0 || c > kKeyParts) return seterr(E_INDEX, vname);
  }
  *slot = s;
  *key = k;
  *count = c;
  return 0;
}

int gt_rdop(CodeUnit* u, int i, TabOperand* op) {
  const InstrRec ins = *gtins(u, i);
  // A mode of -1 means op2 was absent. The callers then read in RM_CURRENT mode.
  op->mode = ins.op2 != 0 ? tab_mode(ins.op2) : -1;
  op->flags = 0;
  int r = gt_filkey(u, i, &op->slot, &op->key, &op->count);
  if (r < 0) return r;
  // kv is zeroed first, so a shorter key value leaves no stale bytes. It is then filled from
  // expression op3 if given, else from the key's first count parts.
  std::memset(op->kv, 0, sizeof op->kv);
  if (ins.op3 != 0) {
    r = ev_keyval(op->slot, op->key, 0, op->kv, u, ins.op3);
    return r < 0 ? r : 0;
  }
  r = gt_keyval(op->slot, op->key, op->count, op->kv);
  return r < 0 ? r : 0;
}

int gt_keyarg(int slot, CodeUnit* u, int node) {
  if (node == 0) return 0;
  const ExprNode* n = tab_node(u, node);
  if (n == nullptr) return seterr(E_INVALID, "gt_keyarg");
  // Results: 0 when no hint is given, -2 for the NoHint form, -1 for an empty name, else a key id.
  // The callers treat only values below -2 as errors.
  if (n->code == ST_NOHINT) return -2;
  char name[256];
  int r = calstr(name, sizeof name, u, node);
  if (r < 0) {
    // A non-string hint is reported as a type error on Hint.
    if (r == -E_TYPE) return seterr(E_TYPE, "Hint");
    return r;
  }
  if (name[0] == '\0') return -1;
  // When the dynamic-key service is installed, its result is returned unchanged.
  if (g_where.fnd_dkey != nullptr) return g_where.fnd_dkey(slot, name);
  // Without dynamic keys only the description's keys can be named.
  int k = gt_keybynam(slot, name);
  if (k < 0) return k;
  if (k == 0) return seterr(E_NOKEY, name);
  FilDesc* d = gt_fil(slot);
  // The server key id of the description's key is returned, not its index.
  return d != nullptr && d->keyptr[k] != nullptr ? d->keyptr[k]->srvkey : seterr(E_NOKEY, name);
}

}  // namespace tmr
