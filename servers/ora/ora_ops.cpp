// ora_ops.cpp - the driver's own table operations: transactions, the
// rewrite of the current record, lock table, next sequence number, count,
// and the definition statements (create, drop, exists, rename, sequences,
// indexes, columns).
//
// Names: a table is schema "." table; its sequence schema ".SEQ_" table;
// its index schema "." table "_" key name. Names are never written into a
// literal without their quotes doubled.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err/error.h"
#include "core/text/text.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

// No binds and no row count; returns 0 or ora_execimm's error.
int ora_imm(const std::string& text) {
  return ora_execimm(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr);
}

// The name is first passed through sql_schema, and its result is what gets split.
int ora_split(const char* name, char schema[kSqlNameRoom], char table[kSqlNameRoom]) {
  char q[kSqlNameRoom];
  int r = sql_schema(name, q);
  if (r < 0) return r;
  return sql_namesplit(q, schema, table);
}

namespace {

// Begin commits, so any work pending on the service context ends before the new transaction.
int drv_begin(int) {
  ora_trace("Transaction Begin (commit)\n");
  return oci_ok(OCITransCommit(ora().svc, ora().err, 0)) ? 0 : ora_err(0);
}

int drv_commit(int) {
  ora_trace("Transaction Fin (commit)\n");
  return oci_ok(OCITransCommit(ora().svc, ora().err, 0)) ? 0 : ora_err(0);
}

int drv_rollback(int) {
  ora_trace("Transaction Fin (Rollback)\n");
  return oci_ok(OCITransRollback(ora().svc, ora().err, 0)) ? 0 : ora_err(0);
}

// The rewrite of the current row: the selected columns (link 0's field
// list) when `listed`, every column otherwise; prepared again when that
// changes.
int rewrite(SqlTable* st, bool listed) {
  const int h = st->handle;
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  SqlBinds* b = ora_binds();
  OraTable* ot = ora_tab(h);
  int r = 0;
  // The prepared rewrite is kept while kStRewrite is set. It is closed and rebuilt when the driver
  // state is missing or the listed mode differs from the mode it was prepared with.
  if ((st->flags & kStRewrite) != 0 && (ot == nullptr || ot->rwlisted != listed)) {
    ch->close(h, CK_REWRITE, 1);
    st->flags &= ~kStRewrite;
  }
  if ((st->flags & kStRewrite) == 0) {
    TextBuf* text = &st->stmt;
    var_clr(text);
    sql_binds_clear(b);
    // noalias is raised only while the text is written, and lowered again before any cursor call
    // whatever the outcome.
    st->noalias = 1;
    r = varcat(text, "Update ");
    if (r >= 0) r = varcat(text, st->name);
    if (r >= 0) r = ora_deltail(text, h);
    if (r >= 0) r = varcat(text, " set\n");
    if (r >= 0 && !listed) {
      r = d->collist(text, b, h, 1);
    } else if (r >= 0) {
      // Listed mode writes name=:n per selected cell, with n following the binds already made. The
      // first two cells give "A=:1, B=:2". The column index comes from the cell's offset in
      // st->cells.
      SqlCell* cells[kSqlSubCells];
      int n = sqlSSCel(cells, kSqlSubCells, h);
      if (n < 0) r = n;
      for (int i = 0; i < n && r >= 0; ++i) {
        int c = static_cast<int>(cells[i] - st->cells);
        if (i > 0) r = varcat(text, ", ");
        if (r >= 0) r = varcat(text, st->colname[c]);
        char m[24];
        snprintf(m, sizeof m, "=:%d", b->n + 1);
        if (r >= 0) r = varcat(text, m);
        if (r >= 0) r = sql_bind(b, cells[i]);
      }
    }
    // The Where clause goes on numbering markers after b->n.
    if (r >= 0) r = d->where(text, b, st, b->n);
    st->noalias = 0;
    if (r >= 0) r = ch->open(h, CK_REWRITE, 0, 0, 0);
    if (r >= 0) r = ch->prepare(h, CK_REWRITE, text->text, text->len, b);
    // Any failure closes the rewrite cursor with kStRewrite still clear, so the next call prepares
    // again.
    if (r < 0) {
      ch->close(h, CK_REWRITE, 1);
      return r;
    }
    st->flags |= kStRewrite;
    if ((ot = ora_tab(h)) != nullptr) ot->rwlisted = listed;
  }
  r = ch->exec(h, CK_REWRITE, nullptr);
  // Any nonzero result, positive ones included, throws away the prepared statement.
  if (r != 0) {
    ch->close(h, CK_REWRITE, 1);
    st->flags &= ~kStRewrite;
  }
  return r;
}

}  // namespace

// The client's record: with a column selection (link 0's field list) only
// the selected fields hold the row's values, the others are not written.
int ora_update(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // Listed exactly when link 0 has a unit.
  return rewrite(st, st->fsr->links[0].unit != nullptr);
}

