// where_dkey.cpp - dynamic keys: key lists declared at run time (Order By)
// over an open table, put in force in place of its own keys.
//
// Dynamic key s (1..32) of a table: d->kunit[s] the unit uploaded for it
// (in the table's zone), d->kunit_keys[s] its descriptors, d->kstate[s]
// the key-unit slot the server answered (0: the server keeps none),
// d->kstate[33 + s] the number of descriptors. Entry 0 of each is the
// description's own keys.
//
// NOTES
// - A key-unit slot the server gave is released on the server whenever
//   the key is not kept (a failure after the declaration, del_grakey), so
//   the server's 32 slots never leak.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "data/where/where_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kStateCount = 33;  // kstate[33 + s]: descriptors of key s

// Table command 16 for key-unit slot `ks`.
int rel_srv(FilDesc* d, int h, int ks) {
  TabBody tb;
  int r = tab_byte(&tb, d->kind, TT_KEYREL, ks);
  if (r >= 0) r = w_req(d->conn, h, tb.b, tb.n);
  if (r >= 0) r = fsrsta(d->conn, d->kind);
  return r < 0 ? r : 0;
}

void free_unit(ZoneHandle zone, CodeUnit* u) {
  if (u == nullptr) return;
  fre_ctx(u);
  tmg_memfree(zone, u);
}

// Puts dynamic key s (0: the table's own keys) in force.
void key_use(FilDesc* d, int s) {
  for (int k = 1; k <= kKeyParts; ++k) {
    d->keyptr[k] = nullptr;
    d->kunit_idx[k] = 0;
  }
  int n = 0;
  if (s == 0) {
    n = d->nkeys < kKeyParts ? d->nkeys : kKeyParts;
    for (int k = 0; k < n; ++k) d->keyptr[k + 1] = &d->keys[k];
  } else {
    n = d->kstate[kStateCount + s];
    for (int k = 0; k < n; ++k) {
      d->keyptr[k + 1] = &d->kunit_keys[s][k];
      d->kunit_idx[k + 1] = static_cast<int16_t>(s);
    }
  }
  d->nbind = static_cast<uint8_t>(n);
  d->currind = n > 0 ? 1 : 0;
  d->currlen = 0;
}

// One part of an Order By list.
struct Part {
  const char* name = "";  // a key name, or ""
  int exprs = 0;          // first key expression of src (0: a key by name)
  CodeUnit* src = nullptr;
  int desc = 0;           // written descending (a key by name)
  int count = 0;          // part count expression (a key by name), 0 none
};

// The field number (1-based) and element of a field reference node of
// the table itself, 0 when it names no whole element of a field.
int node_field(const FilDesc* d, int h, const ExprNode* n, int* elem) {
  if (n->code != ND_FIELD || (n->oper & 0xff) != h) return 0;
  for (int f = 0; f < d->nfields; ++f) {
    const FldDesc& fd = d->fields[f];
    int esize = valsiz(fd.type, fd.size);
    int dim = fd.dim > 0 ? fd.dim : 1;
    if (esize <= 0 || n->first < fd.offset || n->first >= fd.offset + esize * dim) continue;
    if ((n->first - fd.offset) % esize != 0 || n->second != fd.size) return 0;
    *elem = (n->first - fd.offset) / esize;
    return f + 1;
  }
  return 0;
}

