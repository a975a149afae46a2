// tab_file.cpp - the File statement: the open requests built from the
// table items, the From forms (system commands, variables, a nested
// table), the clauses, and the opening with its levels.
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/virtual_tables/virtual_tables.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Value of a From item's vtype that selects the system-command form in ini_fio. kFromVariable
// selects a table over variables, and any other value a nested table list.
constexpr int kFromSystem = 90;    // type word of the system-command form
constexpr int kFromVariable = ST_VARIABLE;
// Text size used when a declaration gives none, or gives 0.
constexpr int kTextDefault = 30;
constexpr int kMaxFields = 1024;  // fields of a table made from a list

// The fields and field names of the requests being built: they live
// until the next File statement (the open copies them).
std::vector<std::vector<FldDesc>> g_fields;
// The outer vectors are cleared at the start of each opfil_i. Because the requests point into the
// inner vectors, the previous statement's field arrays stop being valid at that point.
std::vector<std::vector<std::array<char, 16>>> g_names;

// n of 0 or below gives null, so the 0 that ends a chain also ends every walk here.
const ExprNode* node(CodeUnit* u, int n) { return n > 0 ? tab_node(u, n) : nullptr; }

// The node after n in its chain, 0 at its end or for a bad number.
int next_node(CodeUnit* u, int n) {
  const ExprNode* e = node(u, n);
  return e != nullptr ? e->next : 0;
}

// The columns of a From item, as the compiler writes them: its second
// argument chains the column list (declarations for a table over
// variables, variable references for a system command), then the Where
// condition and the order of the item, if any. The number of columns;
// *clauses the first node after them (0 when none).
int from_columns(CodeUnit* u, int first, int kind, int* clauses) {
  // The scan stops at the first node that is not a column, and that node becomes *clauses. For
  // example, a chain of var, var, Where gives 2 and the Where node. Going over kMaxFields returns
  // the error before *clauses is set.
  int count = 0;
  int c = first;
  for (; c != 0; c = next_node(u, c)) {
    const ExprNode* n = node(u, c);
    if (n == nullptr) break;
    bool column = kind == TK_VIRTUAL
                      ? n->code == 0 && node(u, n->second) != nullptr && node(u, n->second)->code == ND_VAR
                      : n->code == ND_VAR;
    if (!column) break;
    if (++count > kMaxFields) return seterr(E_BOUNDS, "File");
  }
  *clauses = c;
  return count;
}

// The abbreviation of class reference `clref` into abbr[5].
int clref_abbr(CodeUnit* u, int clref, char abbr[5]) {
  abbr[0] = '\0';
  // With no class reference, abbr stays empty and this succeeds; otherwise at most 4 characters of
  // the name are kept.
  if (clref == 0) return 0;
  const char* name = "";
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  std::snprintf(abbr, 5, "%.4s", name);
  return 0;
}

bool is_order(const ExprNode* e) {
  return e->code == ND_ORDERWITH || e->code == ND_KEYPART;
}

// The name and abbreviation of a plain item.
int plain_item(CodeUnit* u, const ExprNode* e, FilOpen* req) {
  int r = clref_abbr(u, e->first, req->abbr);
  if (r < 0) return r;
  // Only an ND_ITEM carrying a name expression sets the name. A type error from calstr is reported
  // again under the name "File".
  if (e->code == ND_ITEM && e->oper != 0) {
    char name[256];
    r = calstr(name, sizeof name, u, e->oper);
    if (r < 0) return r == -E_TYPE ? seterr(E_TYPE, "File") : r;
    std::snprintf(req->name, sizeof req->name, "%s", name);
  }
  if (req->name[0] == '\0' && req->abbr[0] == '\0') return seterr(E_INVALID, "file_i");
  return 0;
}

}  // namespace