// The server's own rewrite of a row it read whole (a row-by-row Update):
// every column.
int ora_reread(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  return rewrite(st, false);
}

namespace {

int drv_locktab(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // With nowait the lock fails at once rather than waiting for another session.
  return ora_imm(std::string("lock table ") + st->name + " in exclusive mode nowait");
}

int drv_nextseq(int h, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = sql_namesplit(st->name, schema, table);
  if (r < 0) return r;
  // The table's sequence is schema.seq_table, read through dual.
  std::string t = std::string("Select ") + schema + ".seq_" + table + ".nextval from dual";
  return ora_readint(t.c_str(), static_cast<int>(t.size()), nullptr, out);
}

int drv_count(int h, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char sfx[kOraSchemaName + 2] = "";
  // ora_suffix writes at most 13 bytes. A storage that is not a cache entry leaves the suffix
  // empty.
  ora_suffix(st->storage, sfx);
  std::string t = std::string("select count(*) from ") + st->name + sfx;
  return ora_readint(t.c_str(), static_cast<int>(t.size()), nullptr, out);
}

// Returns 7 when the object exists and 0 when it does not. A link name is first entered in the
// schema cache, and that step's error stops the call.
int drv_exists(int, const char* name, const char* link) {
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = ora_split(name, schema, table);
  if (r < 0) return r;
  if (link != nullptr && link[0] != '\0') {
    r = ora_schema(link);
    if (r < 0) return r;
  }
  int32_t n = 0;
  r = ora_objnum(schema, table, &n);
  if (r < 0) return r;
  return n != 0 ? 7 : 0;
}

int drv_drop(int, int view, const char* name) {
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = ora_split(name, schema, table);
  if (r < 0) return r;
  r = ora_imm(std::string(view ? "Drop View " : "Drop Table ") + schema + "." + table);
  if (r != 0) return r;
  // Only the table or view drop's failure is returned. The sequence drop's result is ignored and
  // its error cleared.
  ora_imm(std::string("Drop Sequence ") + schema + ".SEQ_" + table);
  raz_err();
  return 0;
}

// The grants of a sequence: to the application's role, else (no such
// role) to USER_TAMROL and ADMIN_TAMROL.
int grant_seq(const char* schema, const char* table, const char* prefix) {
  std::string seq = std::string(schema) + ".SEQ_" + table;
  // Grants first to prefix_TMR_SYS. A failure there is cleared and the two fallback roles are
  // tried, the second only if the first succeeded.
  int r = ora_imm("Grant Select On " + seq + " To " + prefix + "_TMR_SYS");
  if (r == 0) return 0;
  raz_err();
  r = ora_imm("Grant Select On " + seq + " To USER_TAMROL");
  if (r == 0) r = ora_imm("Grant Select On " + seq + " To ADMIN_TAMROL");
  return r;
}

int drv_reseq(int h, const char* prefix, int32_t start, int32_t) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = sql_namesplit(st->name, schema, table);
  if (r < 0) return r;
  std::string seq = std::string(schema) + ".SEQ_" + table;
  // The sequence must exist, since a failing drop stops before the create.
  r = ora_imm("Drop Sequence " + seq);
  if (r != 0) return r;
  r = ora_imm("Create Sequence " + seq + " Start With " + std::to_string(start));
  if (r != 0) return r;
  return grant_seq(schema, table, prefix);
}

// The indexes of table s.t2, renamed s.t1 before, follow its name: each
// is dropped and made again as s.t2 "_" and the index's own part of its
// name (sql_idxown).
int rename_indexes(const char* s, const char* t1, const char* t2) {
  int32_t obj = 0;
  int r = ora_objnum(s, t2, &obj);
  // A missing object (number 0) returns 0 with nothing renamed.
  if (r < 0 || obj == 0) return r;
  std::vector<std::string> names;
  std::vector<OraIndex> idx;
  r = ora_colnames(obj, 255, &names);
  if (r >= 0) r = ora_indexes(obj, &idx);
  if (r < 0) return r;
  for (const OraIndex& ix : idx) {
    if (ix.cols.empty()) return seterr(E_INVALID, "Init Index 2");
    std::string own = sql_idxown(ix.name.c_str(), t1);
    std::string cols;
    for (int c : ix.cols) {
      if (c < 1 || static_cast<size_t>(c) > names.size()) return seterr(E_INVALID, "Init Index 2");
      cols += (cols.empty() ? "" : ", ") + names[static_cast<size_t>(c - 1)];
    }
    // Each index is dropped by its current name and created as s.t2_own over the same columns in
    // position order. It stays unique if it was, and uses the session's index tablespace when one
    // is set.
    r = ora_imm(std::string("Drop Index ") + s + "." + ix.name);
    if (r != 0) return r;
    std::string text = std::string("Create ") + (ix.unique ? "Unique " : "") + "Index " + s + "." + t2 + "_" +
                       own + " On " + s + "." + t2 + " ( " + cols + " )";
    if (ora().idxts[0] != '\0') text += std::string(" Tablespace ") + ora().idxts;
    r = ora_imm(text);
    if (r != 0) return r;
  }
  return 0;
}