// Fills descriptor k from the key chain `root` of nu.
int fill_desc(const FilDesc* d, int h, CodeUnit* nu, int root, FilKey* k) {
  int p = 0;
  for (int node = root; node != 0; node = gtep(nu, node)->next) {
    if (p >= kKeyParts) return seterr(E_INVALID, "grakey");
    const ExprNode* n = gtep(nu, node);
    int expr = node;
    if (n->code == ND_DESC) {
      k->desc_part[p] = 1;
      expr = n->first;
    }
    const ExprNode* e = gtep(nu, expr);
    int elem = 0;
    int f = node_field(d, h, e, &elem);
    k->field[p] = static_cast<int16_t>(f);
    k->elem[p] = static_cast<int16_t>(elem);
    k->node[p] = static_cast<int16_t>(f != 0 ? 0 : expr);
    k->ptype[p] = static_cast<int16_t>(e->code == ND_FIELD ? e->vtype : 0);
    k->psize[p] = static_cast<int16_t>(e->code == ND_FIELD ? e->second : 0);
    ++p;
  }
  if (p == 0) return seterr(E_INVALID, "grakey");
  k->nparts = static_cast<int16_t>(p);
  k->rdlen = static_cast<int16_t>(p);
  return 0;
}

// A text compiled as an order list ("*" form) into c.
struct Compiled {
  CodeUnit u{};
  ~Compiled() {
    if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  }
};

// The parts of list node `list`. Returns their count or an error.
int parts_of(CodeUnit* src, int list, Part* parts, Compiled* c) {
  const ExprNode* n = whr_node(src, list);
  if (n == nullptr) return seterr(E_INVALID, "grakey");
  int count = 0;
  if (n->code == ND_KEYPART) {
    for (int node = list; node != 0; node = whr_node(src, node)->next) {
      const ExprNode* p = whr_node(src, node);
      if (p == nullptr || p->code != ND_KEYPART) return seterr(E_INVALID, "grakey");
      if (count >= kDynParts) return seterr(E_INVALID, "grakey");
      Part& part = parts[count++];
      part.src = src;
      part.name = whr_ide(src, p->oper);
      part.exprs = p->first;
      // "Key name Desc (n)" given as a part: direction and part count.
      if (p->first == 0) {
        part.desc = p->vtype == ST_DESC ? 1 : 0;
        part.count = p->second;
      }
    }
    return count;
  }
  if (n->code == ND_ORDERWITH) {
    parts[0].src = src;
    parts[0].name = whr_ide(src, n->oper);
    parts[0].exprs = n->first;
    return 1;
  }
  // A text: compiled as an order list.
  EvalTemp t;
  int r = calchk(&t.v, src, list);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_INVALID, "grakey");
  char buf[4096];
  restostr(buf, sizeof buf, &t.v);
  r = ini_cmp(&c->u, 0);
  if (r < 0) return r;
  int root = cmp_str(&c->u, (std::string("*") + buf).c_str());
  if (root < 0) return root;
  if (root == 0) return 0;
  parts[0].src = &c->u;
  parts[0].exprs = root;
  return 1;
}

}  // namespace

