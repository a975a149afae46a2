// oci_pq.cpp - the client interface served by PostgreSQL through libpq.
//
// A statement is prepared lazily: OCIStmtPrepare translates the text and
// keeps it with its binds and defines; OCIStmtExecute sends it with the
// bound values as text parameters and keeps the whole result; the first
// row (iters 1) and every OCIStmtFetch convert one row into the defined
// buffers.
//
// Transactions: the session is always in a transaction, as the database
// the driver is written for is: the first statement opens one (BEGIN),
// OCITransCommit / OCITransRollback end it. Every statement runs under a
// savepoint, so a failing statement undoes itself alone and the
// transaction goes on; the BEGIN, the savepoint, the statement and the
// savepoint's release go to the server together (libpq's pipeline mode):
// one round trip a statement, two when it fails. A definition statement
// commits what came before and runs on its own (it commits too).
//
// An insert text that runs a second time on a connection is prepared on
// the server (tmr_ins<n>, kept until logoff) and runs prepared from then
// on: the server no longer parses and plans it for each row.
//
//   idle --statement--> BEGIN, in transaction --Commit/Rollback--> idle
//   in transaction --definition--> COMMIT, run alone --> idle
//   in transaction --logoff--> COMMIT
//
// Errors: the SQLSTATE gives the error number the driver's map expects
// (23505 -> 1, 55P03 -> 54, 40P01 -> 60, 42P01 -> 942); any other state
// gives 20000 with the server's message as text. No row gives 1403.
//
// NOTES
// - Result columns named "rowid" after the first are skipped when rows are
//   converted: they are the row identity column a "table.*" list brings,
//   which the database the driver is written for never lists.
// - Texts: 8-bit buffers are ISO 8859-1, UTF-16 buffers native order; the
//   connection's client encoding is UTF-8.
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/err/error.h"
#include "core/sys/sys.h"
#include "servers/oci/oci.h"

namespace tmr {

struct OciEnv {
  int unused;
};

struct OciError {
  int32_t code = 0;
  std::string text;
};

struct OciSvc {
  PGconn* conn = nullptr;
  bool intx = false;
  // Insert texts run on the connection: the number of the server's
  // prepared statement that runs the text, -1 while it ran once. At most
  // kOciPreparedMax texts; the ones after run unprepared.
  std::unordered_map<std::string, int> inserts;
  int prepared = 0;
};

constexpr size_t kOciPreparedMax = 256;

struct OciRowid {
  long long id = 0;
};

struct OciLob {
  bool clob = true;
  bool temp = false;
  std::u16string chars;  // CLOB
  std::string bytes;     // BLOB
};

struct OciParam {
  std::string name;
  int32_t type = 0, size = 0, prec = 0, scale = 0;
};

// A bound or defined buffer of a statement.
struct OciSlot {
  void* buf = nullptr;
  int size = 0;
  int type = 0;
  int16_t* ind = nullptr;
  uint16_t* rlen = nullptr;
  uint16_t* rcode = nullptr;
  int csid = 0;
};

struct OciStmt {
  std::string text;
  int kind = 0;  // 0 run, 1 no effect, 2 definition
  std::vector<OciSlot> binds;
  std::vector<OciSlot> defs;
  PGresult* res = nullptr;
  int row = 0;
  int32_t processed = 0;
  int32_t prefetch = 0;
  std::vector<int> cols;  // result column of each select-list position
  std::vector<OciParam> params;
};

namespace {

int fail(OciError* err, int32_t code, const std::string& text) {
  if (err != nullptr) {
    err->code = code;
    err->text = text;
  }
  return kOciError;
}

void clear_result(OciStmt* st) {
  if (st->res != nullptr) PQclear(st->res);
  st->res = nullptr;
}

int32_t state_code(const char* state) {
  if (state == nullptr) return 20000;
  static const struct {
    const char* state;
    int32_t code;
  } map[] = {{"23505", kOraUnique}, {"55P03", kOraBusy}, {"40P01", kOraDeadlock},
             {"42P01", kOraNoTable}};
  for (const auto& m : map)
    if (std::strcmp(state, m.state) == 0) return m.code;
  return 20000;
}

int fail_res(OciError* err, PGresult* r, PGconn* c) {
  const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const char* msg = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string text = msg != nullptr ? msg : c != nullptr ? PQerrorMessage(c) : "no connection";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (state != nullptr) text = std::string(state) + ": " + text;
  return fail(err, state_code(state), text);
}

// Runs a text with no parameters; true when it succeeded.
bool run(OciSvc* svc, const char* text, OciError* err) {
  PGresult* r = PQexec(svc->conn, text);
  ExecStatusType s = PQresultStatus(r);
  bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  if (!ok) fail_res(err, r, svc->conn);
  PQclear(r);
  return ok;
}

// Ends the open transaction with a commit. A transaction the server
// refuses to commit (it ended in a failure: the server answers COMMIT
// with a rollback) is an error, never a success.
bool commit(OciSvc* svc, OciError* err) {
  svc->intx = false;
  PGresult* r = PQexec(svc->conn, "COMMIT");
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) fail_res(err, r, svc->conn);
  else if (std::strcmp(PQcmdStatus(r), "COMMIT") != 0) ok = fail(err, 2091, "transaction rolled back") == kOciSuccess;
  PQclear(r);
  return ok;
}

// A savepoint around one statement of the open transaction (nothing when
// none is open): a statement the server refuses undoes itself alone.
void stmt_begin(OciSvc* svc, OciError* err, bool* set) {
  *set = svc->intx && run(svc, "SAVEPOINT tmr_stmt", err);
}
void stmt_end(OciSvc* svc, bool set, bool ok) {
  if (!set) return;
  OciError ignored;
  if (!ok) run(svc, "ROLLBACK TO SAVEPOINT tmr_stmt", &ignored);
  run(svc, "RELEASE SAVEPOINT tmr_stmt", &ignored);
}

// The result of one command of a pipeline: its result (null when none),
// the empty result that ends it read.
PGresult* next_result(PGconn* c) {
  PGresult* r = PQgetResult(c);
  if (r != nullptr && PQresultStatus(r) != PGRES_PIPELINE_SYNC) {
    PGresult* end = PQgetResult(c);
    if (end != nullptr) PQclear(end);  // never more than one result a command
  }
  return r;
}

bool good(const PGresult* r) {
  ExecStatusType t = PQresultStatus(r);
  return r != nullptr && (t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK);
}

// An insert: the statement a table's writes run row after row, kept
// prepared on the server once its text has run twice. Selects are not
// kept: a definition that changes a table's columns would change their
// result, which the server refuses for a prepared statement.
bool is_insert(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos || text.size() - i < 6) return false;
  for (int k = 0; k < 6; ++k)
    if ((text[i + k] & ~0x20) != "INSERT"[k]) return false;
  return true;
}

