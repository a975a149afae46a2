// vtb_driver.cpp - the driver of virtual tables over variables (kind 6).
//
// Each read loads the variables' elements into the record buffer: the
// data stay in the process's variables. Keys: key 0 is the record order
// (order 0); a declared key with its own parts gets an order of its own,
// sorted once when it is declared (vtb_order); a key derived from another
// uses that key's order, reversed when its direction flag says so.
//
// Cursors: 0 serves the reads, 1 the reads within a range. A position is
// the index in the forward order of the record after the last one
// examined (-1: none yet).
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/local_tables/local_tables.h"
#include "data/virtual_tables/virtual_tables.h"
#include "data/virtual_tables/vtb_order.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

// Key 0 plus the kFsrKeys declared keys, so arrays indexed by key number run from 0 to kFsrKeys.
constexpr int kKeys = kFsrKeys + 1;  // keys 0..16

// State of one open virtual table, found by its table id through g_state. pos and ckey are indexed
// by cursor (0 for plain reads, 1 for reads within a range). last is the record count minus 1, so
// it is -1 for an empty table. order[k] stays null until key k gets an order of its own.
struct VtbState {
  int id;
  char abbr[5];
  ZoneHandle zone;
  FsrTable* t;
  int nf;
  VtbField* fields;
  int nsrc;
  VtbSrc* src;
  int32_t pos[2];
  int32_t last;
  int ckey[2];                 // key of each cursor (-2: none yet)
  int32_t* order[kKeys];       // 2 x (last + 1) record numbers per key
};

// Indexed by the id tblreg gives, 1..kFsrTables; entry 0 is never set.
VtbState* g_state[kFsrTables + 1];

// Null for an id out of range or with no open table.
VtbState* state(int h) { return h >= 1 && h <= kFsrTables ? g_state[h] : nullptr; }

int load(VtbState* s, int32_t rec) {
  return vtb_load(s->src, s->nsrc, s->fields, s->nf, rec, s->t->rec);
}

// Both halves in one block: for n = 3 it holds 0 1 2 2 1 0. At least two entries are allocated, so
// n = 0 still gives a non-null block.
int32_t* identity_order(ZoneHandle zone, int32_t n) {
  auto* o = static_cast<int32_t*>(tmg_malloc(zone, sizeof(int32_t) * 2 * (n > 0 ? n : 1)));
  if (o == nullptr) return nullptr;
  for (int32_t i = 0; i < n; i++) {
    o[i] = i;
    o[n + i] = n - 1 - i;
  }
  return o;
}

// Clearing the entry before unregistering means no later call finds the state. Freeing the zone
// releases the state, fields, sources, record buffer and orders together, since all are allocated
// in it.
int vtb_close(int h, int) {
  VtbState* s = state(h);
  if (s == nullptr) return 0;
  g_state[h] = nullptr;
  tblunr(s->t);
  tmg_free(s->zone);
  return 0;
}

