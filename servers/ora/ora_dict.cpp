// ora_dict.cpp - tables described from the database's dictionary
// (TBLSYS): SQL_SYSDESC gives the column names from the column query,
// SQL_SYSCELS the keys from the index and index-column queries.
//
//   object lookup (schema, table) -> object number, kept in the table
//   column query (object)         -> names, in column order
//   index query (object)          -> up to 16 (name, unique, index object)
//   index-column query (object)   -> (index object, column number) pairs
#include <cstring>
#include <string>
#include <vector>

#include "core/err/error.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

// A row of the index query. The define step points the statement at one instance's fields, and
// each fetch overwrites them. Pushing a copy into a vector after every fetch keeps the rows
// already read unchanged.
struct IndexRow {
  char name[256];
  int32_t unique;
  int32_t obj;
};

// Runs a dictionary query with the object number bound at :1; `row` is
// called after every row fetched, until it answers false or `max` rows.
template <class Row>
int query(const char* text, int32_t obj, int max, Row row, OciStmt* s, int defs) {
  OraSession& ses = ora();
  (void)defs;
  // The bind takes the object number by address, so it is copied into a local that lives until the
  // last fetch of this call.
  int32_t o = obj;
  if (!oci_ok(OCIStmtPrepare(s, ses.err, text, static_cast<int>(std::strlen(text)), 1, 0))) return ora_err(0);
  if (!oci_ok(OCIBindByPos(s, ses.err, 1, &o, 4, kOciInt, nullptr))) return ora_err(0);
  // row(-1) is the define step: the callback attaches its output buffers before the statement
  // runs, so the execute and every fetch write the row's columns into them.
  int r = row(-1);  // the defines
  if (r < 0) return r;
  int e = OCIStmtExecute(ses.svc, s, ses.err, 1, 0, 0);
  // On the first turn e holds the execute's status, then each fetch's. No data returns the rows
  // read so far: three rows followed by no data gives 3. Reaching max returns max without looking
  // for further rows.
  for (int n = 0; n < max; ++n) {
    if (e == kOciNoData) return n;
    if (!oci_ok(e)) return ora_err(0);
    r = row(n);
    if (r < 0) return r;
    e = OCIStmtFetch(s, ses.err, 1, kOciFetchNext, 0);
  }
  return max;
}

// Allocates a statement handle from the session's environment. It returns null when the allocation
// fails, and callers then report through the error map.
OciStmt* new_stmt() {
  void* h = nullptr;
  if (!oci_ok(OCIHandleAlloc(ora().env, &h, kOciHtStmt))) return nullptr;
  return static_cast<OciStmt*>(h);
}

}  // namespace

// Returns the number of names read. Object 0 gives an empty list without any query. Rows whose
// column number is 0 or less are left out. The one name buffer is defined once and copied into out
// after each fetch.
int ora_colnames(int32_t obj, int max, std::vector<std::string>* out) {
  out->clear();
  if (obj == 0) return 0;
  OciStmt* s = new_stmt();
  if (s == nullptr) return ora_err(0);
  char name[256] = "";
  ora_trace("Getcolumns ... \n");
  int n = query("Select sys.col$.name\nfrom sys.col$\nWhere sys.col$.obj# = :1 and sys.col$.col# > 0"
                "\nOrder by sys.col$.col#",
                obj, max,
                [&](int i) {
                  if (i < 0)
                    return oci_ok(OCIDefineByPos(s, ora().err, 1, name, sizeof name, kOciString, nullptr,
                                                 nullptr, nullptr))
                               ? 0
                               : ora_err(0);
                  out->push_back(name);
                  return 0;
                },
                s, 1);
  // The handle is freed after the query whether or not the query succeeded.
  OCIHandleFree(s, kOciHtStmt);
  return n;
}

