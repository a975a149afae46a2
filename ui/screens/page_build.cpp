// page_build.cpp - loading compiled screens into pages (pg_load,
// pg_build), releasing and locking them, and the page release callback.
//
// What a compiled screen yields (in the order its records are read):
//   a simple field (name, type, length, dimension n): one variable of
//   dimension n (an 8-bit text 306 is declared as 370) and n fields;
//   a block: one 16-bit variable named after it (its filled rows), one
//   field (its block field), one variable per column of the block's row
//   count, one PageColumn per column.
// The fields are then sorted into visual order (line, then column plus
// occurrence, then the field's own number); each variable gets its bits
// in the change sets in that order (a block's columns before the block
// variable), and all four sets start all ones.
#include <algorithm>
#include <cstring>

#include "core/files/files.h"
#include "core/screens/screens.h"
#include "core/units/units.h"
#include "lang/eval/eval.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

constexpr int32_t kMaxOccurs = 32767;  // occurrences of a variable, fields of a page

int g_scan_free = 0;   // where the last search for a free page stopped
int g_scan_reuse = 0;  // where the last search for a dormant page stopped

int32_t int_of(CodeUnit* u, int node) {
  if (node == 0) return 0;
  int32_t v = 0;
  if (calint(u, node, &v) < 0) {
    raz_err();
    return 0;
  }
  return v;
}

// The display format of a field: its format expression's text.
void format_of(CodeUnit* u, int node, char* out) {
  out[0] = '\0';
  if (node == 0) return;
  EvalTemp t;
  if (calchk(&t.v, u, node) < 0 || t.v.type != VT_LONGTEXT || t.v.text == nullptr) {
    raz_err();
    return;
  }
  stutoa(out, wst_buf(t.v.text), kFormatLen);
}

int decl_var(ScreenPage* p, PageVar* pv, const char* name, int type, int len, int32_t dim) {
  scr_copy(pv->name, sizeof pv->name, name);
  pv->page = p->number;
  pv->dim = dim < 1 ? 1 : dim;
  const int32_t sizes[1] = {pv->dim};
  return dcl_var(p->class_key, name, type == VT_TEXT8 ? VT_TEXTZ : type, len, sizes, nullptr, 1,
                 nullptr);
}

bool visual_less(const PageField& a, const PageField& b) {
  if (a.line != b.line) return a.line < b.line;
  if (a.col + a.occ != b.col + b.occ) return a.col + a.occ < b.col + b.occ;
  return a.extra < b.extra;
}

// Fills the page from the screen image (the second walk).
int fill(ScreenPage* p, const ScreenImage& img) {
  CodeUnit* u = &p->unit;
  int nv = 0, nf = 0;
  for (int i = 0; i < img.field_count; ++i) {
    const ScrField& f = img.fields[i];
    PageVar* pv = &p->vars[nv++];
    int32_t dim = f.decl.dim.value > 0 ? f.decl.dim.value : 1;
    int r = decl_var(p, pv, scr_name(u, f.decl.name), f.decl.type.value, f.decl.length.value, dim);
    if (r < 0) return r;
    const int32_t line = int_of(u, f.pos.first), col = int_of(u, f.pos.second);
    for (int32_t k = 0; k < dim; ++k) {
      PageField& fd = p->fields[nf++];
      fd.pv = pv;
      fd.occ = static_cast<uint16_t>(k);
      fd.node = f.node;
      fd.formats = f.formats;
      fd.page = p->number;
      fd.line = line;
      fd.col = col;
      fd.extra = f.number.value;
    }
  }
  int nc = 0;
  for (int i = 0; i < img.block_count; ++i) {
    const ScrBlock& b = img.blocks[i];
    PageBlock& pb = p->blocks[i];
    PageVar* bv = &p->vars[nv++];
    const char* bname = scr_name(u, b.name);
    int r = decl_var(p, bv, bname, VT_SHORT, 2, 1);
    if (r < 0) return r;
    int32_t rows = int_of(u, b.rows.first);
    if (rows > kMaxOccurs) return seterr(E_INDEX, bname);
    if (rows < 1) rows = 1;
    pb.cols = &p->cols[nc];
    pb.opt_node = b.options;
    pb.cur_row = 1;
    pb.cur_col = 1;
    pb.ncols = static_cast<int16_t>(b.columns);
    pb.capacity = static_cast<int16_t>(rows);
    pb.page = p->number;
    scr_copy(pb.name, sizeof pb.name, bname);
    for (int c = 0; c < b.columns; ++c) {
      const ScrColumn& sc = img.columns[b.first_column + c];
      PageColumn& pc = p->cols[nc++];
      pc.pv = &p->vars[nv++];
      r = decl_var(p, pc.pv, scr_name(u, sc.decl.name), sc.decl.type.value, sc.decl.length.value,
                   rows);
      if (r < 0) return r;
      pc.node = sc.node;
      pc.formats = sc.formats;
      pc.page = p->number;
      pc.pos = static_cast<uint8_t>(c + 1);
      format_of(u, sc.formats, pc.format);
    }
    PageField& fd = p->fields[nf++];
    fd.pv = bv;
    fd.occ = static_cast<uint16_t>(i + 1);
    fd.node = b.node;
    fd.block = static_cast<int16_t>(i + 1);
    fd.formats = b.options;
    fd.kind = kKindBlockField;
    fd.page = p->number;
    fd.line = int_of(u, b.pos.first);
    fd.col = int_of(u, b.pos.second);
    fd.extra = b.number.value;
  }
  std::stable_sort(p->fields, p->fields + p->nfields, visual_less);
  for (int f = 0; f < p->nfields; ++f) {
    PageField& fd = p->fields[f];
    fd.fmt = fd.format;
    if (fd.block != 0) p->blocks[fd.block - 1].field = static_cast<int16_t>(f + 1);
    else format_of(u, fd.formats, fd.format);
  }
  // Bits and accessors in visual order.
  int32_t off = 0;
  auto place = [&](PageVar* pv, VarAccessor acc) -> int {
    if (pv->var != nullptr) return 0;
    int r = fnd_varer(p->class_key, pv->name, &pv->var);
    if (r < 0) return r;
    pv->var->acc = acc;
    pv->bit_off = off;
    off += pv->dim / 8 + 1;
    return 0;
  };
  for (int f = 0; f < p->nfields; ++f) {
    PageField& fd = p->fields[f];
    int r = 0;
    if (fd.block != 0) {
      const PageBlock& pb = p->blocks[fd.block - 1];
      for (int c = 0; r >= 0 && c < pb.ncols; ++c) r = place(pb.cols[c].pv, scr_acc);
      if (r >= 0) r = place(fd.pv, blk_acc);
    } else {
      r = place(fd.pv, scr_acc);
    }
    if (r < 0) return r;
  }
  p->set_size = off;
  p->sets = static_cast<uint8_t*>(tmg_malloc(p->zone, static_cast<size_t>(4 * off) + 1));
  if (p->sets == nullptr) return scr_memerr("pg_build");
  std::memset(p->sets, 0xff, static_cast<size_t>(4 * off));
  return 0;
}

