// ora_dialect.cpp - the pieces of Oracle statement text the shared layer
// asks for: select head with optimiser hints, table list, markers, key
// comparisons, lock clauses, column definitions.
//
//   Select /*+ INDEX(ITEMS ITEMS_K1) */ ITM_.ROWID, ITM_.*
//   From ORA.ITEMS ITM_ Where ( ITM_.CODE_0 >= :1 ) Order by ...
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err/error.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

// Read from TMRORAOPT on first use only; an empty or non-numeric value gives 0, a negative one is
// kept as 0, and ora_opt_reset sets it back to -1 so that the next call reads the variable again.
int g_opt = -1;       // TMRORAOPT, -1 not read yet
// Multiplier applied to text sizes in varchar2 definitions, kept within 1..3 by ora_set_stusize.
int g_stusize = 1;

int ora_opt() {
  if (g_opt < 0) {
    const char* v = sys_getenv("TMRORAOPT");
    int n = v != nullptr && *v != '\0' ? std::atoi(v) : 0;
    g_opt = n < 0 ? 0 : n;
  }
  return g_opt;
}

// The name a statement gives table st: its alias while it qualifies the
// columns, else its name.
const char* qualifier(const SqlTable* st) {
  return (st->flags & kStAlias) != 0 && !st->noalias ? st->alias : st->name;
}

bool key_desc(const SqlTable* st, int k) {
  // A nonzero dir[0] on a key with parts means its first part is descending, and ora_selhead then
  // inverts the direction it was asked for.
  return k >= 1 && k <= kFsrKeys && st->keys[k].nparts > 0 && st->keys[k].dir[0] != 0;
}

// One entry of the table list: name, link suffix, alias.
int list_entry(TextBuf* text, SqlTable* st) {
  // The link suffix from ora_suffix goes straight after the name, before the space and alias, and
  // is skipped when it comes back empty.
  int r = varcat(text, st->name);
  char sfx[kOraSchemaName + 2] = "";
  ora_suffix(st->storage, sfx);
  if (r >= 0 && sfx[0] != '\0') r = varcat(text, sfx);
  if (r >= 0 && (st->flags & kStAlias) != 0 && !st->noalias) {
    r = varcat(text, " ");
    if (r >= 0) r = varcat(text, st->alias);
  }
  return r;
}

}  // namespace

void ora_opt_reset() { g_opt = -1; }
int ora_stusize() { return g_stusize; }
// Values below 2 become 1 and values above 3 become 3: 0 gives 1, 5 gives 3.
void ora_set_stusize(int n) { g_stusize = n < 2 ? 1 : n > 3 ? 3 : n; }