// Runs a statement of the open transaction (opened first when none is)
// under its own savepoint in one round trip: BEGIN when needed, SAVEPOINT,
// the statement, RELEASE and a sync go together in pipeline mode. An
// insert whose text ran before on the connection goes as a prepared
// statement of the server, prepared (Parse) in the same pipeline after
// the savepoint the second time its text runs. When the statement (or its
// preparation) fails, the commands after it are skipped by the server;
// the savepoint is then rolled back to and released (a second round
// trip), which leaves the transaction as it was before the statement.
// Returns the statement's result (its status tells success; a failed
// preparation's result stands for it), or null with *err set when the
// pipeline itself failed.
PGresult* run_pipelined(OciSvc* svc, const OciStmt* st, const std::vector<const char*>& values,
                        OciError* err) {
  PGconn* c = svc->conn;
  bool begin = !svc->intx;
  // The prepared statement of the text: its number (-1 none), prepared now or before.
  int num = -1;
  bool prepare = false;
  if (is_insert(st->text)) {
    auto it = svc->inserts.find(st->text);
    if (it == svc->inserts.end()) {
      if (svc->inserts.size() < kOciPreparedMax) svc->inserts.emplace(st->text, -1);
    } else {
      prepare = it->second < 0;
      num = prepare ? svc->prepared : it->second;
    }
  }
  char name[32] = "tmr_ins";
  *std::to_chars(name + 7, name + sizeof name - 1, num).ptr = '\0';
  int nv = static_cast<int>(values.size());
  if (PQenterPipelineMode(c) != 1) {
    fail_res(err, nullptr, c);
    return nullptr;
  }
  bool sent = (!begin || PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1) &&
              PQsendQueryParams(c, "SAVEPOINT tmr_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
              (!prepare || PQsendPrepare(c, name, st->text.c_str(), nv, nullptr) == 1) &&
              (num >= 0 ? PQsendQueryPrepared(c, name, nv, values.data(), nullptr, nullptr, 0)
                        : PQsendQueryParams(c, st->text.c_str(), nv, nullptr, values.data(), nullptr, nullptr,
                                            0)) == 1 &&
              PQsendQueryParams(c, "RELEASE SAVEPOINT tmr_stmt", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
              PQpipelineSync(c) == 1;
  // The results in the order sent: BEGIN, SAVEPOINT, the preparation, the
  // statement, RELEASE; then the sync.
  PGresult* res[5] = {};
  int n = 0;
  for (PGresult* r; sent && (r = next_result(c)) != nullptr;) {
    if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (n < 5) res[n++] = r;
    else PQclear(r);
  }
  PQexitPipelineMode(c);
  int at = 0;  // index of the next result
  auto result = [&](bool was_sent) -> PGresult* {
    if (!was_sent) return nullptr;
    int k = at++;
    return k < n ? res[k] : nullptr;
  };
  PGresult* rbegin = result(begin);
  PGresult* rsave = result(true);
  PGresult* rprep = result(prepare);
  PGresult* rstmt = result(true);
  PGresult* out = nullptr;
  if (!sent) {
    fail_res(err, nullptr, c);
  } else if (begin && !good(rbegin)) {
    fail_res(err, rbegin, c);
  } else {
    if (begin) svc->intx = true;
    if (!good(rsave)) {
      fail_res(err, rsave, c);  // no savepoint: the statement did not run
    } else {
      out = prepare && !good(rprep) ? rprep : rstmt;
      if (prepare && good(rprep)) svc->inserts[st->text] = svc->prepared++;  // kept by the session
      if (!good(out)) {
        OciError ignored;
        run(svc, "ROLLBACK TO SAVEPOINT tmr_stmt; RELEASE SAVEPOINT tmr_stmt", &ignored);
      }
    }
  }
  for (int k = 0; k < n; ++k)
    if (res[k] != out) PQclear(res[k]);
  if (sent && out == nullptr && err != nullptr && err->code == 0) fail_res(err, nullptr, c);
  return out;
}

// ---- texts ----

void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string u16_to_utf8(const char16_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    }
    put_utf8(out, c);
  }
  return out;
}

