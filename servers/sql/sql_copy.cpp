// sql_copy.cpp - DRV_COPY (every row of a table into another, in one
// INSERT ... SELECT), DRV_DUPCHK (no value of the checked keys occurs
// twice) and the add-column helper of the drivers' DRV_ALTER.
//
// Copy matches the fields of both tables by name: a text column shorter
// in the destination takes the database's substring of the source; a
// destination field the source lacks (or an element beyond the source's
// dimension) takes a bound empty value of its type. Fields of the same
// name and another type are refused (error 26 "type").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

// A text field of fixed size: cut to the target field when that is shorter.
bool is_fixed_text(int type) { return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16; }

// Only the first 12 characters count, so two names that differ only after the 12th compare equal.
int name_cmp(const FldDesc* a, const FldDesc* b) { return std::strncmp(a->name, b->name, 12); }

// The column name of element j of field f of table t.
const char* colname(SqlTable* t, const FldDesc* f, int j) {
  // f must point into t->fields: its index is found by pointer difference. A field element with no
  // column gives an empty name.
  for (int c = 0; c < t->ncols; ++c)
    if (t->cells[c].field == f - t->fields && t->cells[c].elem == j) return t->colname[c];
  return "";
}

// Writes marker number *markers and binds a zero value of the field's type and size to it, then
// moves the counter on to the next marker number.
int empty_value(TextBuf* text, SqlBinds* b, int* markers, const FldDesc* f) {
  int r = sql_dialect()->marker(text, *markers);
  if (r < 0) return r;
  r = sql_bindval(b, nullptr, f->type, f->size);
  if (r < 0) return r;
  ++*markers;
  return 0;
}

}  // namespace

// The destination handle must be from 1 to kSqlTables - 1. The statement is run once, and on
// success *out takes the number of rows it reports.
int sql_copy(int h, int32_t dest, int32_t* out) {
  *out = 0;
  SqlTable* src = sql_state(h);
  SqlTable* dst = dest >= 1 && dest < kSqlTables ? sql_state(static_cast<int>(dest)) : nullptr;
  if (src == nullptr || dst == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  std::vector<const FldDesc*> sf, df;
  for (int i = 0; i < src->nfields; ++i) sf.push_back(&src->fields[i]);
  for (int i = 0; i < dst->nfields; ++i) df.push_back(&dst->fields[i]);
  auto by_name = [](const FldDesc* a, const FldDesc* b) { return name_cmp(a, b) < 0; };
  // Both lists sorted by name let one forward pass pair the fields. The stable sort keeps table
  // order among names that compare equal.
  std::stable_sort(sf.begin(), sf.end(), by_name);
  std::stable_sort(df.begin(), df.end(), by_name);
  TextBuf* text = nullptr;
  SqlBinds* b = nullptr;
  if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
  int r = varcat(text, "Insert into ");
  if (r >= 0) r = varcat(text, dst->name);
  if (r >= 0) r = varcat(text, " (");
  bool first = true;
  // Each element of every destination field becomes one column, in name order; the select list
  // below follows the same order.
  for (const FldDesc* f : df)
    for (int j = 0; j < (f->dim > 1 ? f->dim : 1) && r >= 0; ++j) {
      if (!first) r = varcat(text, ", ");
      first = false;
      if (r >= 0) r = varcat(text, colname(dst, f, j));
    }
  if (r >= 0) r = varcat(text, ")  Select ");
  int markers = 0;
  first = true;
  size_t si = 0;
  // si only moves forward. With source {A, C} and destination {B, C}, B stops si at C and finds no
  // match, so it takes empty values; C then matches.
  for (const FldDesc* f : df) {
    while (si < sf.size() && name_cmp(sf[si], f) < 0) ++si;
    const FldDesc* s = si < sf.size() && name_cmp(sf[si], f) == 0 ? sf[si] : nullptr;
    if (s != nullptr && s->type != f->type) return seterr(E_INVALID, "type");
    // sdim is 0 when the source lacks the field, so every element takes an empty value. With a
    // destination dimension of 3 and a source dimension of 2, element 2 gets the empty value.
    int sdim = s == nullptr ? 0 : s->dim > 1 ? s->dim : 1;
    for (int j = 0; j < (f->dim > 1 ? f->dim : 1) && r >= 0; ++j) {
      if (!first) r = varcat(text, ", ");
      first = false;
      if (r < 0) break;
      if (j >= sdim) {
        r = empty_value(text, b, &markers, f);
        continue;
      }
      const char* scol = colname(src, s, j);
      // The source text is wider than the destination, so the source column is cut with the
      // dialect's substring function. For a size of 10 this gives "<substr>( col, 1, 10 )".
      if (is_fixed_text(f->type) && f->size < s->size) {
        const char* substr = sql_dialect()->fname[SF_SUBSTR];
        if (substr == nullptr) return seterr(E_NOTAVAIL, "SUBSTR");
        char piece[kSqlNameRoom + 64];
        snprintf(piece, sizeof piece, "%s( %s, 1, %d )", substr, scol, f->size);
        r = varcat(text, piece);
      } else {
        r = varcat(text, scol);
      }
    }
  }
  if (r >= 0) r = varcat(text, " From ");
  if (r >= 0) r = varcat(text, src->name);
  if (r < 0) return r;
  int32_t rows = 0;
  r = sql_hooks()->execimm(text->text, text->len, b, &rows);
  // These two results end the copy with no error, and *out stays 0.
  if (r == kTabNotFound || r == 5) return 0;
  if (r < 0) return r;
  *out = rows;
  return r;
}

// Each key in the chain gets its own grouped count query. The first key that has a row counted
// twice stops the check with a duplicate error named after that key.
int sql_dupchk(int h, CodeUnit* u, int head, int) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  CurHooks* ch = sql_hooks();
  int steps = 0;
  // A chain longer than kFsrKeys, or a node that cannot be found, is refused instead of looping.
  for (int k = head; k != 0; ++steps) {
    const ExprNode* key = sql_node(u, k);
    if (key == nullptr || steps > kFsrKeys) return seterr(E_INVALID, "dupchk");
    char kname[256] = "";
    // Narrows the key's UTF-16 name from the unit's strings, to at most 255 characters. Any
    // character above 255 becomes '?'.
    if (key->oper > 0 && key->oper <= u->stu.count) {
      const auto* w = static_cast<const char16_t*>(gc_item(&u->stu, key->oper));
      int i = 0;
      for (; i < 255 && i + key->oper <= u->stu.count && w[i] != 0; ++i)
        kname[i] = static_cast<char>(w[i] < 256 ? w[i] : '?');
      kname[i] = 0;
    }
    TextBuf* text = sql_stmt();
    if (text == nullptr) return -err_last();
    var_clr(text);
    // The column list is built in the table's zone and freed once it has been copied into both
    // clauses.
    TextBuf cols{};
    int r = varinit(st->zone, &cols, 255);
    int pst = 0;
    for (int p = key->first; p != 0 && r >= 0; ++pst) {
      const ExprNode* part = sql_node(u, p);
      const ExprNode* f = part != nullptr ? sql_node(u, part->oper) : nullptr;
      if (part == nullptr || pst > kKeyParts) {
        r = seterr(E_INVALID, "dupchk");
        break;
      }
      // Every part must be a whole column.
      int c = sql_wholecol(st, f);
      if (c < 0) {
        r = seterr(E_NOKEY, kname);
        break;
      }
      if (cols.len > 0) r = varcat(&cols, ",");
      if (r >= 0) r = varcat(&cols, st->colname[c]);
      p = part->next;
    }
    if (r >= 0) r = varcat(text, "Select ");
    if (r >= 0) r = varcat(text, cols.text);
    if (r >= 0) r = varcat(text, " From ");
    if (r >= 0) r = varcat(text, st->name);
    if (r >= 0) r = varcat(text, " Group by ");
    if (r >= 0) r = varcat(text, cols.text);
    if (r >= 0) r = varcat(text, " Having Count(*) > 1");
    var_freetext(&cols);
    if (r < 0) return r;
    // The read cursor is closed and the key option reset to -1 whatever the result, so a failed
    // check leaves neither one set.
    r = ch->open(h, CK_READ, 0, RM_EQ, 0);
    if (r >= 0) r = ch->prepare(h, CK_READ, text->text, text->len, nullptr);
    if (r >= 0) r = ch->sqlread(h, CK_READ, 1);
    int32_t rows = 0;
    if (r >= 0) {
      int rr = ch->rows(h, CK_READ, &rows);
      if (rr < 0) r = rr;
    }
    ch->close(h, CK_READ, 1);
    st->fsr->opt[kOptKey] = -1;
    if (r < 0) return r;
    if (rows > 0) return seterr(E_DUPKEY, kname);
    k = key->next;
  }
  return 0;
}