int screen_ref(FileRef& ref, const char* name) { return fn_build(ref, "ECR", name, "msk", "", "", nullptr); }

// The page release callback: the class released, the box closed, the
// record cleared. Never refuses.
int page_release(ZoneHandle z) {
  for (int i = 1; i <= kPages; ++i) {
    ScreenPage* p = pg_at(i);
    if (p->zone != z || p->number == 0) continue;
    if (p->class_key != 0) rel_class(p->class_key);
    if (p->box != 0) box_close(0, p->box, 0);
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    return 0;
  }
  return 0;
}

void reset_sets(ScreenPage* p) {
  set_fill(0, p->number, true);
  set_fill(2, p->number, true);
  set_fill(3, p->number, false);
}

}  // namespace

int msk_abbr(char* abbr, const char* name) {
  abbr[0] = '\0';
  FileRef ref;
  int r = screen_ref(ref, name);
  if (r < 0) return r;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return scr_memerr("pg_build");
  int slot = tmf_open(z, ref, "r");
  if (slot < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return slot;
  }
  UnitHeader h;
  r = rd_hdr(slot, &h);
  tmf_close(slot);
  tmg_free(z);
  if (r < 0) return r;
  if (h.type != kScreenType || h.subtype < 'F' || h.subtype > 'L') return seterr(E_FORMAT, name);
  scr_copy(abbr, kAbbrLen + 1, h.text);
  return 0;
}

int pg_build(PageStage* st) {
  ScreenPage* p = pg_at(st->page);
  if (p == nullptr) return seterr(E_INVALID, st->name);
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->unit.zone = st->zone;
  ini_ctx(&p->unit);
  FileRef ref;
  int r = screen_ref(ref, st->name);
  if (r >= 0) r = scr_load(&p->unit, ref);
  if (r < 0) {
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    return r;
  }
  for (int i = 1; i <= kPages; ++i) {
    ScreenPage* o = pg_at(i);
    if (i == st->page || o->number == 0 || std::strncmp(o->abbr, st->abbr, kAbbrLen) != 0) continue;
    if (tmg_iskept(o->zone) == 1) return seterr(E_PAGEKEPT, st->abbr);
    tmg_free(o->zone);
  }
  ScreenImage img{};
  r = scr_read(&p->unit, st->zone, &img);
  if (r < 0) return r;
  // Occurrences are 16-bit indexes: a dimension or a row count beyond
  // them is refused before anything is sized from it.
  int nv = 0, nf = 0, nc = img.column_count;
  for (int i = 0; i < img.field_count; ++i) {
    const int32_t dim = img.fields[i].decl.dim.value;
    if (dim < 0 || dim > kMaxOccurs || nf > kMaxOccurs) {
      r = seterr(E_INDEX, scr_name(&p->unit, img.fields[i].decl.name));
      scr_free(st->zone, &img);
      return r;
    }
    ++nv;
    nf += dim > 0 ? dim : 1;
  }
  nv += img.block_count + img.column_count;
  nf += img.block_count;
  p->vars = zalloc<PageVar>(st->zone, nv);
  p->fields = zalloc<PageField>(st->zone, nf);
  p->blocks = zalloc<PageBlock>(st->zone, img.block_count);
  p->cols = zalloc<PageColumn>(st->zone, nc);
  if (p->vars == nullptr || p->fields == nullptr || p->blocks == nullptr || p->cols == nullptr) {
    scr_free(st->zone, &img);
    return scr_memerr("pg_build");
  }
  int cls = cre_class(st->zone, st->abbr, kClassScreen, 32, nv, 1);
  if (cls < 0) {
    scr_free(st->zone, &img);
    return cls;
  }
  p->number = static_cast<uint8_t>(st->page);
  p->zone = st->zone;
  p->class_key = static_cast<uint16_t>(cls);
  p->nvars = static_cast<int16_t>(nv);
  p->nfields = static_cast<int16_t>(nf);
  p->nblocks = static_cast<int16_t>(img.block_count);
  p->ncols = static_cast<int16_t>(nc);
  scr_copy(p->name, sizeof p->name, st->name);
  scr_copy(p->abbr, sizeof p->abbr, st->abbr);
  r = fill(p, img);
  scr_free(st->zone, &img);
  if (r < 0) return r;
  // The designation table: entry 0, the page's prefix, set when a box
  // shows the page.
  p->desigs = zalloc<FieldDesig>(st->zone, 1);
  if (p->desigs == nullptr) return scr_memerr("pg_build");
  r = tmg_lock(st->zone);
  return r < 0 ? r : st->page;
}