// The table name is the decimal handle vtb_put returned; an empty name or trailing characters are
// refused. Steps: register the table, take the pending list, copy the fields, check the sources
// against them, then allocate the record buffer and order 0. After tblreg succeeds, every failing
// step unregisters the table.
int vtbopen(int, DrvOpenBlock* blk) {
  char* end = nullptr;
  long handle = std::strtol(blk->name, &end, 10);
  if (end == blk->name || *end != '\0') return seterr(E_INVALID, "vtbopen");
  auto* t = static_cast<FsrTable*>(tmg_malloc(blk->zone, sizeof(FsrTable)));
  auto* s = static_cast<VtbState*>(tmg_malloc(blk->zone, sizeof(VtbState)));
  auto* f = static_cast<VtbField*>(tmg_malloc(blk->zone, sizeof(VtbField) * (blk->nfields + 1)));
  if (t == nullptr || s == nullptr || f == nullptr) return -E_NOMEM;
  std::memset(t, 0, sizeof *t);
  std::memset(s, 0, sizeof *s);
  t->zone = blk->zone;
  t->reclen = blk->reclen;
  // A failed registration drops the pending list, so its slot is free for the next vtb_put.
  int id = tblreg(t);
  if (id < 0) {
    vtb_drop(static_cast<int>(handle));
    return id;
  }
  if (g_state[id] != nullptr) {
    tblunr(t);
    vtb_drop(static_cast<int>(handle));
    return seterr(E_INVALID, "vtbopen");
  }
  s->id = id;
  s->t = t;
  s->zone = blk->zone;
  std::memcpy(s->abbr, blk->abbr, 4);
  // vtb_take leaves the list no longer pending whatever its result.
  int r = vtb_take(static_cast<int>(handle), blk->zone, &s->src, &s->nsrc);
  if (r < 0) {
    tblunr(t);
    return r;
  }
  for (int i = 0; i < blk->nfields; i++)
    f[i] = VtbField{blk->fields[i].offset, blk->fields[i].type, blk->fields[i].size,
                    blk->fields[i].dim, blk->fields[i].name};
  s->fields = f;
  s->nf = blk->nfields;
  // The result is the record count or a negative error. A count of 0 gives last = -1 and an order
  // 0 block that no read indexes.
  int count = vtb_check(s->src, s->nsrc, f, s->nf, s->abbr);
  if (count >= 0) {
    s->last = count - 1;
    t->rec = static_cast<uint8_t*>(tmg_malloc(blk->zone, static_cast<size_t>(t->reclen) + 1));
    s->order[0] = identity_order(blk->zone, count);
    if (t->rec == nullptr || s->order[0] == nullptr) count = -E_NOMEM;
  }
  if (count < 0) {
    tblunr(t);
    return count;
  }
  std::memset(t->rec, 0, static_cast<size_t>(t->reclen) + 1);
  // Position -1 means no record examined yet. ckey[0] = -2 makes the first next or previous read
  // on cursor 0 start at the first or last record. ckey[1] = -1 makes cursor 1 answer 5 to next
  // and previous reads until vtb_range sets its key.
  s->pos[0] = s->pos[1] = -1;
  s->ckey[0] = -2;
  s->ckey[1] = -1;
  tblset(t, -1, kOptRange);
  tblset(t, 0, kOptKey);
  g_state[id] = s;
  return id;
}

// Part chain of key k: its expression nodes and descending flags.
int parts_of(VtbState* s, int k, CodeUnit** u, int* expr, uint8_t* desc) {
  int first = 0;
  int r = keyroot(s->t, k, u, &first);
  if (r < 0) return r;
  int n = 0;
  for (int node = first; node != 0 && n < kKeyParts;) {
    if (*u == nullptr || node < 1 || node > (*u)->exp.count) return seterr(E_INVALID, "vtbkeyana");
    const ExprNode* p = reinterpret_cast<const ExprNode*>((*u)->exp.buf) + node;
    desc[n] = p->code == ND_DESC ? 1 : 0;
    expr[n] = p->code == ND_DESC ? p->first : node;
    n++;
    node = p->next;
  }
  return n;
}

// loaded holds the record now in the buffer, or -1 for none.
struct SortCtx {
  VtbState* s;
  CodeUnit* u;
  int expr[kKeyParts];
  int32_t loaded;
};

// vtb_order asks for every part of one record before the next record, so the loaded check reads
// the variables once per record, not once per part.
int part_value(void* ctx, int rec, int part, TypedValue* v) {
  auto* c = static_cast<SortCtx*>(ctx);
  if (c->loaded != rec) {
    int r = load(c->s, rec);
    if (r < 0) return r;
    c->loaded = rec;
  }
  return fsr_eval(v, c->u, c->expr[part]);
}

