// lnk_columns.cpp - Columns: the selection of the fields that travel in
// the answers of later reads of a table (or of a Link).
//
// The selection unit of a descriptor (selunit, in the table's zone) holds
// one node per selected element - a field reference 336 (table number,
// offset, size code, type) or a whole-table node 322 (table number) -
// chained from selroot without duplicates; sellen[slot] counts the bytes
// selected of each table (the stored sizes that travel: a zero-ended
// text goes as an 8-bit text without its end byte; kSelWhole: its whole
// record), sellen[0] the largest of them.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "data/table_links/lnk_internal.h"
#include "data/table_links/table_links.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kExtended = 133;   // the keyword Extended
constexpr int kColClasses = 21;  // variant: With Mask classes

const ExprNode* node_at(const CodeUnit* u, int node) {
  return u != nullptr && node >= 1 && node <= u->exp.count ? gtep(u, node) : nullptr;
}

// The tables of a selection: the table itself, then its joined tables.
int tables_of(const FilDesc* d, int slot, int* out) {
  int n = 0;
  out[n++] = slot;
  for (int i = 0; d->lnkno != 0 && i < d->nlinked && i < kFsrLinked; ++i) out[n++] = d->linked[i];
  return n;
}

void largest(FilDesc* d, int slot) {
  int ts[1 + kFsrLinked];
  int n = tables_of(d, slot, ts);
  int big = 0;
  for (int i = 0; i < n; ++i) {
    int len = d->sellen[ts[i]];
    if (len & kSelWhole) {
      FilDesc* t = gt_fil(ts[i]);
      len = t != nullptr ? t->reclen : 0;
    }
    if (len > big) big = len;
  }
  d->sellen[0] = static_cast<int16_t>(big);
}

// Makes the selection unit of d ready and empty.
int sel_reset(FilDesc* d, int slot) {
  if (d->selunit == nullptr) {
    d->selunit = static_cast<CodeUnit*>(tmg_malloc(d->zone, sizeof(CodeUnit)));
    if (d->selunit == nullptr) return -err_last();
    std::memset(static_cast<void*>(d->selunit), 0, sizeof(CodeUnit));
  } else {
    fre_ctx(d->selunit);
  }
  d->selunit->zone = d->zone;
  ini_ctx(d->selunit);
  d->selroot = 0;
  int ts[1 + kFsrLinked];
  int n = tables_of(d, slot, ts);
  for (int i = 0; i < n; ++i) d->sellen[ts[i]] = 0;
  d->sellen[0] = 0;
  return 0;
}

// A compile context in a zone of its own, freed when it goes.
struct Compiled {
  CodeUnit u{};
  ~Compiled() {
    if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  }
};

int walk(int slot, FilDesc* d, CodeUnit* src, int chain, uint16_t* root, bool* whole);

// One variable reference: its field's elements.
int sel_var(int slot, FilDesc* d, CodeUnit* src, int node, uint16_t* root) {
  const ExprNode n = *gtep(src, node);
  int idx = nbepnx(src, n.first, 0);
  if (idx < 0) return idx;
  if (idx > 1) return err_vref(src, 0, n.oper, E_NINDEX);
  int f = isgfld(slot, src, node);
  if (f < 0) return f;
  if (f == 0) return err_vref(src, 0, n.oper, E_NOVAR);
  int fslot = f >> 8;
  FilDesc* t = gt_fil(fslot);
  const FldDesc& fd = t->fields[(f & 0xff) - 1];
  int dim = fd.dim > 0 ? fd.dim : 1;
  VarDesc* vd = nullptr;
  int r = fnd_vref(src, 0, n.oper, &vd);
  if (r < 0) return r;
  int lower = vd != nullptr && vd->ndims == 1 ? vd->lower : 0;
  int32_t first = 0, last = dim - 1;
  if (n.first != 0) {
    r = calint(src, n.first, &first);
    if (r < 0) return r;
    first -= lower;
    last = first;
    if (n.second != 0) {
      r = calint(src, n.second, &last);
      if (r < 0) return r;
      last -= lower;
    }
  }
  if (first < 0 || last >= dim || last < first) return err_vref(src, 0, n.oper, E_INDEX);
  int esize = valsiz(fd.type, fd.size);
  int type = fd.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : fd.type;
  int h = gt_filnum(fslot) & 0xff;
  for (int32_t e = first; e <= last; ++e) {
    int added = 0;
    r = add_selnode(d->selunit, ND_FIELD, h, fd.offset + esize * e, fd.size, type, root, &added);
    if (r < 0) return r;
    if (added && (d->sellen[fslot] & kSelWhole) == 0)
      d->sellen[fslot] = static_cast<int16_t>(d->sellen[fslot] + valsiz(type, fd.size));
  }
  return 0;
}

