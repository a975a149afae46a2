// sql_formula.cpp - the formula slots of an SQL table: DRV_FRMATT with the
// normalisation of its condition, DRV_FRMDET, the release of a link's
// formulas and keys, and fsrexe (the assignments of a row-by-row rewrite).
//
// Normalisation walks the top-level And chain of a condition:
//   field op constant (either side)  -> comparison chain (field on the left)
//   read condition, exact mode (5-9) -> exact read condition chain
//   read condition, other mode       -> the one inexact read condition
//   anything else                    -> remaining conjuncts
// A conjunct that finds its chain full is counted as unlisted: it never
// reaches the Where clause and keeps the statement row by row.
// The unit itself is not changed: the row test (fsrtst) still evaluates the
// whole condition, so the chains only steer the Where pre-selection.
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

constexpr int kAnd = 266;

bool is_cmp(int code) { return code >= 267 && code <= 272; }
bool is_const(int code) {
  return code == 302 || code == 303 || code == 306 || code == 307 || code == 378;
}

// The mirrored comparison: > and <, >= and <= exchanged.
int mirror(int op) {
  switch (op) {
    case 267: return 269;
    case 268: return 270;
    case 269: return 267;
    case 270: return 268;
    default: return op;
  }
}

struct Walk {
  SqlFrm* f;
  int steps;
};

int walk(Walk& w, const CodeUnit* u, int node) {
  if (++w.steps > kFsrDepthMax) return seterr(E_INVALID, "woptan");
  const ExprNode* n = sql_node(u, node);
  if (n == nullptr) return seterr(E_INVALID, "woptan");
  SqlFrm* f = w.f;
  if (n->code == kAnd) {
    int r = walk(w, u, n->first);
    return r < 0 ? r : walk(w, u, n->second);
  }
  if (n->code == ND_PROCCALL) f->calls = 1;
  if (is_cmp(n->code)) {
    const ExprNode* a = sql_node(u, n->first);
    const ExprNode* b = sql_node(u, n->second);
    if (a != nullptr && b != nullptr && f->ncmp < kSqlChain) {
      if (a->code == ND_FIELD && is_const(b->code)) {
        f->cmp[f->ncmp] = static_cast<uint16_t>(node);
        f->cmpop[f->ncmp++] = static_cast<uint8_t>(n->code - 256);
        return 0;
      }
      if (b->code == ND_FIELD && is_const(a->code)) {
        f->cmp[f->ncmp] = static_cast<uint16_t>(node);
        f->cmpop[f->ncmp++] = static_cast<uint8_t>(mirror(n->code) - 256);
        return 0;
      }
    }
  }
  if (n->code == ND_KEYCMP) {
    int mode = n->oper & kModeMask;
    if ((mode_bits(mode) & kMbNeedKey) != 0) {
      if (f->nexact < kSqlChain) {
        f->exact[f->nexact++] = static_cast<uint16_t>(node);
        return 0;
      }
    } else {
      if (f->inexact != 0) return seterr(E_SYNTAX, "woptan");
      f->inexact = static_cast<uint16_t>(node);
      return 0;
    }
  }
  if (f->nrest >= kSqlChain) {
    ++f->unlisted;
    return 0;
  }
  f->rest[f->nrest++] = static_cast<uint16_t>(node);
  return 0;
}

}  // namespace

int sql_normalise(SqlTable* st, int n) {
  SqlFrm* f = &st->frm[n];
  const FsrFormula& slot = st->fsr->frm[n];
  *f = SqlFrm{};
  f->used = 1;
  f->link = slot.link;
  f->unit = slot.unit;
  Walk w{f, 0};
  return walk(w, slot.unit, slot.cond);
}

int sql_frmatt(int h, CodeUnit* u, int root, int link) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  int n = fsratt(st->fsr, u, root, link);
  if (n <= 0) return n;
  int r = sql_normalise(st, n);
  if (r < 0) {
    fsrdet(st->fsr, n);
    st->frm[n] = SqlFrm{};
    return r;
  }
  return n;
}

int sql_frmdet(int h, int slot) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  int r = fsrdet(st->fsr, slot);
  if (r >= 0 && slot >= 1 && slot <= kFsrFormulas) st->frm[slot] = SqlFrm{};
  return r;
}

int sql_linkrel(SqlTable* st, int link) {
  FsrTable* t = st->fsr;
  for (int n = 1; n <= kFsrFormulas; ++n)
    if (t->frm[n].unit != nullptr && t->frm[n].link == link) {
      fsrdet(t, n);
      st->frm[n] = SqlFrm{};
    }
  for (int s = 1; s <= kFsrUnits; ++s)
    if (t->units[s] != nullptr && t->uword[s] == link && link != 0) keyrel(t, s, nullptr);
  return 0;
}

int sql_exact(SqlTable* st, int link) {
  for (int n = 1; n <= kFsrFormulas; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || (f.link != 0 && f.link != link)) continue;
    if (f.nrest != 0 || f.nexact != 0 || f.inexact != 0 || f.unlisted != 0) return 0;
  }
  return 1;
}

int sql_rowtest(SqlTable* st, int link) { return fsrtst(st->fsr, link); }

// fsrexe: the assignments go to a work copy of the record; the record
// takes it only when every assignment of the chain succeeded.
int fsrexe(SqlTable* st, CodeUnit* u, int first) {
  FsrTable* t = st->fsr;
  auto* work = static_cast<uint8_t*>(tmg_malloc(st->zone, static_cast<size_t>(t->reclen) + 1));
  if (work == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "fsrexe");
  std::memcpy(work, t->rec, static_cast<size_t>(t->reclen));
  int r = 0;
  int node = first;
  for (int steps = 0; node != 0 && r >= 0; ++steps) {
    const ExprNode* a = sql_node(u, node);
    if (a == nullptr || steps > kFsrDepthMax) {
      r = seterr(E_INVALID, "fsrexe");
      break;
    }
    const ExprNode* target = sql_node(u, a->first);
    if (a->code != 255 || target == nullptr || target->code != ND_FIELD) {
      r = seterr(E_NOTAVAIL, "fsrexe");
      break;
    }
    if ((target->oper & 0xff) != st->handle) {
      r = seterr(E_INVALID, "fsrexe");
      break;
    }
    int len = valsiz(target->vtype, target->second);
    if (len <= 0 || target->first + len > t->reclen) {
      r = seterr(E_INVALID, "fsrexe");
      break;
    }
    // The expression sees the record as it was before the chain.
    TypedValue v{}, cur{};
    r = evafsr(&v, u, a->second);
    if (r >= 0 && a->vtype != 0) {
      r = ld_val(&cur, t->rec + target->first, target->vtype, target->second, 0);
      if (r >= 0) {
        switch (a->vtype) {
          case '+': r = val_add(&cur, &v); break;
          case '-': r = val_sub(&cur, &v); break;
          case '*': r = val_mul(&cur, &v); break;
          case '/': r = val_div(&cur, &v); break;
          default: r = seterr(E_NOTAVAIL, "fsrexe"); break;
        }
        if (r >= 0) r = asgval(&v, &cur);
      }
    }
    if (r >= 0) r = st_val(work + target->first, target->vtype, target->second, &v, 0);
    if (v.text != nullptr) tmg_free(v.text->zone);
    if (cur.text != nullptr) tmg_free(cur.text->zone);
    node = a->next;
  }
  if (r >= 0) std::memcpy(t->rec, work, static_cast<size_t>(t->reclen));
  tmg_memfree(st->zone, work);
  return r < 0 ? r : 0;
}

}  // namespace tmr
