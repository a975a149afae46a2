// sql_binds.cpp - bind lists: the cells the markers of a statement take,
// and the value cells of constants, key values and empty values.
#include <cstdio>
#include <cstring>

#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

int full() {
  char limit[16];
  snprintf(limit, sizeof limit, "%d", kSqlBinds);
  return seterr(E_BINDS, limit);
}

}  // namespace

// Sets the count and the owned-value count to zero and puts a null in the first cell, so the cell
// list reads as empty and the owned slots are reused from the start.
int sql_binds_clear(SqlBinds* b) {
  b->n = 0;
  b->cell[0] = nullptr;
  b->nown = 0;
  return 0;
}

// The cell list always ends with a null after its last entry. With n at 2, the cell goes to index
// 2, index 3 becomes null, n becomes 3 and 2 is returned: the new cell's index.
int sql_bind(SqlBinds* b, SqlCell* c) {
  if (b->n >= kSqlBinds) return full();
  b->cell[b->n] = c;
  b->cell[++b->n] = nullptr;
  return b->n - 1;
}

// Builds the cell in the next owned slot: the value bytes are zeroed to the type's size first, so
// a null or empty value binds as all-zero bytes. The dialect converts the cell before it joins the
// list.
int sql_bindval(SqlBinds* b, TypedValue* v, int type, int k) {
  if (b->n >= kSqlBinds || b->nown >= kSqlBinds) return full();
  int len = valsiz(type, k);
  if (len <= 0 || len > kSqlValRoom) return seterr(E_BOUNDS, "sql_bindval");
  SqlCell* c = &b->own[b->nown];
  uint8_t* data = b->val[b->nown];
  std::memset(data, 0, static_cast<size_t>(len));
  if (v != nullptr && v->type != VT_EMPTY) {
    int r = st_val(data, type, k, v, 0);
    if (r < 0) return r;
  }
  *c = SqlCell{};
  c->data = data;
  c->len = len;
  c->type = static_cast<int16_t>(type - 256);
  c->size = static_cast<uint8_t>(k);
  c->bound = 1;
  c->field = -1;
  ++b->nown;
  if (int r = sql_dialect()->celconv(c, 1); r < 0) return r;
  return sql_bind(b, c);
}

// Writes marker number n into the text and binds c when one is given. Returns n + 1, the number
// the next marker takes.
int sql_mark(TextBuf* text, SqlBinds* b, SqlCell* c, int n) {
  if (int r = sql_dialect()->marker(text, n); r < 0) return r;
  if (c != nullptr)
    if (int r = sql_bind(b, c); r < 0) return r;
  return n + 1;
}

}  // namespace tmr
