// ora_ddl.cpp - the definition statements tabsync asks for: create a
// table or a view with its sequence and grants, create and drop indexes
// (ci_ora), add columns, the grants of a procedure.
//
//   DRV_CREATE: Create Table S.T (columns) [Tablespace D] [storage]
//               -> Create Sequence S.SEQ_T -> grants
//   DRV_CREIDX: Create [Unique] Index S.T_K On S.T ( C [Desc], ... )
//               [Tablespace I] [Storage ( Initial n Next n ) NOLOGGING]
//
// NOTES
// - Names written into a quoted literal have their quotes doubled.
// - The storage clause of an index is left out when the table's initial
//   extent is unknown (no row, or 0): no division by zero.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/error.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

const ExprNode* node(CodeUnit* u, int n) {
  if (u == nullptr || n < 1 || n > u->exp.count) return nullptr;
  return gtep(u, n);
}

// The 8-bit text of a string node (UTF-8 of its UCS-2 characters).
int node_text(CodeUnit* u, const ExprNode* n, std::string* out) {
  out->clear();
  if (n->oper < 1 || n->oper > u->stu.count) return seterr(E_INVALID, "cmdcfg");
  const auto* w = static_cast<const char16_t*>(gc_item(&u->stu, n->oper));
  for (int i = 0; n->oper + i <= u->stu.count && w[i] != 0; ++i) {
    uint32_t c = w[i];
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return 0;
}

// A name inside a quoted literal: every quote doubled.
std::string lit(const char* s) {
  std::string out;
  for (; *s != 0; ++s) {
    if (*s == '\'') out += '\'';
    out += *s;
  }
  return out;
}


// The configuration lines of a list (cmdcfg): each string constant and a
// newline.
int cmdcfg(CodeUnit* u, int first, std::string* out) {
  int steps = 0;
  for (int n = first; n != 0 && steps < 4096; ++steps) {
    const ExprNode* e = node(u, n);
    if (e == nullptr || e->code != ND_TARGET_STR) return seterr(E_INVALID, "cmdcfg");
    std::string t;
    if (int r = node_text(u, e, &t); r < 0) return r;
    *out += t + "\n";
    n = e->next;
  }
  return 0;
}

// The fields of a field-list formula: name, type, size, dimension.
int fields_of(CodeUnit* u, int first, std::vector<FldDesc>* out) {
  int steps = 0;
  for (int n = first; n != 0 && steps < 4096; ++steps) {
    const ExprNode* e = node(u, n);
    if (e == nullptr) return seterr(E_INVALID, "cd_ora");
    FldDesc f{};
    std::string name;
    if (int r = node_text(u, e, &name); r < 0) return r;
    cpyn(f.name, name.c_str(), sizeof f.name);
    f.type = static_cast<int16_t>(e->vtype);
    // A decimal's node gives its digits (100 l + d), not its size: the
    // value is then taken in its raw form (size code 0).
    f.size = f.type == VT_DECIMAL ? 0 : static_cast<uint8_t>(e->first);
    if (f.type == VT_DECIMAL) f.extra = static_cast<int16_t>(e->first);
    f.dim = static_cast<int16_t>(e->second > 0 ? e->second : 1);
    out->push_back(f);
    n = e->next;
  }
  return 0;
}

int column_defs(std::string* out, const std::vector<FldDesc>& f, int mode) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  TextBuf t{};
  int r = varinit(z, &t, 255);
  if (r >= 0) r = cd_ora(&t, f.data(), static_cast<int>(f.size()), mode);
  if (r >= 0) *out += t.text;
  tmg_free(z);
  return r;
}

// The storage clause of a new table; never fails the creation.
std::string storage_clause(const char* storage, const char* copy, int logging) {
  std::string s;
  OraSession& ses = ora();
  if (ses.datats[0] != '\0') s += std::string(" Tablespace ") + ses.datats;
  if (storage != nullptr && storage[0] != '\0') {
    if (std::strchr(storage, '\t') == nullptr) return s + "\n" + storage;
    const char* p = storage;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') {
      std::string rest = p;
      s += "\nStorage ( Initial " + rest;
      if (rest.find_first_of(" \t") == std::string::npos) s += " Next " + rest;
      s += " )";
    }
  }
  if (copy != nullptr && copy[0] != '\0') {
    char cs[kSqlNameRoom], ct[kSqlNameRoom];
    if (ora_split(copy, cs, ct) >= 0) {
      std::string q = "Select PCT_FREE from ALL_TABLES\nWhere TABLE_NAME = '" + lit(ct) +
                      "' and OWNER = '" + lit(cs) + "'";
      std::string q2 = "Select PCT_USED" + q.substr(15);
      int32_t fr = 0, us = 0;
      if (ora_readint(q.c_str(), 0, nullptr, &fr) == 0 && ora_readint(q2.c_str(), 0, nullptr, &us) == 0) {
        if (us > 0) s += " PCTUSED " + std::to_string(us);
        if (fr > 0) s += " PCTFREE " + std::to_string(fr);
      }
    }
    raz_err();
  }
  if (logging == 1) s += " NOLOGGING";
  return s;
}

int grants(const char* schema, const char* table, CodeUnit* u, int level, int seq) {
  if (level == 0) return 0;
  return gvright(schema, table, u, level, "Call ", seq, 1);
}