int walk(int slot, FilDesc* d, CodeUnit* src, int chain, uint16_t* root, bool* whole) {
  int steps = 0;
  for (int node = chain; node != 0 && !*whole; ++steps) {
    const ExprNode* p = node_at(src, node);
    if (p == nullptr || steps > src->exp.count) return seterr(E_INVALID, "stselect()");
    const ExprNode n = *p;
    int r = 0;
    if (n.code == ND_VAR) {
      r = sel_var(slot, d, src, node, root);
    } else if (n.code == ND_SUBEXP || n.code == ND_STR16 || n.code == ND_STR) {
      EvalTemp t;
      r = calchk(&t.v, src, node);
      if (r >= 0 && t.v.type != VT_LONGTEXT) r = seterr(E_TYPE, "Columns");
      if (r < 0) return r;
      char buf[4096] = "#";
      restostr(buf + 1, sizeof buf - 1, &t.v);
      Compiled c;
      r = ini_cmp(&c.u, 0);
      int sub = r < 0 ? r : cmp_str(&c.u, buf);
      if (sub < 0) return sub;
      r = walk(slot, d, &c.u, sub, root, whole);
    } else if (n.code == ND_CLASSREF) {
      int s = lnk_clslot(src, n.oper, "Columns");
      if (s < 0) return s;
      if (s == slot) {
        *whole = true;  // the table itself: the whole record travels
        return 0;
      }
      bool joined = false;
      for (int i = 0; d->lnkno != 0 && i < d->nlinked; ++i) joined = joined || d->linked[i] == s;
      if (!joined && !(d->lnkno != 0 && s == d->base)) {
        const ClassRef* c = gtcla(src, n.oper);
        return seterr(E_NOCLASS, nm_clref(src, c->first, c->second));
      }
      int added = 0;
      r = add_selnode(d->selunit, ND_CLASSREF, gt_filnum(s) & 0xff, 0, 0, 0, root, &added);
      d->sellen[s] = static_cast<int16_t>(kSelWhole);
    } else {
      return seterr(E_INVALID, "stselect()");
    }
    if (r < 0) return r;
    largest(d, slot);
    node = n.next;
  }
  return 0;
}

// The fields of the table and its joined tables named like the variables
// of the classes of the chain (each node's code is its class reference).
int sel_cla(int slot, FilDesc* d, CodeUnit* u, int chain, uint16_t* root) {
  int ts[1 + kFsrLinked];
  int nt = tables_of(d, slot, ts);
  for (int node = chain; node != 0; node = gtep(u, node)->next) {
    int cls = res_clref(u, gtep(u, node)->code, 0);
    if (cls < 0) return cls;
    if (cls == 0) return seterr(E_NOCLASS, "Columns");
    for (int i = 0; i < nt; ++i) {
      FilDesc* t = gt_fil(ts[i]);
      if (t == nullptr) continue;
      int h = gt_filnum(ts[i]) & 0xff;
      for (int f = 0; f < t->nfields; ++f) {
        const FldDesc& fd = t->fields[f];
        VarDesc* vd = nullptr;
        if (fnd_var(cls, fd.name, &vd) != 1 || vd == nullptr || vd->ndims > 1) continue;
        raz_err();
        int dim = fd.dim > 0 ? fd.dim : 1;
        int start = vd->ndims == 1 ? vd->lower : 0;
        int count = vd->dim > 0 ? vd->dim : 1;
        if (start < 0) start = 0;
        if (start + count > dim) count = dim - start;
        int esize = valsiz(fd.type, fd.size);
        int type = fd.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : fd.type;
        for (int e = start; e < start + count; ++e) {
          int added = 0;
          int r = add_selnode(d->selunit, ND_FIELD, h, fd.offset + esize * e, fd.size, type, root,
                              &added);
          if (r < 0) return r;
          if (added && (d->sellen[ts[i]] & kSelWhole) == 0)
            d->sellen[ts[i]] = static_cast<int16_t>(d->sellen[ts[i]] + valsiz(type, fd.size));
        }
      }
      largest(d, slot);
    }
  }
  return 0;
}

// One element of a field of table fslot.
int sel_elem(FilDesc* d, int fslot, const FldDesc& fd, int e, uint16_t* root) {
  const int esize = valsiz(fd.type, fd.size);
  const int type = fd.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : fd.type;
  int added = 0;
  int r = add_selnode(d->selunit, ND_FIELD, gt_filnum(fslot) & 0xff, fd.offset + esize * e, fd.size,
                      type, root, &added);
  if (r < 0) return r;
  if (added && (d->sellen[fslot] & kSelWhole) == 0)
    d->sellen[fslot] = static_cast<int16_t>(d->sellen[fslot] + valsiz(type, fd.size));
  return 0;
}