// Builds one field descriptor from a declaration node whose second argument is the variable: the
// name is cut to 12 characters, the type comes from the declaration and memset zeroes everything
// not set.
int stvaran(CodeUnit* u, int n, FldDesc* f) {
  const ExprNode* e = node(u, n);
  if (e == nullptr) return seterr(E_INVALID, "stvaran");
  std::memset(f, 0, sizeof *f);
  const ExprNode* var = node(u, e->second);
  if (var == nullptr || var->code != ND_VAR) return seterr(E_INVALID, "stvaran");
  int kind = 0;
  const char* cname = "";
  const char* vname = "";
  int r = inf_vref(u, 0, var->oper, &kind, &cname, &vname, nullptr);
  if (r < 0) return r;
  std::snprintf(f->name, sizeof f->name, "%.12s", vname);
  f->type = static_cast<int16_t>(e->vtype);
  // Indexes: at most one; an upper bound gives the element count.
  int count = 1;
  // One index at most: its value becomes first and dims becomes 1. An upper bound gives the count
  // hi - lo + 1, e.g. 1..10 gives 10; a bound below lo is E_INDEX. Without an upper bound the
  // count stays 1.
  if (var->first != 0) {
    const ExprNode* ix = node(u, var->first);
    if (ix != nullptr && ix->next != 0) return seterr(E_NINDEX, "stvaran");
    int32_t lo = 0;
    r = calint(u, var->first, &lo);
    if (r < 0) return r;
    f->first = static_cast<int16_t>(lo);
    f->dims = 1;
    if (var->second != 0) {
      const ExprNode* ub = node(u, var->second);
      if (ub != nullptr && ub->code != 0) {
        int32_t hi = 0;
        r = calint(u, var->second, &hi);
        if (r < 0) return r;
        count = hi - lo + 1;
        if (count < 1) return seterr(E_INDEX, "stvaran");
      }
    }
  }
  f->dim = static_cast<int16_t>(count);
  if (f->type == VT_TEXT8 || f->type == VT_TEXTZ || f->type == VT_TEXT16) {
    int32_t size = kTextDefault;
    // A size expression counts only when the variable's vtype is neither 0 nor 1, names a node,
    // and differs from the declaration's own vtype; otherwise the size is 30.
    if (var->vtype != 0 && var->vtype != 1 && node(u, var->vtype) != nullptr &&
        e->vtype != var->vtype) {
      r = calint(u, var->vtype, &size);
      if (r < 0) return r;
      if (size < 0 || size > 255) return seterr(E_BOUNDS, "stvaran");
      if (size == 0) size = kTextDefault;
    }
    f->size = static_cast<uint8_t>(size);
  } else if (f->type == VT_DATE) {
    f->size = 3;
  }
  return 0;
}

// Every column must be a variable or system variable and is passed by reference. An end record
// closes the list handed to vtb_put, and its handle goes into req->vars. The return value counts
// the variables without that end record.
int crevtb(CodeUnit* u, int chain, FilOpen* req) {
  std::vector<ArgRec> args;
  for (int n = chain; n != 0;) {
    const ExprNode* e = node(u, n);
    if (e == nullptr || (e->code != ND_VAR && e->code != ND_SYSVAR))
      return seterr(E_INVALID, "crevtb");
    if (args.size() >= static_cast<size_t>(kMaxFields)) return seterr(E_BOUNDS, "crevtb");
    ArgRec a{};
    int r = rg_vref(u, n, &a);
    if (r < 0) return r;
    a.mode = kArgByRef;
    args.push_back(a);
    n = e->next;
  }
  ArgRec end{};
  end.mode = kArgEnd;
  args.push_back(end);
  int h = vtb_put(args.data());
  if (h < 0) return h;
  req->vars = h;
  return static_cast<int>(args.size()) - 1;
}