int grakey(int slot, CodeUnit* src, int list) {
  if (list == 0) return 0;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int s = 0;
  for (int i = 1; i <= kDynKeys && s == 0; ++i)
    if (d->kunit[i] == nullptr && d->kunit_keys[i] == nullptr) s = i;
  if (s == 0) return seterr(E_NOMEM, d->abbr);
  Part parts[kDynParts];
  Compiled compiled;
  int n = parts_of(src, list, parts, &compiled);
  if (n <= 0) return n;
  int h = whr_handle(slot);
  ZoneHandle zone = d->zone;
  auto* keys = static_cast<FilKey*>(tmg_malloc(zone, sizeof(FilKey) * static_cast<size_t>(n)));
  auto* nu = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
  if (keys == nullptr || nu == nullptr) {
    if (keys != nullptr) tmg_memfree(zone, keys);
    if (nu != nullptr) tmg_memfree(zone, nu);
    return -err_last();
  }
  std::memset(static_cast<void*>(keys), 0, sizeof(FilKey) * static_cast<size_t>(n));
  std::memset(static_cast<void*>(nu), 0, sizeof *nu);
  nu->zone = zone;
  ini_ctx(nu);
  int roots[kDynParts] = {};
  int r = 0;
  for (int i = 0; i < n && r >= 0; ++i) {
    Part& p = parts[i];
    FilKey& k = keys[i];
    std::snprintf(k.name, sizeof k.name, "%.12s", p.name);
    if (p.exprs != 0) {
      r = tr_lst(nu, slot, p.src, p.exprs, 0);
      if (r >= 0) roots[i] = r;
      if (r >= 0) r = fill_desc(d, h, nu, roots[i], &k);
      continue;
    }
    int kk = whr_keyof(d, p.name);
    if (kk == 0) {
      r = seterr(E_NOKEY, p.name);
      break;
    }
    k = *d->keyptr[kk];
    std::snprintf(k.name, sizeof k.name, "%.12s", p.name);
    int flags = p.desc;
    int32_t count = 0;
    if (p.count != 0) {
      EvalTemp t;
      int c = ana_wher(nu, slot, p.src, p.count, &t.v);
      if (c > 0) c = seterr(E_SYNTAX, "grakey");
      if (c >= 0) c = exintg(&t.v, &count);
      if (c < 0) {
        r = c;
        break;
      }
      if (count >= 1 && count <= kKeyParts) {
        flags |= 8;
        if (count < k.nparts) k.nparts = static_cast<int16_t>(count);
        k.rdlen = k.nparts;
      }
    }
    if (p.desc) k.desc = static_cast<uint8_t>(k.desc ^ 1);
    r = newep(nu, ND_KEYPART, k.srvkey, (flags & 8) != 0 ? count : 0, 0, flags, 0);
    if (r >= 0) roots[i] = r;
  }
  for (int i = 0; i < n && r >= 0; ++i)
    if (roots[i] <= 0 || roots[i] > kRootByteMax) r = seterr(E_INVALID, "grakey");
  uint8_t ids[kKeyParts] = {};
  int ks = r < 0 ? r : snd_keys(d, h, nu, roots, n, ids);
  if (ks > 0) {
    for (int i = 0; i < n && r >= 0; ++i)
      if (ids[i] == 0) r = seterr(E_INVALID, "grakey");
  }
  if (ks < 0 || r < 0) {
    int err = ks < 0 ? ks : r;
    if (ks > 0) rel_srv(d, h, ks);  // the first error stays the one recorded
    free_unit(zone, nu);
    tmg_memfree(zone, keys);
    return err;
  }
  for (int i = 0; i < n; ++i)
    if (ids[i] != 0) keys[i].srvkey = ids[i];
  d->kunit[s] = nu;
  d->kunit_keys[s] = keys;
  d->kstate[s] = static_cast<int16_t>(ks);
  d->kstate[kStateCount + s] = static_cast<int16_t>(n);
  key_use(d, s);
  return s;
}

int del_grakey(int slot, int dkey) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (dkey < 1 || dkey > kDynKeys) return seterr(E_INVALID, "del_grakey");
  if (d->kunit[dkey] == nullptr && d->kunit_keys[dkey] == nullptr) return 0;
  free_unit(d->zone, d->kunit[dkey]);
  if (d->kunit_keys[dkey] != nullptr) tmg_memfree(d->zone, d->kunit_keys[dkey]);
  int ks = d->kstate[dkey];
  d->kunit[dkey] = nullptr;
  d->kunit_keys[dkey] = nullptr;
  d->kstate[dkey] = 0;
  d->kstate[kStateCount + dkey] = 0;
  int r = ks > 0 ? rel_srv(d, whr_handle(slot), ks) : 0;
  int top = 0;
  for (int i = kDynKeys; i >= 1 && top == 0; --i)
    if (d->kunit_keys[i] != nullptr) top = i;
  key_use(d, top);
  return r;
}

int fnd_key(int slot, const char* name) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) {
    raz_err();
    return 0;
  }
  return whr_keyof(d, name);
}

int fnd_dkey(int slot, const char* name) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int k = whr_keyof(d, name);
  if (k == 0) return seterr(E_NOKEY, name);
  return d->keyptr[k]->srvkey;
}

}  // namespace tmr