// Runs two statements. The Alter adds one column per element, and the Update then sets every row's
// new columns to the field's bound empty value.
int sql_addcol(int t, const FldDesc* f) {
  SqlTable* st = sql_state(t);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  TextBuf* text = nullptr;
  SqlBinds* b = nullptr;
  if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
  int dim = f->dim > 1 ? f->dim : 1;
  int r = varcat(text, "Alter table ");
  if (r >= 0) r = varcat(text, st->name);
  if (r >= 0) r = varcat(text, " Add ");
  for (int j = 0; j < dim && r >= 0; ++j) {
    if (j > 0) r = varcat(text, ", ");
    if (r >= 0) r = sql_dialect()->typeword(text, f, j, 0, 1);
  }
  // The Alter runs alone, before anything is bound. If it fails, no Update runs.
  if (r >= 0) r = sql_hooks()->execimm(text->text, text->len, nullptr, nullptr);
  if (r < 0) return r;
  // The text buffer is reused for the Update; the bind list is still the one the statement began
  // with.
  var_clr(text);
  r = varcat(text, "Update ");
  if (r >= 0) r = varcat(text, st->name);
  if (r >= 0) r = varcat(text, " Set ");
  int markers = 0;
  for (int j = 0; j < dim && r >= 0; ++j) {
    char nm[32];
    char base[14];
    // The name is at most 13 bytes and may lack its NUL, so it is copied and ended here. Element 0
    // of a field named QTY gives "QTY_0 = ".
    std::memcpy(base, f->name, 13);
    base[13] = 0;
    snprintf(nm, sizeof nm, "%s_%d = ", base, j);
    if (j > 0) r = varcat(text, ", ");
    if (r >= 0) r = varcat(text, nm);
    if (r >= 0) r = empty_value(text, b, &markers, f);
  }
  if (r >= 0) r = sql_hooks()->execimm(text->text, text->len, b, nullptr);
  return r < 0 ? r : 0;
}

}  // namespace tmr