int ini_fio(CodeUnit* u, int n, FilOpen* req, ZoneHandle zone) {
  const ExprNode* e = node(u, n);
  if (e == nullptr) return seterr(E_INVALID, "ini_fio");
  (void)zone;
  if (e->vtype == kFromSystem) {
    char cmd[256];
    int r = calstr(cmd, sizeof cmd, u, e->oper);
    if (r < 0) return r == -E_TYPE ? seterr(E_TYPE, "File") : r;
    req->kind = TK_SYSCMD;
    std::snprintf(req->name, sizeof req->name, "%s", cmd);
    return 0;
  }
  if (e->vtype == kFromVariable) {
    req->kind = TK_VIRTUAL;
    std::snprintf(req->name, sizeof req->name, "tmpname");
    int r = crevtb(u, e->oper, req);
    return r < 0 ? r : 0;
  }
  // A nested table list: exactly one plain table without clauses.
  FilOpen inner[2] = {};
  int r = file_i(u, e->oper, inner, 2, 1, nullptr, nullptr);
  if (r < 0) return r;
  if (r != 1) return seterr(E_INVALID, "ini_fio");
  if (inner[0].abbr[0] != '\0' && req->abbr[0] != '\0' &&
      std::strncmp(inner[0].abbr, req->abbr, 4) != 0)
    return seterr(E_INVALID, "ini_fio(abv)");
  std::snprintf(req->name, sizeof req->name, "%s", inner[0].name);
  return 0;
}

int ini_wof(CodeUnit* u, int chain, FilOpen* req, int plain, int* where, int* order,
            ZoneHandle zone) {
  int n = chain;
  const ExprNode* e = node(u, n);
  // The first node that is not an order item fills the Where position. It counts only when it has
  // a vtype or code, so an empty placeholder is skipped, and an order item may follow it.
  if (e != nullptr && !is_order(e)) {
    if (e->vtype != 0 || e->code != 0) {
      if (plain) return seterr(E_NOTAVAIL, "File");
      if (where != nullptr) *where = n;
    }
    n = e->next;
    e = node(u, n);
  }
  if (e != nullptr && is_order(e)) {
    if (plain) return seterr(E_NOTAVAIL, "File");
    if (order != nullptr) *order = n;
    n = e->next;
    e = node(u, n);
  }
  (void)req;
  (void)zone;
  return 0;
}

// One request per item, up to the smaller of MAXFILE and room. The where and order entries of each
// item are zeroed before any clause can set them. Returns the number of items.
int file_i(CodeUnit* u, int item, FilOpen* reqs, int room, int plain, int* where, int* order) {
  int count = 0;
  const int max = gt_maxfile();
  for (int n = item; n != 0;) {
    const ExprNode* e = node(u, n);
    if (e == nullptr) return seterr(E_INVALID, "file_i");
    // This check fires on the item after the last one allowed, so with a MAXFILE of 25 the 26th
    // item fails.
    if (count >= max || count >= room) return seterr(E_NFILES, "File");
    FilOpen& q = reqs[count];
    std::memset(&q, 0, sizeof q);
    int* w = where != nullptr ? &where[count] : nullptr;
    int* o = order != nullptr ? &order[count] : nullptr;
    if (w != nullptr) *w = 0;
    if (o != nullptr) *o = 0;
    int r = 0;
    if (e->code == ND_FILESRC) {
      if (plain) return seterr(E_NOTAVAIL, "File");
      r = clref_abbr(u, e->first, q.abbr);
      if (r < 0) return r;
      r = ini_fio(u, n, &q, 0);
      if (r < 0) return r;
      int clauses = 0;
      int nf = from_columns(u, e->second, q.kind, &clauses);
      if (nf < 0) return nf;
      if (q.kind == TK_VIRTUAL) {
        if (nf > 0) {
          // The descriptor arrays are parked in g_fields so that q.fields outlives this call. A
          // moved inner vector keeps its buffer when the outer one grows, so earlier requests'
          // pointers remain valid.
          auto& keep = g_fields;
          keep.emplace_back(static_cast<size_t>(nf));
          int k = 0;
          // Walks the same chain from_columns counted, taking exactly nf declarations.
          for (int c = e->second; c != 0 && k < nf; c = next_node(u, c)) {
            r = stvaran(u, c, &keep.back()[static_cast<size_t>(k++)]);
            if (r < 0) return r;
          }
          q.fields = keep.back().data();
          q.nfields = static_cast<int16_t>(nf);
        }
      } else if (q.kind == TK_SYSCMD) {
        auto& names = g_names;
        // At least one entry is allocated, so fldnames points at storage even when there are no
        // columns.
        names.emplace_back(static_cast<size_t>(nf > 0 ? nf : 1));
        int k = 0;
        for (int c = e->second; c != 0 && k < nf; c = next_node(u, c)) {
          const ExprNode* v = node(u, c);
          if (v == nullptr || v->code != ND_VAR) return seterr(E_INVALID, "ini_wof(fld)");
          int kind = 0;
          const char* cname = "";
          const char* vname = "";
          r = inf_vref(u, 0, v->oper, &kind, &cname, &vname, nullptr);
          if (r < 0) return r;
          // At most 13 characters plus a terminator fit into each 16-byte entry.
          std::snprintf(names.back()[static_cast<size_t>(k++)].data(), 14, "%.13s", vname);
        }
        q.fldnames = reinterpret_cast<char(*)[16]>(names.back().data());
        q.nfields = static_cast<int16_t>(nf);
      }
      if (clauses != 0) {
        r = ini_wof(u, clauses, &q, plain, w, o, 0);
        if (r < 0) return r;
      }
    } else if (e->code == ND_ITEM || e->code == ND_CLASS) {
      r = plain_item(u, e, &q);
      if (r < 0) return r;
      if (e->second != 0) {
        // Clauses need a table name: an item that has only an abbreviation and clauses is a syntax
        // error.
        if (q.name[0] == '\0') return seterr(E_SYNTAX, "File");
        r = ini_wof(u, e->second, &q, plain, w, o, 0);
        if (r < 0) return r;
      }
    } else {
      return seterr(E_INVALID, "file_i");
    }
    ++count;
    n = e->next;
  }
  return count;
}