int ora_selhead(TextBuf* text, SqlTable* st, int flags, int key, int desc, int link,
                const char* hint, int rows) {
  // key packs two keys: the low byte is the key read, the next byte the key whose index the hint
  // names, with 0 meaning the same key; 0x0302 gives k 2 and order 3.
  int k = key & 0xff;
  int order = (key >> 8) & 0xff;
  if (order == 0) order = k;
  if (key_desc(st, k)) desc = !desc;
  int r = 0;
  const SqlKey* ok = order >= 1 && order <= kFsrKeys ? &st->keys[order] : nullptr;
  // Flag 0x20, or 4 in the low four bits, gives a plain Select with no optimiser hint.
  if ((flags & 0x20) != 0 || (flags & 0x0f) == 4) {
    r = varcat(text, "Select ");
  } else if (ok == nullptr || ok->nparts == 0 || ok->sqlname[0] == '\0') {
    char b[64];
    if (rows != 0) snprintf(b, sizeof b, "Select /*+ FIRST_ROWS( %d ) */ ", rows);
    else snprintf(b, sizeof b, "Select /*+ FIRST_ROWS */ ");
    r = varcat(text, b);
  } else {
    int opt = ora_opt();
    const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
    // Bit 2 of TMRORAOPT on a linked read fixes the join order and asks a nested loop for each
    // linked table that sql_table resolves.
    if ((opt & 2) != 0 && lk != nullptr) {
      r = varcat(text, "Select /*+ ORDERED ");
      for (int i = 0; i < lk->n && r >= 0; ++i) {
        SqlTable* o = sql_table(lk->handle[i]);
        if (o == nullptr) continue;
        r = varcat(text, "USE_NL(");
        if (r >= 0) r = varcat(text, qualifier(o));
        if (r >= 0) r = varcat(text, ") ");
      }
      if (r >= 0) r = varcat(text, "INDEX");
    } else {
      r = varcat(text, "Select /*+ INDEX");
    }
    // _DESC is added only when the hinted index is the read key itself or the read key's parent in
    // fsr.
    bool defines = order == k || (k >= 1 && k <= kFsrKeys && st->fsr != nullptr &&
                                  st->fsr->kparent[k] == order);
    if (r >= 0 && desc && defines) r = varcat(text, "_DESC");
    if (r >= 0) r = varcat(text, "(");
    if (r >= 0) {
      // An alias is used whenever the table has one, even under noalias; otherwise bit 1 of
      // TMRORAOPT keeps the schema, else the part after the first dot is used, so ORA.ITEMS gives
      // ITEMS.
      if ((st->flags & kStAlias) != 0) {
        r = varcat(text, st->alias);
      } else if ((opt & 1) != 0) {
        r = varcat(text, st->name);
      } else {
        const char* dot = std::strchr(st->name, '.');
        r = varcat(text, dot != nullptr ? dot + 1 : st->name);
      }
    }
    if (r >= 0) r = varcat(text, " ");
    if (r >= 0) r = varcat(text, ok->sqlname);
    if (r >= 0) r = varcat(text, ") */ ");
  }
  if (r >= 0) r = sql_hint(text, hint);
  // ROWID comes first in the select list unless the table was opened with kOpnNoRowid.
  if (r >= 0 && (st->oflags & kOpnNoRowid) == 0) {
    r = varcat(text, qualifier(st));
    if (r >= 0) r = varcat(text, ".ROWID, ");
  }
  if (r >= 0) {
    int subset = sql_subset(st, link, flags);
    // The select list is built between ora_plan_begin and ora_plan_end, which receives
    // sql_sellist's result code.
    ora_plan_begin(st, subset != 0);
    r = ora_plan_end(sql_sellist(text, st, link, key, subset));
  }
  if (r >= 0) r = varcat(text, "\nFrom ");
  if (r >= 0) r = ora_colalias(text, st, kCaPlain, link);
  return r < 0 ? r : 0;
}

int ora_colalias(TextBuf* text, SqlTable* st, int mode, int link) {
  // Mode bit 4 writes nothing; bit 1 writes qualifier.* and records the table with ora_plan_add;
  // otherwise the table list is written: this table, then each linked table sql_table resolves.
  if ((mode & 4) != 0) return 0;
  if ((mode & 1) != 0) {
    int r = varcat(text, qualifier(st));
    ora_plan_add(st, -1);
    return r < 0 ? r : varcat(text, ".*");
  }
  int r = list_entry(text, st);
  const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  for (int i = 0; lk != nullptr && i < lk->n && r >= 0; ++i) {
    SqlTable* o = sql_table(lk->handle[i]);
    if (o == nullptr) continue;
    r = varcat(text, ", ");
    if (r >= 0) r = list_entry(text, o);
  }
  return r < 0 ? r : 0;
}

int ora_marker(TextBuf* text, int n) {
  char b[24];
  // Markers are numbered from 1: n 0 gives " :1".
  snprintf(b, sizeof b, " :%d", n + 1);
  int r = varcat(text, b);
  return r < 0 ? r : 0;
}

int ora_keycmp(TextBuf* text, const char* col, int code, int marker) {
  int r = varcat(text, col);
  if (r >= 0) r = varcat(text, " ");
  // code -1, 0 and 1 give <=, = and >=; below -1 gives <, above 1 gives >. On success the count 1
  // is returned.
  if (r >= 0 && code < 0) r = varcat(text, "<");
  if (r >= 0 && code > 0) r = varcat(text, ">");
  if (r >= 0 && code >= -1 && code <= 1) r = varcat(text, "=");
  if (r >= 0) r = ora_marker(text, marker);
  return r < 0 ? r : 1;
}