// The UTF-16 units of UTF-8 text from the server (valid: the server
// checks its encoding), handed one by one to `put` until it answers false.
// A fetched row's texts go straight into their buffers this way, with no
// string made per cell.
template <typename Put>
void utf8_units(const char* s, size_t n, Put put) {
  for (size_t i = 0; i < n;) {
    uint32_t c = static_cast<uint8_t>(s[i]);
    int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (more > 0) c &= 0x3F >> more;
    ++i;
    for (int k = 0; k < more && i < n; ++k, ++i) c = (c << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      if (!put(static_cast<char16_t>(0xD800 + (c >> 10)))) return;
      if (!put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)))) return;
    } else if (!put(static_cast<char16_t>(c))) {
      return;
    }
  }
}

std::u16string utf8_to_u16(const char* s, size_t n) {
  std::u16string out;
  utf8_units(s, n, [&](char16_t u) {
    out += u;
    return true;
  });
  return out;
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---- bound values as parameter texts ----

bool bind_text(const OciSlot& b, std::string* out, OciError* err) {
  out->clear();
  const uint8_t* p = static_cast<const uint8_t*>(b.buf);
  char num[64];
  switch (b.type) {
    case kOciInt:
    case kOciUnsigned: {
      // Signed or unsigned by the type, each read in its own width (a
      // conditional expression of both would make the signed one unsigned).
      bool sign = b.type == kOciInt;
      long long v = 0;
      if (b.size == 1) v = sign ? static_cast<long long>(static_cast<int8_t>(p[0])) : p[0];
      else if (b.size == 2 && sign) v = *reinterpret_cast<const int16_t*>(p);
      else if (b.size == 2) v = *reinterpret_cast<const uint16_t*>(p);
      else if (b.size == 4 && sign) v = *reinterpret_cast<const int32_t*>(p);
      else if (b.size == 4) v = *reinterpret_cast<const uint32_t*>(p);
      else if (b.size == 8) v = *reinterpret_cast<const int64_t*>(p);
      else return fail(err, 20000, "bind: integer size") == kOciSuccess;
      out->assign(num, std::to_chars(num, num + sizeof num, v).ptr);
      return true;
    }
    case kOciFloat:
      if (b.size == 4) snprintf(num, sizeof num, "%.9g", static_cast<double>(*reinterpret_cast<const float*>(p)));
      else snprintf(num, sizeof num, "%.17g", *reinterpret_cast<const double*>(p));
      *out = num;
      return true;
    case kOciString:
      if (b.csid == kOciCsUtf16) {
        const char16_t* w = reinterpret_cast<const char16_t*>(p);
        size_t n = 0, room = static_cast<size_t>(b.size) / 2;
        while (n < room && w[n] != 0) ++n;
        *out = u16_to_utf8(w, n);
      } else {
        for (int i = 0; i < b.size && p[i] != 0; ++i) put_utf8(*out, p[i]);
      }
      return true;
    case kOciVarnum: {
      Decimal d{};
      if (oci_vn_to_dec(p, &d) < 0) return fail(err, 1722, "invalid number") == kOciSuccess;
      char t[160];
      if (dcbstr(&d, t, 150) < 0) return fail(err, 1722, "invalid number") == kOciSuccess;
      const char* s = t;
      while (*s == ' ') ++s;
      *out = s;
      return true;
    }
    case kOciDate:
      snprintf(num, sizeof num, "%04d-%02d-%02d %02d:%02d:%02d", (p[0] - 100) * 100 + p[1] - 100,
               p[2], p[3], p[4] - 1, p[5] - 1, p[6] - 1);
      *out = num;
      return true;
    case kOciRowidType: {
      const OciRowid* r = *reinterpret_cast<OciRowid* const*>(p);
      snprintf(num, sizeof num, "%lld", r != nullptr ? r->id : 0LL);
      *out = num;
      return true;
    }
    case kOciClob:
    case kOciBlob: {
      const OciLob* l = *reinterpret_cast<OciLob* const*>(p);
      if (l == nullptr) return true;
      if (l->clob) {
        *out = u16_to_utf8(l->chars.data(), l->chars.size());
      } else {
        static const char hx[] = "0123456789abcdef";
        *out = "\\x";
        for (unsigned char c : l->bytes) {
          *out += hx[c >> 4];
          *out += hx[c & 15];
        }
      }
      return true;
    }
    default:
      return fail(err, 20000, "bind: external type " + std::to_string(b.type)) == kOciSuccess;
  }
}

// ---- fetched values into defined buffers ----

int put_value(const OciSlot& d, const char* v, int len, bool null, OciError* err) {
  if (d.ind != nullptr) *d.ind = null ? -1 : 0;
  if (d.rcode != nullptr) *d.rcode = null ? kOraNull : 0;
  if (d.rlen != nullptr) *d.rlen = 0;
  uint8_t* p = static_cast<uint8_t*>(d.buf);
  if (null) {
    if (d.type == kOciClob || d.type == kOciBlob) {
      OciLob* l = *reinterpret_cast<OciLob**>(p);
      if (l != nullptr) {
        l->chars.clear();
        l->bytes.clear();
      }
    }
    return kOciSuccess;
  }
  switch (d.type) {
    case kOciInt:
    case kOciUnsigned: {
      long long x = std::strtoll(v, nullptr, 10);
      if (d.size == 1) p[0] = static_cast<uint8_t>(x);
      else if (d.size == 2) *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(x);
      else if (d.size == 4) *reinterpret_cast<int32_t*>(p) = static_cast<int32_t>(x);
      else if (d.size == 8) *reinterpret_cast<int64_t*>(p) = x;
      else return fail(err, 20000, "define: integer size");
      break;
    }
    case kOciFloat:
      if (d.size == 4) *reinterpret_cast<float*>(p) = std::strtof(v, nullptr);
      else *reinterpret_cast<double*>(p) = std::strtod(v, nullptr);
      break;
    case kOciString:
      if (d.csid == kOciCsUtf16) {
        size_t room = static_cast<size_t>(d.size) / 2;
        size_t n = 0;
        utf8_units(v, static_cast<size_t>(len), [&](char16_t u) {
          if (n >= room) return false;
          std::memcpy(p + 2 * n++, &u, 2);
          return true;
        });
        if (n < room) std::memset(p + 2 * n, 0, 2);
        if (d.rlen != nullptr) *d.rlen = static_cast<uint16_t>(n * 2);
      } else {
        int n = 0;
        utf8_units(v, static_cast<size_t>(len), [&](char16_t u) {
          if (n >= d.size - 1) return false;
          p[n++] = static_cast<uint8_t>(u < 256 ? u : '?');
          return true;
        });
        if (d.size > 0) p[n] = 0;
        if (d.rlen != nullptr) *d.rlen = static_cast<uint16_t>(n);
      }
      break;
    case kOciVarnum: {
      Decimal dec{};
      if (dcbasc(&dec, v) < 0) return fail(err, 1722, "invalid number");
      uint8_t vn[22];
      oci_vn_from_dec(&dec, vn);
      std::memcpy(p, vn, static_cast<size_t>(d.size < 22 ? d.size : 22));
      break;
    }
    case kOciDate: {
      int y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
      if (std::sscanf(v, "%d-%d-%d %d:%d:%d", &y, &mo, &da, &h, &mi, &s) < 3)
        return fail(err, 1843, std::string("not a date: ") + v);
      p[0] = static_cast<uint8_t>(y / 100 + 100);
      p[1] = static_cast<uint8_t>(y % 100 + 100);
      p[2] = static_cast<uint8_t>(mo);
      p[3] = static_cast<uint8_t>(da);
      p[4] = static_cast<uint8_t>(h + 1);
      p[5] = static_cast<uint8_t>(mi + 1);
      p[6] = static_cast<uint8_t>(s + 1);
      break;
    }
    case kOciRowidType: {
      OciRowid* r = *reinterpret_cast<OciRowid**>(p);
      if (r != nullptr) r->id = std::strtoll(v, nullptr, 10);
      break;
    }
    case kOciClob:
    case kOciBlob: {
      OciLob* l = *reinterpret_cast<OciLob**>(p);
      if (l == nullptr) return fail(err, 22275, "invalid large-object locator");
      l->clob = d.type == kOciClob;
      l->temp = false;
      if (l->clob) {
        l->chars = utf8_to_u16(v, static_cast<size_t>(len));
      } else {
        l->bytes.clear();
        int i = len >= 2 && v[0] == '\\' && v[1] == 'x' ? 2 : 0;
        for (; i + 1 < len; i += 2) {
          int a = hexval(v[i]), b = hexval(v[i + 1]);
          if (a < 0 || b < 0) return fail(err, 20000, "bytea text");
          l->bytes += static_cast<char>(a * 16 + b);
        }
      }
      break;
    }
    default:
      return fail(err, 20000, "define: external type " + std::to_string(d.type));
  }
  return kOciSuccess;
}

int convert_row(OciStmt* st, OciError* err) {
  int n = static_cast<int>(st->defs.size());
  for (int i = 0; i < n; ++i) {
    const OciSlot& d = st->defs[static_cast<size_t>(i)];
    if (d.buf == nullptr) continue;
    if (i >= static_cast<int>(st->cols.size()))
      return fail(err, 1007, "variable not in select list");
    int c = st->cols[static_cast<size_t>(i)];
    bool null = PQgetisnull(st->res, st->row, c) != 0;
    int r = put_value(d, PQgetvalue(st->res, st->row, c), PQgetlength(st->res, st->row, c), null, err);
    if (r != kOciSuccess) return r;
  }
  return kOciSuccess;
}

// The result column of each select-list position.
void map_columns(OciStmt* st) {
  st->cols.clear();
  int nf = PQnfields(st->res);
  for (int c = 0; c < nf; ++c) {
    if (c > 0 && std::strcmp(PQfname(st->res, c), "rowid") == 0) continue;
    st->cols.push_back(c);
  }
}

// Described type of a result column (type oid, modifier).
void describe(OciParam* p, const char* name, Oid type, int mod) {
  p->name = name;
  for (char& c : p->name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  p->prec = p->scale = 0;
  switch (type) {
    case 1043: case 1042:
      p->type = type == 1042 ? kOciTypChar : kOciTypVarchar2;
      p->size = mod > 4 ? mod - 4 : 4000;
      break;
    case 25: p->type = kOciTypClob; p->size = 0; break;
    case 1700:
      p->type = kOciTypNumber;
      p->size = 22;
      if (mod > 4) {
        p->prec = ((mod - 4) >> 16) & 0xffff;
        p->scale = (mod - 4) & 0xffff;
      }
      break;
    case 21: p->type = kOciTypNumber; p->size = 22; p->prec = 5; break;
    case 23: p->type = kOciTypNumber; p->size = 22; p->prec = 10; break;
    case 20:
      p->type = p->name == "ROWID" ? kOciTypRowid : kOciTypNumber;
      p->size = 22;
      p->prec = 19;
      break;
    case 700: case 701: p->type = kOciTypNumber; p->size = 22; break;
    case 1082: case 1114: case 1184: p->type = kOciTypDate; p->size = 7; break;
    case 17: p->type = kOciTypBlob; p->size = 0; break;
    default: p->type = kOciTypRaw; p->size = 0; break;
  }
}

}  // namespace

// ---- environment, handles, session ----

int OCIInitialize(int) { return kOciSuccess; }

int OCIEnvInit(OciEnv** env, int) {
  static OciEnv the_env{};
  *env = &the_env;
  return kOciSuccess;
}

int OCIHandleAlloc(OciEnv*, void** out, int type) {
  if (type == kOciHtError) *out = new OciError;
  else if (type == kOciHtStmt) *out = new OciStmt;
  else return kOciInvalid;
  return kOciSuccess;
}

int OCIHandleFree(void* h, int type) {
  if (h == nullptr) return kOciInvalid;
  if (type == kOciHtError) {
    delete static_cast<OciError*>(h);
  } else if (type == kOciHtStmt) {
    auto* st = static_cast<OciStmt*>(h);
    clear_result(st);
    delete st;
  } else {
    return kOciInvalid;
  }
  return kOciSuccess;
}

int OCIDescriptorAlloc(OciEnv*, void** out, int type) {
  if (type == kOciDtRowid) *out = new OciRowid;
  else if (type == kOciDtLob) *out = new OciLob;
  else return kOciInvalid;
  return kOciSuccess;
}

int OCIDescriptorFree(void* d, int type) {
  if (d == nullptr) return kOciInvalid;
  if (type == kOciDtRowid) delete static_cast<OciRowid*>(d);
  else if (type == kOciDtLob) delete static_cast<OciLob*>(d);
  else return kOciInvalid;
  return kOciSuccess;
}

int OCILogon(OciEnv*, OciError* err, OciSvc** svc, const char* user, int ulen,
             const char* password, int plen, const char* db, int dblen) {
  std::string u(user, static_cast<size_t>(ulen)), pw(password, static_cast<size_t>(plen));
  std::string d(db, static_cast<size_t>(dblen));
  if (d.empty()) {
    const char* sid = sys_getenv("ORACLE_SID");
    if (sid != nullptr) d = sid;
  }
  const char* keys[6];
  const char* vals[6];
  int n = 0;
  keys[n] = "user";
  vals[n++] = u.c_str();
  if (!pw.empty()) {
    keys[n] = "password";
    vals[n++] = pw.c_str();
  }
  if (!d.empty()) {
    keys[n] = "dbname";
    vals[n++] = d.c_str();
  }
  keys[n] = "client_encoding";
  vals[n++] = "UTF8";
  keys[n] = "application_name";
  vals[n++] = "stmora";
  keys[n] = nullptr;
  vals[n] = nullptr;
  PGconn* c = PQconnectdbParams(keys, vals, 0);
  if (c == nullptr || PQstatus(c) != CONNECTION_OK) {
    std::string m = c != nullptr ? PQerrorMessage(c) : "out of memory";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    if (c != nullptr) PQfinish(c);
    return fail(err, 1017, "logon denied: " + m);
  }
  auto* s = new OciSvc;
  s->conn = c;
  *svc = s;
  return kOciSuccess;
}

int OCILogoff(OciSvc* svc, OciError* err) {
  if (svc == nullptr) return kOciInvalid;
  // As the database the driver is written for: a logoff commits.
  bool ok = !svc->intx || commit(svc, err);
  PQfinish(svc->conn);
  delete svc;
  return ok ? kOciSuccess : kOciError;
}

int OCIErrorGet(OciError* err, int, int32_t* code, char* text, int size) {
  if (err == nullptr) return kOciInvalid;
  if (err->code == 0) return kOciNoData;
  *code = err->code;
  if (size > 0) {
    size_t n = err->text.size() < static_cast<size_t>(size - 1) ? err->text.size()
                                                                : static_cast<size_t>(size - 1);
    std::memcpy(text, err->text.data(), n);
    text[n] = '\0';
  }
  return kOciSuccess;
}

// ---- statements ----

int OCIStmtPrepare(OciStmt* st, OciError*, const char* text, int len, int, int) {
  clear_result(st);
  st->binds.clear();
  st->defs.clear();
  st->params.clear();
  st->processed = 0;
  st->kind = oci_translate(std::string(text, static_cast<size_t>(len)), &st->text);
  return kOciSuccess;
}

int OCIBindByPos(OciStmt* st, OciError* err, int pos, void* buf, int size, int type,
                 int16_t* ind) {
  if (pos < 1 || pos > 65535) return fail(err, 1036, "illegal bind position");
  if (st->binds.size() < static_cast<size_t>(pos)) st->binds.resize(static_cast<size_t>(pos));
  OciSlot& b = st->binds[static_cast<size_t>(pos - 1)];
  b = OciSlot{buf, size, type, ind, nullptr, nullptr, 0};
  return kOciSuccess;
}

int OCIBindAttr(OciStmt* st, OciError* err, int pos, int attr, int value) {
  if (pos < 1 || static_cast<size_t>(pos) > st->binds.size()) return fail(err, 1036, "illegal bind position");
  if (attr == kOciAttrCharsetId) st->binds[static_cast<size_t>(pos - 1)].csid = value;
  return kOciSuccess;
}

int OCIDefineByPos(OciStmt* st, OciError* err, int pos, void* buf, int size, int type,
                   int16_t* ind, uint16_t* rlen, uint16_t* rcode) {
  if (pos < 1 || pos > 65535) return fail(err, 1007, "illegal define position");
  if (st->defs.size() < static_cast<size_t>(pos)) st->defs.resize(static_cast<size_t>(pos));
  st->defs[static_cast<size_t>(pos - 1)] = OciSlot{buf, size, type, ind, rlen, rcode, 0};
  return kOciSuccess;
}

int OCIDefineAttr(OciStmt* st, OciError* err, int pos, int attr, int value) {
  if (pos < 1 || static_cast<size_t>(pos) > st->defs.size()) return fail(err, 1007, "illegal define position");
  if (attr == kOciAttrCharsetId) st->defs[static_cast<size_t>(pos - 1)].csid = value;
  return kOciSuccess;
}

int OCIDefineClear(OciStmt* st, int pos) {
  if (pos >= 1 && static_cast<size_t>(pos) <= st->defs.size()) st->defs.resize(static_cast<size_t>(pos - 1));
  return kOciSuccess;
}

int OCIStmtExecute(OciSvc* svc, OciStmt* st, OciError* err, int iters, int, int mode) {
  if (svc == nullptr || svc->conn == nullptr) return fail(err, 3114, "not connected");
  clear_result(st);
  st->processed = 0;
  st->row = 0;
  if (err != nullptr) err->code = 0;
  if (mode == kOciDescribeOnly) {
    // Prepared inside the transaction: a text the server refuses would
    // end it, so it is prepared under a savepoint of its own.
    bool set = false;
    stmt_begin(svc, err, &set);
    if (svc->intx && !set) return kOciError;
    PGresult* r = PQprepare(svc->conn, "", st->text.c_str(), 0, nullptr);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) fail_res(err, r, svc->conn);
    PQclear(r);
    r = ok ? PQdescribePrepared(svc->conn, "") : nullptr;
    if (ok && PQresultStatus(r) != PGRES_COMMAND_OK) {
      fail_res(err, r, svc->conn);
      ok = false;
    }
    stmt_end(svc, set, ok);
    if (!ok) {
      PQclear(r);
      return kOciError;
    }
    st->params.clear();
    for (int c = 0; c < PQnfields(r); ++c) {
      OciParam p;
      describe(&p, PQfname(r, c), PQftype(r, c), PQfmod(r, c));
      st->params.push_back(p);
    }
    PQclear(r);
    return kOciSuccess;
  }
  if (st->kind == 1) return kOciSuccess;
  // Parameters.
  std::vector<std::string> texts(st->binds.size());
  std::vector<const char*> values(st->binds.size(), nullptr);
  for (size_t i = 0; i < st->binds.size(); ++i) {
    const OciSlot& b = st->binds[i];
    if (b.buf == nullptr || (b.ind != nullptr && *b.ind == -1)) continue;
    if (!bind_text(b, &texts[i], err)) return kOciError;
    values[i] = texts[i].c_str();
  }
  PGresult* r = nullptr;
  if (st->kind == 2) {
    if (svc->intx && !commit(svc, err)) return kOciError;
    r = PQexecParams(svc->conn, st->text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                     nullptr, nullptr, 0);
  } else {
    r = run_pipelined(svc, st, values, err);
    if (r == nullptr) return kOciError;
  }
  ExecStatusType s = PQresultStatus(r);
  bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  if (!ok) {
    fail_res(err, r, svc->conn);
    PQclear(r);
    return kOciError;
  }
  if (s == PGRES_COMMAND_OK) {
    st->processed = static_cast<int32_t>(std::atol(PQcmdTuples(r)));
    PQclear(r);
    return kOciSuccess;
  }
  st->res = r;
  map_columns(st);
  if (iters < 1) return kOciSuccess;
  if (PQntuples(r) == 0) {
    fail(err, kOraNoData, "no data found");
    return kOciNoData;
  }
  st->processed = 1;
  return convert_row(st, err);
}