int opfil_i(CodeUnit* u, int i) {
  // The instruction is copied before any call that could move the code unit's storage.
  const InstrRec ins = *gtins(u, i);
  // The storage of the previous File statement's requests is dropped before new requests are built
  // into it.
  g_fields.clear();
  g_names.clear();
  std::vector<FilOpen> reqs(kSlots);
  std::vector<int> where(kSlots), order(kSlots);
  int n = file_i(u, ins.op1, reqs.data(), kSlots, 0, where.data(), order.data());
  if (n < 0) return n;
  // With no items there is nothing to open, and execution goes on at the next instruction.
  if (n == 0) return ins.next;
  int level = 1;
  // A nonzero variant is a local form opened at the call level + 1. The plain form uses level 1
  // and calls lib_fils with mode -1 before the opening and mode -2 after it.
  if (ins.variant != 0) {
    level = call_lvl() + 1;
  } else {
    int r = lib_fils(0, -1, 0, -1);
    if (r < 0) return r;
  }
  int r = opifnot(reqs.data(), n, level);
  if (r < 0) return r;
  symgen_inc();
  // The list ends with a 0 entry, one past the n slots.
  std::vector<uint16_t> list(static_cast<size_t>(n) + 1, 0);
  for (int k = 0; k < n; ++k) list[static_cast<size_t>(k)] = reqs[static_cast<size_t>(k)].slot;
  st_dftl(kKindF, list.data());
  if (ins.variant == 0) {
    r = lib_fils(0, -2, 0, -1);
    if (r < 0) return r;
  }
  int first = 0;
  for (int k = 0; k < n; ++k) {
    const FilOpen& q = reqs[static_cast<size_t>(k)];
    FilDesc* d = gt_fil(q.slot);
    if (d == nullptr) return -E_NOTFOUND;
    int w = where[static_cast<size_t>(k)], o = order[static_cast<size_t>(k)];
    // Where and order clauses go through the installed tab_where hook; without one they fail with
    // E_NOTAVAIL.
    if (w != 0 || o != 0) {
      const TabWhere& tw = tab_where();
      int e = tw.fil_wher != nullptr
                  ? tw.fil_wher(q.slot, u, w, o, &d->fil_where, &d->fil_key)
                  : seterr(E_NOTAVAIL, "Where");
      // Only the first error is kept, and the loop goes on so that every table still gets its
      // current key reset.
      if (e < 0 && first == 0) first = e;
    }
    // The current key becomes 1 when the table has keys, else 0 (record order), and no current key
    // value is held.
    d->currind = d->nbind > 0 ? 1 : 0;
    d->currlen = 0;
  }
  return first < 0 ? first : ins.next;
}

}  // namespace tmr