int drv_create(const char* name, const char* copy, CodeUnit* u, int cols, int cfg, int level,
               int nfields, const char* storage, int logging) {
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = ora_split(name, schema, table);
  if (r < 0) return r;
  std::string full = std::string(schema) + "." + table;
  if (nfields == 0) {
    const ExprNode* v = node(u, cols);
    std::string text;
    if (v == nullptr) return seterr(E_INVALID, "cmdcfg");
    r = node_text(u, v, &text);
    if (r >= 0) r = ora_imm("Create view " + full + " " + text);
  } else {
    std::vector<FldDesc> f;
    r = fields_of(u, cols, &f);
    std::string text = "Create Table " + full;
    if (r >= 0) r = column_defs(&text, f, 3);
    if (r >= 0) {
      if (cfg != 0) r = cmdcfg(u, cfg, &text);
      else text += storage_clause(storage, copy, logging);
    }
    if (r >= 0) r = ora_imm(text);
  }
  if (r != 0) return r;
  r = ora_imm(std::string("Create Sequence ") + schema + ".SEQ_" + table);
  if (r != 0) return r;
  return grants(schema, table, u, level, 1);
}

int drv_grantprc(const char* name, const char*, CodeUnit* u, int, int, int level, int,
                 const char*, int) {
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = ora_split(name, schema, table);
  if (r < 0) return r;
  return grants(schema, table, u, level, 0);
}

// The rows an initial extent of the table holds, 0 when unknown.
int32_t extent_rows(const char* schema, const char* table, int32_t reclen) {
  char s[kSqlNameRoom], t[kSqlNameRoom];
  uppcpy(s, schema);
  uppcpy(t, table);
  std::string q = std::string("Select Initial_Extent from All_Tables where Table_name = '") + lit(t) +
                  "' and Owner = '" + lit(s) + "'";
  int32_t ext = 0;
  if (ora_readint(q.c_str(), 0, nullptr, &ext) != 0) {
    raz_err();
    return 0;
  }
  return reclen > 0 && ext > 0 ? ext / reclen : 0;
}

int ci_ora(int h, CodeUnit* u, int head, const int16_t* cfgs, int n, int logging) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = sql_namesplit(st->name, schema, table);
  if (r < 0) return r;
  int32_t rows = extent_rows(schema, table, st->fsr->reclen);
  int k = 0;
  for (int kn = head, steps = 0; kn != 0 && r >= 0; ++k, ++steps) {
    if (k >= kFsrKeys) return seterr(E_INVALID, "ci_ora");
    const ExprNode* key = node(u, kn);
    if (key == nullptr) return seterr(E_INVALID, "ci_ora");
    std::string kname;
    if ((r = node_text(u, key, &kname)) < 0) return r;
    std::string idx = std::string(schema) + "." + table + "_" + kname;
    std::string text = std::string("Create ") + (key->vtype != 0 ? "Unique " : "") + "Index " + idx +
                       " On " + st->name + " (";
    int32_t L = 0;
    TextBuf cols{};
    r = varinit(0, &cols, 255);
    if (r >= 0) r = sql_idxcols(&cols, st, u, key->first, kname.c_str(), &L);
    if (r >= 0) text += cols.text;
    var_freezone(&cols);
    if (r < 0) return r;
    L += 16;
    text += ")";
    bool configured = cfgs != nullptr && k < n && cfgs[k] != 0;
    if (configured) {
      if ((r = cmdcfg(u, cfgs[k], &text)) < 0) return r;
    } else {
      OraSession& ses = ora();
      if (ses.idxts[0] != '\0') text += std::string(" Tablespace ") + ses.idxts;
      if (rows > 0) {
        std::string sz = std::to_string(static_cast<int64_t>(L) * rows);
        text += "\nStorage ( Initial " + sz + " Next " + sz + " ) NOLOGGING";
      }
    }
    r = ora_imm(text);
    if (r != 0) return r;
    if (logging == 0 && !configured) {
      r = ora_imm("Alter Index " + idx + " LOGGING");
      if (r != 0) return r;
    }
    kn = key->next;
  }
  return r < 0 ? r : 0;
}

int drv_dropidx(int h, CodeUnit* u, int head, int) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = sql_namesplit(st->name, schema, table);
  if (r < 0) return r;
  for (int kn = head, steps = 0; kn != 0 && steps < kFsrKeys; ++steps) {
    const ExprNode* key = node(u, kn);
    if (key == nullptr) break;
    std::string kname;
    if (node_text(u, key, &kname) >= 0)
      ora_imm(std::string("Drop Index ") + schema + "." + table + "_" + kname);
    raz_err();
    kn = key->next;
  }
  return 0;
}

int drv_alter(int h, CodeUnit* u, int first) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  std::vector<FldDesc> f;
  int r = fields_of(u, first, &f);
  if (r < 0) return r;
  for (const FldDesc& d : f)
    if ((r = sql_addcol(h, &d)) < 0) return r;
  if (f.empty()) return 0;
  std::string text = std::string("Alter Table ") + st->name + " Modify ";
  r = column_defs(&text, f, 2);
  if (r < 0) return r;
  return ora_imm(text);
}

}  // namespace

void ora_ddl_ops(DrvFn ops[kSqlOps]) {
  drv_put<DRV_CREATE>(ops, drv_create);
  drv_put<DRV_GRANTPRC>(ops, drv_grantprc);
  drv_put<DRV_CREIDX>(ops, ci_ora);
  drv_put<DRV_DROPIDX>(ops, drv_dropidx);
  drv_put<DRV_ALTER>(ops, drv_alter);
}

}  // namespace tmr