int OCIStmtFetch(OciStmt* st, OciError* err, int, int, int) {
  if (st->res == nullptr) return fail(err, 1002, "fetch out of sequence");
  if (st->processed > 0) ++st->row;
  if (st->row >= PQntuples(st->res)) {
    fail(err, kOraNoData, "no data found");
    return kOciNoData;
  }
  st->processed = st->row + 1;
  return convert_row(st, err);
}

int OCIAttrGet(OciStmt* st, int attr, int32_t* value, OciError* err) {
  switch (attr) {
    case kOciAttrRowCount: *value = st->processed; return kOciSuccess;
    case kOciAttrPrefetchRows: *value = st->prefetch; return kOciSuccess;
    case kOciAttrParamCount: *value = static_cast<int32_t>(st->params.size()); return kOciSuccess;
    default: return fail(err, 24315, "illegal attribute type");
  }
}

int OCIAttrSet(OciStmt* st, int attr, int32_t value, OciError* err) {
  if (attr != kOciAttrPrefetchRows) return fail(err, 24315, "illegal attribute type");
  st->prefetch = value;
  return kOciSuccess;
}

int OCIParamGet(OciStmt* st, OciError* err, OciParam** out, int pos) {
  if (pos < 1 || static_cast<size_t>(pos) > st->params.size()) return fail(err, 24334, "no descriptor for this position");
  *out = &st->params[static_cast<size_t>(pos - 1)];
  return kOciSuccess;
}