// After keydcl, each key it returned that has parts of its own and no order yet is sorted once.
// Derived keys (kparent >= 0) are skipped because they read their root's order. Keys that already
// have an order are skipped too.
int vtb_keys(int h, CodeUnit* u, const uint8_t* roots, int n, int link, uint8_t* out16) {
  VtbState* s = state(h);
  if (s == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  int slot = keydcl(s->t, u, roots, n, link, out16);
  if (slot < 0) return slot;
  for (int i = 0; i < n; i++) {
    int k = out16[i];
    if (k < 1 || k > kFsrKeys || s->t->kparent[k] >= 0 || s->order[k] != nullptr) continue;
    SortCtx c{s, nullptr, {}, -1};
    uint8_t desc[kKeyParts];
    int np = parts_of(s, k, &c.u, c.expr, desc);
    int32_t count = s->last + 1;
    // The block is only allocated here; vtb_order overwrites both halves.
    int32_t* o = np < 0 ? nullptr : identity_order(s->zone, count);
    if (np < 0) return np;
    if (o == nullptr) return -E_NOMEM;
    int r = vtb_order(o, count, np, desc, part_value, &c);
    if (r < 0) return r;
    s->order[k] = o;
  }
  return slot;
}

// Any key left with no parts after keyrel loses its order pointer, so declaring it again sorts it
// afresh.
int vtb_relkey(int h, int slot) {
  VtbState* s = state(h);
  if (s == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  uint8_t freed[kKeys] = {};
  int r = keyrel(s->t, slot, freed);
  if (r < 0) return r;
  for (int k = 1; k <= kFsrKeys; k++)
    if (s->t->kparts[k] == 0) s->order[k] = nullptr;  // the zone keeps the block
  return r;
}

// The order array a key uses (its own, or its root's) and whether its
// direction flag reverses it.
int32_t* order_of(VtbState* s, int k, int* reversed) {
  *reversed = 0;
  // Walks up the parent chain, toggling the direction once for each key whose kdir flag is set.
  // For example, key 3 with parent 2, kdir[3] set and key 2 having no parent: this gives order[2]
  // with reversed = 1. guard caps the walk at kKeys steps, and key 0 always gets order[0].
  int root = k;
  for (int guard = 0; k > 0 && s->t->kparent[root] >= 0 && guard < kKeys; guard++) {
    *reversed ^= s->t->kdir[root] ? 1 : 0;
    root = s->t->kparent[root];
  }
  return s->order[root];
}

int vtbread_cursor(VtbState* s, int k, int parts, int mode, const uint8_t* kv, DrvAnsList* ans,
                   int link, int cursor) {
  FsrTable* t = s->t;
  int m = mode & kModeMask;
  if (m >= kReadModes) return seterr(E_NOTAVAIL, "vtbread");
  int bits = ModeBits[m];
  int kparts = k == 0 ? 1 : t->kparts[k];
  if (k < 0 || k > kFsrKeys || (k == 0 && (bits & kMbNeedKey)) || (k > 0 && kparts == 0) ||
      parts > kparts)
    return seterr(E_NOKEY, "vtbread");
  uint8_t cur[kKeyValSize];
  bool strict = false;
  // A next or previous read given a key value on a declared key compares against the key of the
  // record now in the buffer. Only records strictly beyond it in key qualify, so records with an
  // equal key are skipped.
  if ((m == RM_NEXT || m == RM_PREV) && kv != nullptr && k > 0) {
    int r = keyval(cur, t, k, parts);
    if (r < 0) return r;
    kv = cur;
    strict = true;
  }
  if (m == RM_NEXT || m == RM_PREV) {
    // Cursor 1 serves only the key vtb_range set on it; vtb_range turns this 5 into not found.
    if (cursor == 1 && s->ckey[1] != k) return 5;
    if (cursor == 0 && s->ckey[0] == -2) m = m == RM_NEXT ? RM_FIRST : RM_LAST;
  }
  // A change of key restarts the position; cursor 1's key is changed only by vtb_range.
  if (s->ckey[cursor] != k) {
    s->pos[cursor] = -1;
    if (cursor == 0) s->ckey[0] = k;
  }
  int reversed = 0;
  int32_t* ord = order_of(s, k, &reversed);
  if (ord == nullptr) return seterr(E_NOKEY, "vtbread");
  int32_t n = s->last + 1;
  // These modes scan the other half of the array, moving from the far end of the order. pos is
  // still stored as a forward index, n - 1 - i.
  bool back_cmp = (bits & kMbNeedKey) && (bits & kMbBelow);  // modes 8, 9
  const int32_t* a = ord + ((reversed ^ (back_cmp ? 1 : 0)) ? n : 0);
  int32_t i = 0, step = 1;
  switch (m) {
    // pos is the forward index after the last record examined. With pos = 5, a next read starts at
    // 5, a previous read at 3, and a current read re-examines 4.
    case RM_LAST: i = s->last; step = -1; break;
    case RM_NEXT: i = s->pos[cursor] < 0 ? 0 : s->pos[cursor]; break;
    case RM_PREV: i = s->pos[cursor] - 2; step = -1; break;
    case RM_CURRENT: i = s->pos[cursor] - 1; break;
    default: i = 0; break;
  }
  for (; i >= 0 && i < n; i += step) {
    int r = load(s, a[i]);
    if (r < 0) return r;
    // The position is saved before the filter, so a record the filter skips still counts as
    // examined.
    s->pos[cursor] = (back_cmp ? n - 1 - i : i) + 1;
    int pass = loc_pass(t, link);
    if (pass < 0) return pass;
    bool ok = pass == 1;
    if (ok && kv != nullptr && k > 0 && ((bits & kMbNeedKey) || strict)) {
      int c = keycmp(t, k, kv, parts);
      // keycmp gives -1, 0 or 1 for the record against kv; any result below -1 is an error.
      if (c < -1) return c;
      if (m == RM_EQ) ok = c == 0;
      else if (m == RM_GT || m == RM_GE) ok = c > 0 || (c == 0 && m == RM_GE);
      else if (m == RM_LT || m == RM_LE) ok = c < 0 || (c == 0 && m == RM_LE);
      else if (m == RM_NEXT) ok = c > 0;
      else if (m == RM_PREV) ok = c < 0;
    }
    if (ok) {
      if (ans != nullptr) ans->t[ans->n++] = t;
      return 0;
    }
    // A current read examines one record only.
    if (m == RM_CURRENT) return kTabNotFound;
  }
  return kTabNotFound;
}

int vtbread(int h, int keyword, int parts, int mode, const uint8_t* kv, DrvAnsList* ans, int link,
            const char*) {
  VtbState* s = state(h);
  if (s == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // The low byte of keyword is the key number; the kModeSel bit selects cursor 1.
  return vtbread_cursor(s, keyword & 0xff, parts, mode, kv, ans, link, (mode & kModeSel) ? 1 : 0);
}

// Puts cursor 1 on key k, installs the range through fsrocf, then reads forward on cursor 1. The
// first record that also passes loc_pass goes into ans.
int vtb_range(int h, int keyword, int parts, const uint8_t* lo, const uint8_t* hi, int mode, int link,
              DrvAnsList* ans, int32_t, const char*) {
  VtbState* s = state(h);
  if (s == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  int k = keyword & 0xff;
  if (k > kFsrKeys || parts > (k == 0 ? 1 : s->t->kparts[k])) return seterr(E_NOKEY, "vtb_range");
  s->pos[1] = -1;
  s->ckey[1] = k;
  tblset(s->t, -1, kOptRange);
  int r = fsrocf(s->t, mode, parts, lo, hi, mode, link);
  if (r < 0) return r;
  r = vtbread_cursor(s, k, parts, RM_FIRST, nullptr, nullptr, link, 1);
  while (r == 0) {
    int pass = loc_pass(s->t, link);
    if (pass < 0) {
      r = pass;
      break;
    }
    if (pass) {
      ans->t[ans->n++] = s->t;
      break;
    }
    r = vtbread_cursor(s, k, parts, RM_NEXT, nullptr, nullptr, link, 1);
  }
  // A record found leaves cursor 1 on the key, so that the loop's reads of
  // the next records (mode 0x10) go on from it; otherwise its key is reset.
  if (r != 0) {
    s->ckey[1] = -1;
    tblset(s->t, -1, kOptRange);
  }
  // The 5 of a cursor-key mismatch is reported as not found.
  return r == 5 ? kTabNotFound : r;
}

int vtbcrsel(int h, CodeUnit* u, int head, int every, int link) {
  VtbState* s = state(h);
  // Only link 0 or below is accepted.
  if (s == nullptr || link > 0) return seterr(E_INVALID, "vtbcrsel");
  return fsrfld(s->t, u, head, every, 0, nullptr, 1);
}

int vtbdlsel(int h, int link) {
  VtbState* s = state(h);
  if (s == nullptr || link > 0) return seterr(E_INVALID, "vtbdlsel");
  return lnkrel(s->t, 0);
}

}  // namespace

// Returns fsrreg's result.
int vtb_reg() {
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_OPEN>(ops, vtbopen);
  drv_put<DRV_READ>(ops, vtbread);
  drv_put<DRV_CLOSE>(ops, vtb_close);
  drv_put<DRV_KEYDCL>(ops, vtb_keys);
  drv_put<DRV_KEYREL>(ops, vtb_relkey);
  drv_put<DRV_SELECT>(ops, vtb_range);
  drv_put<DRV_CRESEL>(ops, vtbcrsel);
  drv_put<DRV_DELSEL>(ops, vtbdlsel);
  drv_no_changes(ops, true);  // the records are the variables, read only
  loc_formula_ops(ops);
  return fsrreg(TK_VIRTUAL, ops);
}

}  // namespace tmr