int drv_rename(int, int view, const char* from, const char* to, const char* prefix) {
  char s1[kSqlNameRoom], t1[kSqlNameRoom], s2[kSqlNameRoom], t2[kSqlNameRoom];
  int r = ora_split(from, s1, t1);
  if (r >= 0) r = ora_split(to, s2, t2);
  if (r < 0) return r;
  // An '@' and everything after it are cut from the new table name.
  if (char* at = std::strchr(t2, '@')) *at = '\0';
  // Renamed in the table's own schema.
  r = ora_imm(std::string(view ? "Rename " : "Alter Table ") + (view ? "" : std::string(s1) + ".") + t1 +
          (view ? " To " : " Rename To ") + t2);
  if (r != 0) return r;
  // The old sequence's next value is read (say 42), the sequence dropped, and it is created under
  // the new name with Start With 42. A value of 0 or less creates it with no Start With.
  int32_t v = 0;
  std::string next = std::string("Select ") + s1 + ".SEQ_" + t1 + ".nextval from dual";
  r = ora_readint(next.c_str(), 0, nullptr, &v);
  if (r != 0) return r;
  r = ora_imm(std::string("Drop sequence ") + s1 + ".SEQ_" + t1);
  if (r != 0) return r;
  std::string create = std::string("Create Sequence ") + s2 + ".SEQ_" + t2;
  if (v > 0) create += " Start With " + std::to_string(v);
  r = ora_imm(create);
  if (r != 0) return r;
  r = grant_seq(s2, t2, prefix);
  // Views stop after the grants; only tables get their indexes renamed.
  if (r != 0 || view) return r;
  return rename_indexes(s2, t1, t2);
}

}  // namespace

// One bind list for the whole process, shared by the dictionary and definition statements. Each
// use shown here clears it first.
SqlBinds* ora_binds() {
  static SqlBinds b;
  return &b;
}

// The object number of schema.table (0: none).
int ora_objnum(const char* schema, const char* table, int32_t* out) {
  char s[kSqlNameRoom], t[kSqlNameRoom];
  // Owner and object names are uppercased before being bound as :1 and :2. Each value's text zone
  // is freed after its bind.
  uppcpy(s, schema);
  uppcpy(t, table);
  ora_trace("Oragon sur : %s /  %s \n", s, t);
  SqlBinds* b = ora_binds();
  sql_binds_clear(b);
  TypedValue v{};
  val_settext8(&v, s);
  int r = sql_bindval(b, &v, VT_TEXTZ, 255);
  if (v.text != nullptr) tmg_free(v.text->zone);
  TypedValue w{};
  val_settext8(&w, t);
  if (r >= 0) r = sql_bindval(b, &w, VT_TEXTZ, 255);
  if (w.text != nullptr) tmg_free(w.text->zone);
  if (r < 0) return r;
  const char* q =
      "Select sys.obj$.obj#\nfrom sys.obj$, sys.user$\nWhere sys.user$.name = :1 and sys.obj$.name = :2"
      "\nand sys.obj$.owner# = sys.user$.user#";
  r = ora_readint(q, 0, b, out);
  // kTabNotFound from the read means no row, which is reported as object 0 and success.
  if (r == kTabNotFound) {
    *out = 0;
    r = 0;
  }
  if (r < 0) return r;
  if (*out == 0) ora_trace("Table ou vue inexistante\n");
  else ora_trace("Table ou vue no %d\n", *out);
  return 0;
}

void ora_session_ops(DrvFn ops[kSqlOps]);
void ora_ddl_ops(DrvFn ops[kSqlOps]);

void ora_ops(DrvFn ops[kSqlOps]) {
  // The session and definition operations are installed first, and the entries below are put after
  // them.
  ora_session_ops(ops);
  ora_ddl_ops(ops);
  drv_put<DRV_BEGIN>(ops, drv_begin);
  drv_put<DRV_COMMIT>(ops, drv_commit);
  drv_put<DRV_ROLLBACK>(ops, drv_rollback);
  drv_put<DRV_DROP>(ops, drv_drop);
  drv_put<DRV_EXISTS>(ops, drv_exists);
  drv_put<DRV_RENAME>(ops, drv_rename);
  drv_put<DRV_UPDATE>(ops, ora_update);
  drv_put<DRV_LOCKTAB>(ops, drv_locktab);
  drv_put<DRV_NEXTSEQ>(ops, drv_nextseq);
  drv_put<DRV_COUNT>(ops, drv_count);
  drv_put<DRV_RESEQ>(ops, drv_reseq);
  drv_put<DRV_DESCSQL>(ops, ora_descsql);
}

const SqlDriver* ora_driver() {
  // One static record ties the Oracle kind to the operation, hook and dialect fillers.
  static const SqlDriver d{TK_ORACLE, ora_ops, ora_hooks, ora_fill_dialect};
  return &d;
}

}  // namespace tmr