int OCIParamAttr(OciParam* p, int attr, int32_t* value, char* name, int size) {
  switch (attr) {
    case kOciAttrDataSize: *value = p->size; break;
    case kOciAttrDataType: *value = p->type; break;
    case kOciAttrPrecision: *value = p->prec; break;
    case kOciAttrScale: *value = p->scale; break;
    case kOciAttrName:
      if (size > 0) snprintf(name, static_cast<size_t>(size), "%s", p->name.c_str());
      break;
    default: return kOciError;
  }
  return kOciSuccess;
}

// ---- transactions, row identities ----

int OCITransCommit(OciSvc* svc, OciError* err, int) {
  if (svc == nullptr) return kOciInvalid;
  if (!svc->intx) return kOciSuccess;
  return commit(svc, err) ? kOciSuccess : kOciError;
}

int OCITransRollback(OciSvc* svc, OciError* err, int) {
  if (svc == nullptr) return kOciInvalid;
  if (!svc->intx) return kOciSuccess;
  svc->intx = false;
  return run(svc, "ROLLBACK", err) ? kOciSuccess : kOciError;
}

int OCIRowidToChar(OciRowid* r, char* out, uint16_t* len, OciError* err) {
  if (r == nullptr) return fail(err, 1410, "invalid ROWID");
  // Read with every fetched row: digits without the formatted output's
  // machinery.
  std::to_chars_result t = std::to_chars(out, out + *len, r->id);
  if (t.ec != std::errc() || t.ptr == out + *len) return fail(err, 1410, "ROWID buffer too small");
  *t.ptr = '\0';
  *len = static_cast<uint16_t>(t.ptr - out);
  return kOciSuccess;
}