int pg_load(PageStage* list, int count) {
  for (int i = 0; i < count; ++i) {
    PageStage& st = list[i];
    st.page = 0;
    st.zone = 0;
    if (st.abbr[0] == '\0') {
      int r = msk_abbr(st.abbr, st.name);
      if (r < 0) return r;
    } else if (st.name[0] == '\0') {
      int pg = pg_find(st.abbr, 1);
      if (pg == 0) return seterr(E_NOCLASS, st.abbr);
      scr_copy(st.name, sizeof st.name, pg_at(pg)->name);
    }
  }
  for (int pg = 1; pg <= kPages; ++pg) {
    ScreenPage* p = pg_at(pg);
    if (p->number == 0 || p->zone == 0) continue;
    for (int i = 0; i < count; ++i) {
      PageStage& st = list[i];
      if (st.page != 0 || std::strcmp(st.name, p->name) != 0 || std::strcmp(st.abbr, p->abbr) != 0)
        continue;
      if (tmg_keep(p->zone) < 0) return seterr(E_INVALID, p->name);
      st.page = pg;
      st.zone = p->zone;
      reset_sets(p);
    }
  }
  for (int i = 0; i < count; ++i) {
    PageStage& st = list[i];
    if (st.page != 0) continue;
    int pg = 0;
    for (int k = 0; k < kPages && pg == 0; ++k) {
      int c = (g_scan_free + k) % kPages + 1;
      if (pg_at(c)->number == 0) pg = c;
    }
    if (pg != 0) {
      g_scan_free = pg % kPages;
    } else {
      for (int k = 0; k < kPages && pg == 0; ++k) {
        int c = (g_scan_reuse + k) % kPages + 1;
        if (tmg_iskept(pg_at(c)->zone) != 1) pg = c;
      }
      if (pg == 0) return seterr(E_NOPAGE, st.name);
      g_scan_reuse = pg % kPages;
      tmg_free(pg_at(pg)->zone);
    }
    ZoneHandle z = tmg_new(page_release, nullptr);
    if (z == 0) return scr_memerr("pg_build");
    st.page = pg;
    st.zone = z;
    int r = pg_build(&st);
    if (r < 0) {
      if (tmg_index(z) != 0) tmg_free(z);
      std::memset(static_cast<void*>(pg_at(pg)), 0, sizeof(ScreenPage));
      st.page = 0;
      st.zone = 0;
      return r;
    }
  }
  for (int i = 0; i < count; ++i)
    if (list[i].abbr[0] != '\0') scr_copy(pg_at(list[i].page)->abbr, kAbbrLen + 1, list[i].abbr);
  return 0;
}

int pg_rel(int page, int free, int key) {
  if (page > kPages) return 0;
  const int lo = page == 0 ? 1 : page, hi = page == 0 ? kPages : page;
  for (int i = lo; i <= hi; ++i) {
    ScreenPage* p = pg_at(i);
    if (p == nullptr || p->number == 0 || p->zone == 0) continue;
    if (key != 0 && p->lock_key != key) continue;
    int r;
    if (free != 0) {
      r = tmg_free(p->zone);
    } else {
      r = tmg_unkeep(p->zone);
      p->lock_key = 0;
    }
    if (r < 0) return r;
  }
  return 0;
}

int pg_lck(int page, int key) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr) return seterr(E_INVALID, "pg_lck");
  if (p->number == 0) return seterr(E_FREEPAGE, nullptr);
  if (p->lock_key == 0) p->lock_key = static_cast<int16_t>(key);
  return 0;
}

}  // namespace tmr
