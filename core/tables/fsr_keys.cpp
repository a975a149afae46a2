// fsr_keys.cpp - keys of a server-side table: declaration from uploaded
// expressions (derived keys when an existing key has the same fields),
// release by key-unit slot, key values from the current record and
// comparison of the current record with a key value.
//
// A key's parts are a chain of expression nodes (next words) in its unit:
// a field reference (336) or any server expression, wrapped in a
// descending item (332) for a part in descending order. A derived key has
// no chain of its own: it names its parent, the key whose chain it uses,
// and a direction flag (1: every part in the opposite order).
//
// NOTES
// - Key 0 is the record order and is never declared nor released.
// - Every walk over a chain is bounded by the unit's node count and 16
//   parts; every part of a key value is checked against the 500 bytes.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

const ExprNode* node_of(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr)
    return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + node;
}

// One part of a chain: its expression node and whether it is descending.
struct Part {
  int expr = 0;
  int desc = 0;
};

// Reads up to kKeyParts parts of the chain starting at `first`. Returns the
// count, or error 26 named `name` for a node outside the unit.
int chain_parts(const CodeUnit* u, int first, Part* parts, const char* name) {
  int n = 0;
  int node = first;
  while (node != 0 && n < kKeyParts) {
    const ExprNode* p = node_of(u, node);
    if (p == nullptr) return seterr(E_INVALID, name);
    Part part;
    if (p->code == ND_DESC) {
      part.expr = p->first;
      part.desc = 1;
      if (node_of(u, part.expr) == nullptr) return seterr(E_INVALID, name);
    } else {
      part.expr = node;
    }
    parts[n++] = part;
    node = p->next;
  }
  return n;
}

// Same field: two field references with the same table, offset, type and
// size code.
bool same_field(const CodeUnit* a, int na, const CodeUnit* b, int nb) {
  const ExprNode* x = node_of(a, na);
  const ExprNode* y = node_of(b, nb);
  return x != nullptr && y != nullptr && x->code == ND_FIELD &&
         y->code == ND_FIELD && (x->oper & 0xff) == (y->oper & 0xff) &&
         x->first == y->first && x->second == y->second && x->vtype == y->vtype;
}

struct Analysis {
  int key = 0;    // existing key found (0 none)
  int flags = 0;  // 1 opposite order, 2 existing key longer, 8 length given
  int parts = 0;  // parts of the new key
  int len = 0;    // declared length word
};

// Analyses root `root` of unit u against the table's own keys.
int analyse(const FsrTable* t, const CodeUnit* u, int root, Analysis* a) {
  const ExprNode* r = node_of(u, root);
  if (r == nullptr) return seterr(E_INVALID, "keydcl");
  if (r->code == ND_KEYPART) {
    // A key named by number.
    int k = r->oper;
    if (k < 1 || k > kFsrKeys || t->kparts[k] == 0)
      return seterr(E_NOKEY, "keydcl");
    a->key = k;
    a->flags = r->vtype & 9;
    a->len = static_cast<int16_t>(r->second);
    a->parts = (a->flags & 8) != 0 && r->first >= 1 && r->first <= kKeyParts
                   ? r->first
                   : t->kparts[k];
    return 0;
  }
  Part mine[kKeyParts];
  int n = chain_parts(u, root, mine, "keydcl");
  if (n < 0) return n;
  a->parts = n;
  // The table's own keys, in key order, up to the first uploaded one.
  for (int k = 1; k <= kFsrKeys; ++k) {
    if (t->kparts[k] == 0) continue;
    if (t->kunit[k] != 0) break;
    if (t->kparent[k] >= 0) continue;
    const CodeUnit* ku = t->units[0];
    Part theirs[kKeyParts];
    int m = chain_parts(ku, t->kfirst[k], theirs, "keydcl");
    if (m < n) continue;
    bool same = true;
    int opposite = 0;
    for (int i = 0; i < n && same; ++i) {
      same = same_field(u, mine[i].expr, ku, theirs[i].expr);
      if (mine[i].desc != theirs[i].desc) ++opposite;
    }
    if (!same || (opposite != 0 && opposite != n)) continue;
    a->key = k;
    a->flags = (opposite == n && n > 0 ? 1 : 0) | (m > n ? 2 : 0);
    return 0;
  }
  return 0;
}

void val_free(TypedValue* v) {
  if (v->text != nullptr) tmg_free(v->text->zone);
  v->text = nullptr;
}

}  // namespace

int keydcl(FsrTable* t, CodeUnit* u, const uint8_t* roots, int count,
           int word, uint8_t* out) {
  if (count < 0 || count > kKeyParts) return seterr(E_BOUNDS, "keydcl");
  int chk = fsr_unit_chk(u);
  if (chk < 0) return chk;
  int slot = 0;
  for (int s = 1; s <= kFsrUnits && slot == 0; ++s)
    if (t->ucount[s] == 0) slot = s;
  if (slot == 0) return seterr(E_NOMEM, "keydcl");
  int prev = 0;
  for (int i = 0; i < count; ++i) {
    Analysis a;
    int r = analyse(t, u, roots[i], &a);
    if (r < 0) return r;
    if (a.key != 0 && a.flags == 0) {
      out[i] = static_cast<uint8_t>(a.key);
      continue;
    }
    int k = 0;
    for (int c = prev + 1; c <= kFsrKeys && k == 0; ++c)
      if (t->kparts[c] == 0) k = c;
    if (k == 0) return seterr(E_NOMEM, "keydcl");
    prev = k;
    t->kunit[k] = static_cast<uint8_t>(slot);
    t->klen[k] = static_cast<int16_t>(a.len);
    t->kparts[k] = static_cast<uint8_t>(a.parts);
    if (a.key == 0) {
      t->kfirst[k] = roots[i];
      t->kparent[k] = -1;
      t->kdir[k] = 0;
    } else {
      t->kfirst[k] = 0;
      t->kparent[k] = static_cast<int16_t>(a.key);
      t->kdir[k] = static_cast<uint8_t>(a.flags & 1);
    }
    out[i] = static_cast<uint8_t>(k);
  }
  t->uword[slot] = static_cast<int16_t>(word);
  t->ucount[slot] = static_cast<uint8_t>(count > 0 ? count : 1);
  t->units[slot] = u;
  return slot;
}