// Two queries share one statement handle: first the table's indexes (at most kFsrKeys), then every
// (index object, column) pair ordered by index and position (at most 255 rows). The pairs are then
// grouped onto their index by object number, keeping their position order.
int ora_indexes(int32_t obj, std::vector<OraIndex>* out) {
  out->clear();
  OciStmt* s = new_stmt();
  if (s == nullptr) return ora_err(0);
  IndexRow cur{};
  std::vector<IndexRow> idx;
  int n = query("Select sys.obj$.name, to_number(bitand(sys.ind$.property, 1)), sys.ind$.obj#\nfrom sys.ind$, "
                "sys.obj$\nWhere sys.ind$.bo# = :1 and sys.obj$.obj# = sys.ind$.obj#\nand sys.ind$.INTCOLS > 0",
                obj, kFsrKeys,
                [&](int i) {
                  if (i < 0) {
                    OraSession& ses = ora();
                    bool d = oci_ok(OCIDefineByPos(s, ses.err, 1, cur.name, sizeof cur.name, kOciString, nullptr,
                                               nullptr, nullptr)) &&
                             oci_ok(OCIDefineByPos(s, ses.err, 2, &cur.unique, 4, kOciInt, nullptr, nullptr,
                                               nullptr)) &&
                             oci_ok(OCIDefineByPos(s, ses.err, 3, &cur.obj, 4, kOciInt, nullptr, nullptr, nullptr));
                    return d ? 0 : ora_err(0);
                  }
                  idx.push_back(cur);
                  return 0;
                },
                s, 3);
  std::vector<std::pair<int32_t, int32_t>> cols;
  int32_t io = 0, cn = 0;
  ora_trace("GetIndexs ... \n");
  // The index-column query runs only when the index query succeeded; otherwise m carries that
  // error.
  int m = n < 0 ? n
                : query("Select sys.icol$.obj#, sys.icol$.col#\nfrom sys.icol$\nWhere sys.icol$.bo# = :1\nOrder by "
                        "sys.icol$.obj#, sys.icol$.pos#",
                        obj, 255,
                        [&](int i) {
                          if (i < 0) {
                            OraSession& ses = ora();
                            bool d = oci_ok(OCIDefineByPos(s, ses.err, 1, &io, 4, kOciInt, nullptr, nullptr,
                                                       nullptr)) &&
                                     oci_ok(OCIDefineByPos(s, ses.err, 2, &cn, 4, kOciInt, nullptr, nullptr,
                                                       nullptr));
                            return d ? 0 : ora_err(0);
                          }
                          cols.emplace_back(io, cn);
                          return 0;
                        },
                        s, 2);
  OCIHandleFree(s, kOciHtStmt);
  if (m < 0) return m;
  ora_trace("Nbre de parties : %i \n", m);
  for (const IndexRow& ix : idx) {
    // unique is the low bit of the index property, so only the value 1 marks a unique index.
    OraIndex oi{ix.name, ix.unique == 1, {}};
    // An index with no matching pairs keeps an empty column list; ora_syscels and rename_indexes
    // reject such an index.
    for (const auto& [o, c] : cols)
      if (o == ix.obj) oi.cols.push_back(c);
    out->push_back(oi);
  }
  return 0;
}

// Splits st's name, looks up its object number and stores it in the driver state, where
// ora_syscels reads it later. It then copies at most st->ncols names through cpyn with a limit of
// 15. Finding no columns (a missing object, number 0, included) fails with E_NOTFOUND.
int ora_sysdesc(SqlTable* st) {
  auto* ot = static_cast<OraTable*>(st->drv);
  char schema[kSqlNameRoom], table[kSqlNameRoom];
  int r = sql_namesplit(st->name, schema, table);
  if (r < 0) return r;
  int32_t obj = 0;
  r = ora_objnum(schema, table, &obj);
  if (r < 0) return r;
  ot->objnum = obj;
  std::vector<std::string> names;
  int n = ora_colnames(obj, st->ncols, &names);
  if (n < 0) return n;
  for (int i = 0; i < n; ++i) cpyn(st->colname[i], names[static_cast<size_t>(i)].c_str(), 15);
  ora_trace("Nbre de colonnes : %i sur %i \n", n, st->ncols);
  if (n == 0) return seterr(E_NOTFOUND, st->name);
  return 0;
}

// Uses objnum, so ora_sysdesc must have run first. Index i in dictionary order becomes keys[i+1]
// and slot i+1 of the file tables. Each part is a field node in keyctx, chained through next and
// pointing at its cell's offset in the record buffer.
int ora_syscels(int t) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "SQL_SYSCELS");
  auto* ot = static_cast<OraTable*>(st->drv);
  std::vector<OraIndex> idx;
  int r = ora_indexes(ot->objnum, &idx);
  if (r < 0) return r;
  FsrTable* ft = st->fsr;
  CodeUnit* u = st->keyctx;
  int k = 0;
  for (const OraIndex& ix : idx) {
    SqlKey& key = st->keys[k + 1];
    key = SqlKey{};
    key.unique = ix.unique;
    cpyn(key.sqlname, ix.name.c_str(), kSqlNameRoom);
    int first = 0, prev = 0, parts = 0;
    for (int c : ix.cols) {
      // Parts beyond kKeyParts are dropped. A column number outside 1..ncols fails the whole call,
      // naming the index.
      if (parts >= kKeyParts) break;
      if (c < 1 || c > st->ncols) return seterr(E_NOKEY, ix.name.c_str());
      const SqlCell& cell = st->cells[c - 1];
      key.col[parts] = static_cast<int16_t>(c - 1);
      key.off[parts] = static_cast<int32_t>(cell.data - ft->rec);
      key.len[parts] = cell.len;
      // The node packs the table handle with 256 times the server number, so handle 3 on server 2
      // gives 515. The cell type is raised by 256.
      int f = newep(u, ND_FIELD, st->handle + 256 * sql_srvno(), key.off[parts], cell.size, cell.type + 256, 0);
      if (f < 0) return f;
      if (prev != 0) gtep(u, prev)->next = static_cast<uint16_t>(f);
      else first = f;
      prev = f;
      ++parts;
    }
    if (parts == 0) return seterr(E_INVALID, "Init Index 2");
    key.nparts = parts;
    ft->kfirst[k + 1] = static_cast<uint16_t>(first);
    ft->kparts[k + 1] = static_cast<uint8_t>(parts);
    // No parent key; the nodes live in unit 0, which is set to keyctx after the loop.
    ft->kparent[k + 1] = -1;
    ft->kunit[k + 1] = 0;
    ++k;
  }
  // The keys already filled are only counted here, after every index succeeded.
  st->nkeys = k;
  ft->units[0] = u;
  return 0;
}

}  // namespace tmr