int ora_forupdate(TextBuf* text, int code) {
  int r = 0;
  // Bit 4 writes no lock clause; bit 8 takes precedence over 0x10. Success returns 1.
  if ((code & 4) != 0) return 1;
  if ((code & 8) != 0) r = varcat(text, "\nFor Update");
  else if ((code & 0x10) != 0) r = varcat(text, "\nFor Update nowait");
  return r < 0 ? r : 1;
}

int ora_typeword(TextBuf* text, const FldDesc* f, int idx, int, int mode) {
  // The column name is cut to 13 characters and suffixed with the index: CODE with idx 0 gives
  // CODE_0.
  char name[14];
  std::memcpy(name, f->name, 13);
  name[13] = '\0';
  char b[96];
  snprintf(b, sizeof b, "%s_%d", name, idx);
  int r = varcat(text, b);
  if (r < 0) return r;
  if ((mode & 1) != 0) {
    switch (f->type) {
      case VT_BYTE: r = varcat(text, " number(3)"); break;
      case VT_SHORT: r = varcat(text, " number(5)"); break;
      case VT_INT: r = varcat(text, " number(10)"); break;
      case VT_DECIMAL:
        // l.d (extra word 100 l + d): l + d digits, d of them decimals.
        if (f->extra > 0) {
          int e = static_cast<uint16_t>(f->extra);
          // extra 1002 means l 10, d 2, giving number(12,2); extra is read as unsigned 16 bits.
          snprintf(b, sizeof b, " number(%d,%d)", e / 100 + e % 100, e % 100);
          r = varcat(text, b);
        } else {
          r = varcat(text, " number");
        }
        break;
      case VT_FLOAT: case VT_DOUBLE: case VT_PACKED:
        r = varcat(text, " number");
        break;
      case VT_TEXT8: case VT_TEXTZ: case VT_TEXT16:
        // size 20 with a multiplier of 3 gives varchar2(60).
        snprintf(b, sizeof b, " varchar2(%d)", f->size * g_stusize);
        r = varcat(text, b);
        break;
      case VT_DATE: r = varcat(text, " date"); break;
      case VT_BINARY: r = varcat(text, " blob"); break;
      case VT_LONGTEXT: r = varcat(text, " clob"); break;
      // An unknown type fails only when mode bit 1 asks for types; otherwise only the name is
      // written.
      default: return seterr(E_INVALID, "cd_ora");
    }
  }
  if (r >= 0 && (mode & 2) != 0) r = varcat(text, " not NULL");
  return r < 0 ? r : 0;
}

int cd_ora(TextBuf* text, const FldDesc* f, int n, int mode) {
  int r = varcat(text, "\n(");
  int count = 0;
  if (r >= 0) r = sql_coldefs(text, f, n, mode, ora_typeword, &count);
  if (r >= 0) r = varcat(text, "\n)\n");
  // On success the field count n is returned, not 0; count is not read.
  return r < 0 ? r : n;
}

// The join of link `link`: for each linked table a group holding, for
// each part of its key, the part's column equal to the next value of the
// table's node in the link formula; "(+)" on the linked side of an outer
// link (marker 1 in the node).
//
//   \nWhere ((CLI_.CODE_0(+) = ART_.CLI_0)) AND ((FOU_.CODE_0 = :1))
int ora_from(TextBuf* text, SqlBinds* b, SqlTable* st, int link, int* markers) {
  if (link == 0) return 0;
  const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  if (lk == nullptr) return seterr(E_INVALID, "link");
  // If the statement already holds a Where clause, the join is appended with And instead.
  int r = varcat(text, std::strstr(text->text, "\nWhere ") != nullptr ? "\nAnd " : "\nWhere ");
  for (int i = 0; i < lk->n && r >= 0; ++i) {
    if (i > 0) r = varcat(text, " AND ");
    if (r >= 0) r = varcat(text, "(");
    if (r >= 0) r = sql_joinon(text, b, st, link, i, "(+)", markers);
    if (r >= 0) r = varcat(text, ")");
  }
  // On success the marker count that sql_joinon left in *markers is returned.
  return r < 0 ? r : *markers;
}

}  // namespace tmr