int keyrel(FsrTable* t, int slot, uint8_t* out) {
  if (slot < 1 || slot > kFsrUnits) return seterr(E_INVALID, "keyrel");
  int n = 0;
  for (int k = 1; k <= kFsrKeys; ++k) {
    if (t->kunit[k] != slot) continue;
    t->kunit[k] = 0;
    t->kfirst[k] = 0;
    t->kparts[k] = 0;
    t->kdir[k] = 0;
    t->kparent[k] = -1;
    if (out != nullptr) out[n] = static_cast<uint8_t>(k);
    ++n;
    if (t->opt[kOptKey] == k) t->opt[kOptKey] = 0;
  }
  t->uword[slot] = 0;
  t->ucount[slot] = 0;
  CodeUnit* u = t->units[slot];
  t->units[slot] = nullptr;
  int r = fre_unit(u);
  return r < 0 ? r : 0;
}

int keyroot(const FsrTable* t, int k, CodeUnit** u, int* first) {
  if (k < 1 || k > kFsrKeys) return seterr(E_NOKEY, "keyroot");
  int steps = 0;
  while (t->kparent[k] >= 0) {
    k = t->kparent[k];
    if (k < 1 || k > kFsrKeys || ++steps > kFsrKeys)
      return seterr(E_NOKEY, "keyroot");
  }
  *u = t->units[t->kunit[k]];
  *first = t->kfirst[k];
  return k;
}

int keyval(uint8_t* kv, FsrTable* t, int k, int n) {
  std::memset(kv, 0, kKeyValSize);
  CodeUnit* u = nullptr;
  int first = 0;
  int root = keyroot(t, k, &u, &first);
  if (root < 0) return root;
  if (first == 0) return 1;
  Part parts[kKeyParts];
  int m = chain_parts(u, first, parts, "keyval");
  if (m < 0) return m;
  int want = t->kparts[k];
  if (n > 0 && n < want) want = n;
  if (want > m) want = m;
  int pos = 1;
  for (int i = 0; i < want; ++i) {
    const ExprNode* p = node_of(u, parts[i].expr);
    if (p->code == ND_FIELD && tbl_ptr(p->oper & 0xff) != nullptr) {
      const uint8_t* at = nullptr;
      int size = fsr_fieldat(u, parts[i].expr, &at);
      if (size < 0) return size;
      if (kWireHead + size > kKeyValSize - pos) return seterr(E_BOUNDS, "keyval");
      kv[pos] = static_cast<uint8_t>(p->vtype - 256);
      kv[pos + 1] = static_cast<uint8_t>(p->second);
      std::memcpy(kv + pos + kWireHead, at, static_cast<size_t>(size));
      pos += kWireHead + size;
    } else {
      TypedValue v{};
      int r = fsr_eval(&v, u, parts[i].expr);
      int used = r < 0 ? r : pk_val(kv + pos, kKeyValSize - pos, &v, 0);
      val_free(&v);
      if (used < 0) return used;
      if (used == 0) return seterr(E_BOUNDS, "keyval");
      pos += used;
    }
    kv[0] = static_cast<uint8_t>(i + 1);
  }
  return pos;
}

int keycmp(FsrTable* t, int k, const uint8_t* kv, int n) {
  if (k == 0) {
    if (kv[0] == 0) return 0;
    int32_t want = static_cast<int32_t>((uint32_t{kv[3]} << 24) |
                                        (uint32_t{kv[4]} << 16) |
                                        (uint32_t{kv[5]} << 8) | kv[6]);
    return t->counter < want ? -1 : t->counter > want ? 1 : 0;
  }
  CodeUnit* u = nullptr;
  int first = 0;
  int root = keyroot(t, k, &u, &first);
  if (root < 0) return root;
  int m = kv[0];
  int lim = n > 0 ? n : t->kparts[k];
  if (lim < m) m = lim;
  if (m == 0 || first == 0) return 0;
  Part parts[kKeyParts];
  int have = chain_parts(u, first, parts, "keycmp");
  if (have < 0) return have;
  if (m > have) m = have;
  int pos = 1;
  for (int i = 0; i < m; ++i) {
    if (pos + kWireHead > kKeyValSize) return seterr(E_BOUNDS, "keycmp");
    TypedValue rec{}, val{};
    int r = fsr_eval(&rec, u, parts[i].expr);
    int used = 0;
    if (r >= 0) {
      used = up_val(&val, kv + pos, static_cast<size_t>(kKeyValSize - pos), 0);
      if (used < 0) r = used;
    }
    int c = 0;
    if (r >= 0) r = cmpval(&rec, &val, &c);
    val_free(&rec);
    val_free(&val);
    if (r < 0) return r;
    if (c != 0) return parts[i].desc != t->kdir[k] ? -c : c;
    pos += kWireHead + used;
  }
  return 0;
}

}  // namespace tmr