// ---- large objects ----

int OCILobGetLength(OciSvc*, OciError* err, OciLob* lob, uint32_t* len) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  *len = static_cast<uint32_t>(lob->clob ? lob->chars.size() : lob->bytes.size());
  return kOciSuccess;
}

int OCILobGetChunkSize(OciSvc*, OciError* err, OciLob* lob, uint32_t* size) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  *size = 4096;
  return kOciSuccess;
}

int OCILobRead(OciSvc*, OciError* err, OciLob* lob, uint32_t* amount, uint32_t offset, void* buf,
               uint32_t bufl, int, int) {
  if (lob == nullptr || offset < 1) return fail(err, 22275, "invalid large-object locator");
  size_t unit = lob->clob ? 2 : 1;
  size_t total = lob->clob ? lob->chars.size() : lob->bytes.size();
  size_t from = offset - 1;
  if (from > total) from = total;
  size_t want = *amount < total - from ? *amount : total - from;
  size_t room = bufl / unit;
  size_t n = want < room ? want : room;
  if (lob->clob) std::memcpy(buf, lob->chars.data() + from, n * 2);
  else std::memcpy(buf, lob->bytes.data() + from, n);
  *amount = static_cast<uint32_t>(n);
  return n < want ? kOciNeedData : kOciSuccess;
}

