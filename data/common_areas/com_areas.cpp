// com_areas.cpp - the common areas: the class C declared from the rows of
// the common-area table, and the accessor that reads or rewrites a row at
// every access of one of its elements.
//
// NOTES
// - A double is written with as many digits as it takes to read back the
//   same double (the short text form keeps only 10).
// - The row a read brings back is looked at only when it is the row asked
//   for (status 0) or the next one (status 2): a status with no row behind
//   it leaves the record buffer as it was.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "data/common_areas/com_table.h"
#include "data/common_areas/common_areas.h"
#include "data/table_client/table_client.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr const char kAbbr[] = "com_";
constexpr int kNameLen = 12;

int g_class = 0;

// The common-area table's slot; error 6 named by `name` when tmrtct is
// empty.
int area_table(const char* name) {
  char table[256];
  com_svtext(SV_TMRTCT, table);
  if (table[0] == '\0') return seterr(E_NOVAR, name);
  return com_table(table, kAbbr);
}

// Reads the row (name, index) in mode m.
int read_row(int slot, const char* name, int index, int mode) {
  TypedValue vals[2] = {};
  int r = val_settext8(&vals[0], name);
  val_setint(&vals[1], index);
  if (r >= 0) r = com_read(slot, 1, vals, 2, mode);
  tmp_free(&vals[0]);
  return r;
}

// Shortest text that reads back as the same double.
int dbl_text(TypedValue* v, char out[40]) {
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(out, 40, "%.*g", digits, v->real);
    if (std::strtod(out, nullptr) == v->real) return 0;
  }
  return 0;
}

// The value as the text written into COMFLD.
int value_text(TypedValue* v, TypedValue* text) {
  char buf[40];
  if (v->type == VT_DOUBLE && std::isfinite(v->real)) {
    dbl_text(v, buf);
    return val_settext8(text, buf);
  }
  int r = cpyval(text, v);
  if (r < 0) return r;
  return valstr(text);
}

// Rewrites the current row with COMFLD = text; fstat takes the status.
int rewrite(int slot, TypedValue* text) {
  int r = com_put(slot, "COMFLD", text);
  if (r < 0) return r;
  r = rw_reco(slot, 1, 0, 4, nullptr, 0);
  if (r < 0) return r;
  sv_fstat = static_cast<uint8_t>(r);
  return r;
}

int clear_all(int slot, const VarDesc* d) {
  EvalTemp empty;
  int r = val_settext8(&empty.v, "");
  for (int index = 0; r >= 0; ++index) {
    r = rewrite(slot, &empty.v);
    if (r != 0) return r < 0 ? r : 0;
    if (index + 1 >= d->dim) break;
    r = read_row(slot, d->name, index + 1, RM_EQ);
    if (r > 0) return seterr(E_TABSTATE, "io_com");
  }
  if (r < 0) return r;
  sv_fstat = 0;
  return 0;
}

// The row (name, index) is not there: error 8 "NAME(i)" when the name has
// rows, else 6. Only a row that came back (status 0 or 2) is looked at.
int no_row(int slot, const char* name, int index) {
  int st = read_row(slot, name, 0, RM_GE);
  if (st < 0) return st;
  char row[256] = "";
  if ((st == 0 || st == 2) && com_gets(slot, "COMNOM", row, sizeof row) >= 0 &&
      std::strncmp(row, name, kNameLen) == 0) {
    char what[64];
    std::snprintf(what, sizeof what, "%s(%d)", name, index);
    return seterr(E_INDEX, what);
  }
  raz_err();
  return seterr(E_NOVAR, name);
}

}  // namespace

int com_class() { return g_class; }

int ini_com() {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  int cls = cre_class(z, "C", kClassPlain, 0, 16, 1);
  if (cls < 0) {
    tmg_free(z);
    return cls;
  }
  g_class = cls;
  int r = top_dftl(kKindC, cls);
  if (r < 0) return r;
  char table[256];
  com_svtext(SV_TMRTCT, table);
  if (table[0] == '\0') return 0;
  int slot = com_table(table, kAbbr);
  if (slot < 0) return slot;
  char name[kNameLen + 1] = "";
  int32_t type = 0, len = 0, last = 0;
  auto flush = [&]() -> int {
    if (name[0] == '\0') return 0;
    return add_var(cls, name, type, len, last + 1, nullptr, io_com);
  };
  int st = rd_reco1(slot, 1, 0, 0, RM_FIRST, nullptr, 0, 0);
  while (st == 0 || st == 2) {
    char row[256];
    int32_t index = 0;
    r = com_gets(slot, "COMNOM", row, sizeof row);
    if (r >= 0) r = com_geti(slot, "COMIND", &index);
    if (r < 0) return r;
    row[kNameLen] = '\0';
    if (std::strcmp(row, name) != 0) {
      r = flush();
      if (r < 0) return r;
      std::memcpy(name, row, sizeof name);
      r = com_geti(slot, "COMTYP", &type);
      if (r >= 0) r = com_geti(slot, "COMLEN", &len);
      if (r < 0) return r;
    }
    last = index;
    st = rd_reco1(slot, 1, 0, 0, RM_NEXT, nullptr, 0, 0);
  }
  if (st < 0) return st;
  return flush();
}

int io_com(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int slot = area_table(d->name);
  if (slot < 0) return slot;
  int index = n > 0 ? idx[0] : 0;
  int st = read_row(slot, d->name, index, RM_GE);
  if (st < 0) return st;
  if (st != 0) return no_row(slot, d->name, index);
  if (value != nullptr && work == nullptr) {
    int r = com_get(slot, "COMFLD", value);
    if (r < 0) return r;
    int t = typconv(d->type);
    return t < 0 ? t : rsconv(value, t);
  }
  if (value != nullptr) {
    int r = value_text(value, work);
    if (r < 0) return r;
    r = rewrite(slot, work);
    return r < 0 ? r : 0;
  }
  if (n > 0 || work != nullptr) {
    EvalTemp empty;
    int r = val_settext8(&empty.v, "");
    if (r >= 0) r = rewrite(slot, &empty.v);
    return r < 0 ? r : 0;
  }
  return clear_all(slot, d);
}

}  // namespace tmr