// Every variable node of u that is a field of the table (or of one of its
// joined tables); the program's own variables are left out.
int sel_refs(int slot, FilDesc* d, CodeUnit* u, uint16_t* root) {
  for (int node = 1; u != nullptr && node <= u->exp.count; ++node) {
    if (gtep(u, node)->code != ND_VAR) continue;
    int f = isgfld(slot, u, node);
    if (f < 0) return f;
    if (f == 0) continue;
    int r = sel_var(slot, d, u, node, root);
    if (r < 0) return r;
  }
  largest(d, slot);
  return 0;
}

int send_sel(FilDesc* d, int slot) {
  uint8_t sizes[kSizeTable];
  int big = 0;
  TabBody tb;
  int r = sec_siz(d->selunit, sizes, &big);
  if (r >= 0) r = tab_cresel(&tb, d->kind, sizes, d->selroot, d->selext, d->lnkno);
  if (r >= 0) r = lnk_send(d, gt_filnum(slot) & 0xff, tb, d->selunit, sizes, big);
  return r < 0 ? r : 0;
}

}  // namespace

int add_selnode(CodeUnit* u, int code, int tnum, int offset, int size, int vtype, uint16_t* root,
                int* added) {
  *added = 0;
  int r = addepnx(u, root, code, tnum, offset, size, vtype);
  if (r > 0) *added = 1;
  return r;
}

int stselect(int slot, CodeUnit* src, int chain) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (d->selunit == nullptr) {
    int r = sel_reset(d, slot);
    if (r < 0) return r;
  }
  uint16_t root = static_cast<uint16_t>(d->selroot);
  bool whole = false;
  int r = walk(slot, d, src, chain, &root, &whole);
  if (r < 0 || whole) {
    sel_reset(d, slot);
    return r < 0 ? r : 0;
  }
  d->selroot = root;
  return root;
}

int end_colsel(int slot) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (d->selroot <= 0) return 0;
  int r = lnk_byte(d, gt_filnum(slot) & 0xff, TT_DELSEL, d->lnkno);
  if (d->selunit != nullptr) fre_ctx(d->selunit);
  d->selroot = 0;
  d->selext = 0;
  return r;
}

int fin_sel(int slot) {
  end_colsel(slot);
  raz_err();
  return 0;
}

int def_sel(int slot, CodeUnit* u, int key) {
  int r = end_colsel(slot);
  if (r < 0) return r;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  r = sel_reset(d, slot);
  if (r < 0) return r;
  uint16_t root = 0;
  r = sel_refs(slot, d, u, &root);
  const FilKey* k = key >= 1 && key <= kKeyParts ? d->keyptr[key] : nullptr;
  for (int p = 0; r >= 0 && k != nullptr && p < k->nparts && p < kKeyParts; ++p) {
    if (k->field[p] >= 1 && k->field[p] <= d->nfields) {
      const FldDesc& fd = d->fields[k->field[p] - 1];
      const int dim = fd.dim > 0 ? fd.dim : 1;
      const int e = k->elem[p] >= 0 && k->elem[p] < dim ? k->elem[p] : 0;
      r = sel_elem(d, slot, fd, e, &root);
      if (r >= 0) largest(d, slot);
    } else if (k->node[p] != 0) {
      // An expression part: the fields its unit refers to.
      const int ui = d->kunit_idx[key];
      CodeUnit* ku = ui >= 0 && ui < kFilKeyUnits ? d->kunit[ui] : nullptr;
      r = sel_refs(slot, d, ku, &root);
    }
  }
  if (r < 0) {
    sel_reset(d, slot);
    return r;
  }
  d->selroot = root;
  d->selext = 0;
  if (root >= 1) {
    r = send_sel(d, slot);
    if (r < 0) return r;
  }
  return 0;
}

int columns_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int slot = lnk_clslot(u, ins.op1, "Columns");
  if (slot < 0) return slot;
  if (ins.op2 == 0) {
    int r = end_colsel(slot);
    return r < 0 ? r : ins.next;
  }
  int r = end_colsel(slot);
  if (r < 0) return r;
  FilDesc* d = gt_fil(slot);
  r = sel_reset(d, slot);
  if (r < 0) return r;
  if (ins.variant == kColClasses) {
    int count = 0;
    for (int n = ins.op2; n != 0; n = gtep(u, n)->next)
      if (n < 1 || n > u->exp.count || ++count > kColClassMax) return seterr(E_PARAMS, "Columns");
    uint16_t root = 0;
    r = sel_cla(slot, d, u, ins.op2, &root);
    if (r >= 0) r = root;
  } else {
    r = stselect(slot, u, ins.op2);
  }
  if (r < 0) {
    sel_reset(d, slot);
    return r;
  }
  d->selroot = r;
  d->selext = ins.op3 == kExtended ? 1 : 0;
  if (d->selroot >= 1) {
    r = send_sel(d, slot);
    if (r < 0) return r;
  }
  return ins.next;
}

}  // namespace tmr