int OCILobWrite(OciSvc*, OciError* err, OciLob* lob, uint32_t* amount, uint32_t offset,
                const void* buf, uint32_t bufl, int piece, int, int) {
  if (lob == nullptr || offset < 1) return fail(err, 22275, "invalid large-object locator");
  if (piece == kOciOnePiece || piece == kOciFirstPiece) {
    size_t at = offset - 1;
    if (lob->clob) lob->chars.resize(at < lob->chars.size() ? at : lob->chars.size());
    else lob->bytes.resize(at < lob->bytes.size() ? at : lob->bytes.size());
  }
  if (lob->clob) lob->chars.append(static_cast<const char16_t*>(buf), bufl / 2);
  else lob->bytes.append(static_cast<const char*>(buf), bufl);
  *amount = lob->clob ? bufl / 2 : bufl;
  return piece == kOciFirstPiece || piece == kOciNextPiece ? kOciNeedData : kOciSuccess;
}

int OCILobTrim(OciSvc*, OciError* err, OciLob* lob, uint32_t len) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  if (lob->clob && len < lob->chars.size()) lob->chars.resize(len);
  if (!lob->clob && len < lob->bytes.size()) lob->bytes.resize(len);
  return kOciSuccess;
}

int OCILobCreateTemporary(OciSvc*, OciError* err, OciLob* lob, int, int, int lobtype, int, int) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  lob->temp = true;
  lob->clob = lobtype == kOciTempClob;
  lob->chars.clear();
  lob->bytes.clear();
  return kOciSuccess;
}

int OCILobIsTemporary(OciEnv*, OciError* err, OciLob* lob, int* is) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  *is = lob->temp ? 1 : 0;
  return kOciSuccess;
}

int OCILobFreeTemporary(OciSvc*, OciError* err, OciLob* lob) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  lob->temp = false;
  lob->chars.clear();
  lob->bytes.clear();
  return kOciSuccess;
}

int OCILobSetEmpty(OciLob* lob, OciError* err) {
  if (lob == nullptr) return fail(err, 22275, "invalid large-object locator");
  lob->chars.clear();
  lob->bytes.clear();
  return kOciSuccess;
}

}  // namespace tmr
