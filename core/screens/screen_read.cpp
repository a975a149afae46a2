// screen_read.cpp - the records of a compiled screen read into its image,
// every word checked before it is followed.
//
// NOTES
// - A record is taken at most once (a mark per node): a chain that loops
//   back or two chains that share a record are refused, so every walk
//   ends within the node count.
// - The lists are counted first, then the arrays allocated and filled by a
//   second walk over the same, already checked, records.
#include <cstring>

#include "core/screens/screens.h"

namespace tmr {

namespace {

struct Reader {
  const CodeUnit* u;
  uint8_t* taken;  // one mark per node, 0..count
  bool bad;
};

bool node_ok(const Reader& r, int n) { return n >= 1 && n <= r.u->exp.count; }

const ExprNode* node(const Reader& r, int n) { return gtep(r.u, n); }

// Takes record n of code `code` (marks it); false when n is outside the
// pool, of another code or already taken.
bool take(Reader& r, int n, int code) {
  if (!node_ok(r, n) || node(r, n)->code != code || r.taken[n] != 0) {
    r.bad = true;
    return false;
  }
  r.taken[n] = 1;
  return true;
}

bool is_empty(const ExprNode* e) {
  return e->code == 0 && e->vtype == 0 && e->oper == 0 && e->first == 0 &&
         e->second == 0 && e->next == 0;
}

// An expression node: n within the pool (0 refused unless `optional`).
uint16_t expr(Reader& r, int n, bool optional) {
  if (n == 0 && optional) return 0;
  if (!node_ok(r, n)) r.bad = true;
  return static_cast<uint16_t>(n);
}

ScrInt integer(Reader& r, int n, bool optional) {
  ScrInt v{};
  if (n == 0 && optional) return v;
  if (n < 1 || n > r.u->ints.count) {
    r.bad = true;
    return v;
  }
  v.index = static_cast<uint16_t>(n);
  v.value = gtint(r.u, n);
  return v;
}

uint16_t ident(Reader& r, int off) {
  if (off < 1 || off > r.u->ide.count) r.bad = true;
  return static_cast<uint16_t>(off);
}

uint16_t instr(Reader& r, int n) {
  if (n > r.u->ins.count) r.bad = true;
  return static_cast<uint16_t>(n);
}

// A pair opened by expression n; with `linked` the second's next word must
// be 0 or a box, given in *box.
ScrPair pair(Reader& r, int n, bool linked, uint16_t* box) {
  ScrPair p{};
  p.first = expr(r, n, false);
  if (r.bad) return p;
  p.second = expr(r, node(r, n)->next, false);
  if (r.bad) return p;
  if (linked) {
    int b = node(r, p.second)->next;
    if (b != 0 && (!node_ok(r, b) || node(r, b)->code != kScrBox)) r.bad = true;
    *box = static_cast<uint16_t>(b);
  }
  return p;
}

// A FolderRec, the screen's own or an empty node in its place: returns the
// folder's node (0 for an empty node).
uint16_t folder(Reader& r, int n, ScrPair* pos, ScrPair* size) {
  if (!node_ok(r, n)) {
    r.bad = true;
    return 0;
  }
  const ExprNode* e = node(r, n);
  if (is_empty(e)) return 0;
  if (e->code != kScrFolder) {
    r.bad = true;
    return 0;
  }
  *pos = pair(r, e->first, false, nullptr);
  *size = pair(r, e->second, false, nullptr);
  return static_cast<uint16_t>(n);
}

ScrDecl decl(Reader& r, int n) {
  ScrDecl d{};
  if (!take(r, n, kScrDeclCode)) return d;
  const ExprNode* e = node(r, n);
  d.node = static_cast<uint16_t>(n);
  d.dim = integer(r, e->vtype, true);
  d.name = ident(r, e->oper);
  d.type = integer(r, e->first, false);
  d.length = integer(r, e->second, false);
  return d;
}

// An ExprPair: its type word (the column's leading expression) in *lead.
ScrPair expr_pair(Reader& r, int n, bool column, uint16_t* lead) {
  ScrPair p{};
  if (!take(r, n, kScrPairCode)) return p;
  const ExprNode* e = node(r, n);
  if (column) {
    *lead = expr(r, e->vtype, false);
  } else if (e->vtype != 0) {
    r.bad = true;
  }
  p.first = expr(r, e->first, false);
  p.second = expr(r, e->second, false);
  return p;
}

void field(Reader& r, int n, ScrField* f) {
  const ExprNode* e = node(r, n);
  f->node = static_cast<uint16_t>(n);
  f->exprs = expr_pair(r, e->vtype, false, nullptr);
  f->decl = decl(r, e->oper);
  f->actions = instr(r, e->second);
  if (r.bad || !take(r, e->first, kScrDeclCode)) return;
  const ExprNode* p = node(r, e->first);
  f->place = e->first;
  f->option = integer(r, p->vtype, true);
  f->pos = pair(r, p->oper, true, &f->box);
  f->formats = expr(r, p->first, false);
  f->number = integer(r, p->second, false);
}

void text(Reader& r, int n, ScrText* t) {
  const ExprNode* e = node(r, n);
  t->node = static_cast<uint16_t>(n);
  t->code = e->code;
  t->text = expr(r, e->oper, false);
  t->pos = pair(r, e->first, true, &t->box);
  if (e->code == kScrSizedText) {
    t->size = pair(r, e->vtype, false, nullptr);
    t->number = integer(r, e->second, false);
  } else {
    if (e->vtype != 0) r.bad = true;
    t->size = pair(r, e->second, false, nullptr);
  }
}

void box(Reader& r, int n, bool own, ScrBox* b) {
  const ExprNode* e = node(r, n);
  b->node = static_cast<uint16_t>(n);
  b->extra = expr(r, e->vtype, false);
  if (own && !r.bad) {
    ScrPair p{}, s{};
    folder(r, e->vtype, &p, &s);
  }
  b->pos = pair(r, e->first, true, &b->parent);
  b->size = pair(r, e->second, false, nullptr);
  if (own && b->parent != 0) r.bad = true;
  if (!own && b->parent == 0) r.bad = true;
}

void column(Reader& r, int n, ScrColumn* c) {
  const ExprNode* e = node(r, n);
  c->node = static_cast<uint16_t>(n);
  c->exprs = expr_pair(r, e->vtype, true, &c->lead);
  c->decl = decl(r, e->oper);
  c->actions = instr(r, e->second);
  if (r.bad || !take(r, e->first, kScrDeclCode)) return;
  const ExprNode* p = node(r, e->first);
  c->place = e->first;
  c->option = integer(r, p->vtype, true);
  if (p->oper != 0 || p->second != 0) r.bad = true;
  c->formats = expr(r, p->first, false);
}

// A block and its columns: the columns go to cols (when not null) from
// index `at`; returns the column count.
int block(Reader& r, int n, ScrBlock* b, ScrColumn* cols, int at) {
  const ExprNode* e = node(r, n);
  b->node = static_cast<uint16_t>(n);
  if (e->vtype != 0) r.bad = true;
  b->actions = instr(r, e->second);
  if (r.bad || !take(r, e->oper, kScrDeclCode)) return 0;
  b->name = ident(r, node(r, e->oper)->oper);
  if (!take(r, e->first, kScrPlaceCode)) return 0;
  const ExprNode* p = node(r, e->first);
  b->place = e->first;
  b->option = integer(r, p->vtype, true);
  b->pos = pair(r, p->oper, true, &b->box);
  b->number = integer(r, p->second, false);
  if (r.bad || !take(r, p->first, kScrPlaceCode)) return 0;
  const ExprNode* body = node(r, p->first);
  b->body = p->first;
  b->options = expr(r, body->vtype, false);
  b->rows = pair(r, body->first, false, nullptr);
  b->size = pair(r, body->second, false, nullptr);
  b->first_column = at;
  int count = 0;
  for (int c = body->oper; c != 0 && !r.bad; c = node(r, c)->next) {
    if (!take(r, c, kScrColumn)) break;
    ScrColumn scratch{};
    column(r, c, cols != nullptr ? &cols[at + count] : &scratch);
    ++count;
  }
  b->columns = count;
  return count;
}

// Walks a chain of records of `code` from `head`, calling fn(node, index)
// for each; returns the count (0 with r.bad on a fault).
template <typename Fn>
int chain(Reader& r, int head, int code, Fn fn) {
  int count = 0;
  for (int n = head; n != 0 && !r.bad; n = node(r, n)->next) {
    if (!take(r, n, code)) break;
    fn(n, count);
    ++count;
  }
  return count;
}

template <typename T>
T* alloc(ZoneHandle zone, int count, bool* failed) {
  if (count == 0) return nullptr;
  void* p = tmg_malloc(zone, sizeof(T) * static_cast<size_t>(count));
  if (p == nullptr) {
    *failed = true;
    return nullptr;
  }
  std::memset(p, 0, sizeof(T) * static_cast<size_t>(count));
  return static_cast<T*>(p);
}

// One walk over every record; with `img` arrays set, fills them.
void walk(Reader& r, ScreenImage* img) {
  std::memset(r.taken, 0, static_cast<size_t>(r.u->exp.count) + 1);
  int root = r.u->entry;
  if (!take(r, root, kScrRootCode)) return;
  const ExprNode* e = node(r, root);
  img->root = static_cast<uint16_t>(root);
  img->folder = folder(r, e->vtype, &img->folder_pos, &img->folder_size);
  if (r.bad || !take(r, e->next, kScrRootCode)) return;
  const ExprNode* l = node(r, e->next);
  img->lists = e->next;
  if (l->vtype != 0 || l->second != 0 || l->next != 0) {
    r.bad = true;
    return;
  }
  ScrField fs{};
  img->field_count = chain(r, e->oper, kScrField, [&](int n, int i) {
    field(r, n, img->fields != nullptr ? &img->fields[i] : &fs);
  });
  ScrText ts{};
  int sized = chain(r, e->first, kScrSizedText, [&](int n, int i) {
    text(r, n, img->texts != nullptr ? &img->texts[i] : &ts);
  });
  int plain = chain(r, e->second, kScrPlainText, [&](int n, int i) {
    text(r, n, img->texts != nullptr ? &img->texts[sized + i] : &ts);
  });
  img->text_count = sized + plain;
  ScrBox bs{};
  img->box_count = chain(r, l->oper, kScrBox, [&](int n, int i) {
    box(r, n, i == 0, img->boxes != nullptr ? &img->boxes[i] : &bs);
  });
  if (img->box_count == 0 || (img->boxes != nullptr && img->boxes[0].extra != e->vtype))
    r.bad = true;
  ScrBlock ks{};
  int columns = 0;
  img->block_count = chain(r, l->first, kScrBlock, [&](int n, int i) {
    columns += block(r, n, img->blocks != nullptr ? &img->blocks[i] : &ks, img->columns, columns);
  });
  img->column_count = columns;
}

}  // namespace

int scr_load(CodeUnit* u, const FileRef& ref) {
  return ld_ctx(u, ref, kScreenMinFormat, kScreenType);
}

const char* scr_name(const CodeUnit* u, int off) {
  if (off < 1 || off > u->ide.count) return "";
  return static_cast<const char*>(gc_item(&u->ide, off));
}

void scr_free(ZoneHandle zone, ScreenImage* img) {
  void* arrays[] = {img->boxes, img->fields, img->texts, img->blocks, img->columns};
  for (void* a : arrays)
    if (a != nullptr) tmg_memfree(zone, a);
  std::memset(img, 0, sizeof *img);
}

int scr_read(const CodeUnit* u, ZoneHandle zone, ScreenImage* out) {
  std::memset(out, 0, sizeof *out);
  if (u == nullptr) return seterr(E_INVALID, "scr_read");
  const char* name = u->name[0] != '\0' ? u->name : "scr_read";
  if (u->type != kScreenType) return seterr(E_FORMAT, name);
  uint8_t* taken = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(u->exp.count) + 1));
  if (taken == nullptr) return -err_last();
  Reader r{u, taken, false};
  ScreenImage counts{};
  walk(r, &counts);
  bool failed = false;
  if (!r.bad) {
    out->boxes = alloc<ScrBox>(zone, counts.box_count, &failed);
    out->fields = alloc<ScrField>(zone, counts.field_count, &failed);
    out->texts = alloc<ScrText>(zone, counts.text_count, &failed);
    out->blocks = alloc<ScrBlock>(zone, counts.block_count, &failed);
    out->columns = alloc<ScrColumn>(zone, counts.column_count, &failed);
    if (!failed) walk(r, out);
  }
  tmg_memfree(zone, taken);
  if (failed) {
    int e = err_last();
    scr_free(zone, out);
    return -e;
  }
  if (r.bad) {
    scr_free(zone, out);
    return seterr(E_FORMAT, name);
  }
  return 0;
}

}  // namespace tmr
