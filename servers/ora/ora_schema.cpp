// ora_schema.cpp - the schema cache: the logged-on database (entry 0) and
// the database links the session's tables name, each entry added once and
// kept for the session, in a zone of its own (an array of 4 entries that
// grows by 4). SQL_STORAGE turns a table's storage word ("@LINK") into
// its entry; the entry's name is the suffix every statement on the table
// puts after its name.
//
// NOTES
// - A link's name goes into statement texts as it is: only letters,
//   digits, "_", "$" and "#" are taken, at most 11 of them after the "@".
// - A link the database does not know is refused when the table opens
//   (the lookup of its user finds no row), not at its first statement.
#include <cstring>

#include "core/err/error.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

constexpr int kSchemaStep = 4;

struct OraSchema {
  char name[kOraSchemaName + 1];
  char user[kOraSchemaName + 1];  // the link's user (the logged-on user for entry 0)
};

struct SchemaCache {
  ZoneHandle zone = 0;
  OraSchema* entry = nullptr;
  int n = 0, room = 0;
};

SchemaCache& cache() {
  static SchemaCache c;
  return c;
}

// Room for kSchemaStep more entries. Returns 0, or the memory error named
// by `name` (the entries there stay as they were).
int grow(SchemaCache& c, const char* name) {
  if (c.zone == 0) {
    c.zone = tmg_new(nullptr, nullptr);
    if (c.zone == 0) return seterr(err_last() != 0 ? static_cast<int>(err_last()) : static_cast<int>(E_NOMEM), name);
  }
  size_t size = sizeof(OraSchema) * static_cast<size_t>(c.room + kSchemaStep);
  void* p = c.entry == nullptr ? tmg_malloc(c.zone, size) : tmg_realloc(c.zone, c.entry, size);
  if (p == nullptr) {
    int code = err_last() != 0 ? static_cast<int>(err_last()) : static_cast<int>(E_NOMEM);
    if (c.entry == nullptr) {
      // A failed first block may have freed the zone: start again next time.
      tmg_free(c.zone);
      c.zone = 0;
    }
    return seterr(code, name);
  }
  c.entry = static_cast<OraSchema*>(p);
  c.room += kSchemaStep;
  return 0;
}

// The user of database link `link` (without its "@") into user (13
// bytes). 0; error 20 named by the name with its "@" when the database has
// no such link; the error map's errors.
int link_user(const char* name, char* user) {
  OraSession& s = ora();
  if (s.link == nullptr || s.err == nullptr) return seterr(E_INVALID, "SQL_STORAGE");
  static const char kLookup[] = "Select userid from sys.link$ where name = :1";
  char link[kOraSchemaName + 1];
  cpyn(link, name + 1, sizeof link);
  char found[256] = "";
  if (!oci_ok(OCIStmtPrepare(s.link, s.err, kLookup, static_cast<int>(sizeof kLookup - 1), 1, 0)) ||
      !oci_ok(OCIBindByPos(s.link, s.err, 1, link, static_cast<int>(sizeof link), kOciString, nullptr)) ||
      !oci_ok(OCIDefineByPos(s.link, s.err, 1, found, static_cast<int>(sizeof found), kOciString, nullptr,
                             nullptr, nullptr)))
    return ora_err(0);
  int e = OCIStmtExecute(s.svc, s.link, s.err, 1, 0, 0);
  if (e == kOciNoData) return seterr(E_NOTFOUND, name);
  if (!oci_ok(e)) return ora_err(0);
  cpyn(user, found, kOraSchemaName + 1);
  return 0;
}

// Whether `name` may name a link: "@" and a plain name of at most 11
// characters.
bool link_name(const char* name) {
  return name[0] == '@' && std::strlen(name + 1) <= kOraSchemaName - 1 && sql_plain_name(name + 1);
}

}  // namespace

int ora_storage(const char* word) {
  if (word == nullptr || word[0] == '\0') return ora_schema("");
  if (!link_name(word)) return seterr(E_INVALID, word);
  SchemaCache& c = cache();
  for (int i = 0; i < c.n; ++i)
    if (std::strncmp(c.entry[i].name, word, kOraSchemaName) == 0) return i;
  // A new link: the database must know it.
  char user[kOraSchemaName + 1] = "";
  int r = link_user(word, user);
  if (r < 0) return r;
  r = ora_schema(word);
  if (r >= 0) cpyn(c.entry[r].user, user, sizeof c.entry[r].user);
  return r;
}

int ora_deltail(TextBuf* text, int t) {
  SqlTable* st = sql_table(t);
  char sfx[kOraSchemaName + 2] = "";
  if (st != nullptr) ora_suffix(st->storage, sfx);
  int r = sfx[0] != '\0' ? varcat(text, sfx) : 0;
  return r < 0 ? r : 1;
}

int ora_schema(const char* name) {
  SchemaCache& c = cache();
  for (int i = 0; i < c.n; ++i)
    if (std::strncmp(c.entry[i].name, name, kOraSchemaName) == 0) return i;
  if (c.n == c.room) {
    int r = grow(c, name);
    if (r < 0) return r;
  }
  OraSchema& s = c.entry[c.n];
  std::memset(&s, 0, sizeof s);
  cpyn(s.name, name, sizeof s.name);
  if (name[0] == '\0') cpyn(s.user, ora().user, sizeof s.user);
  return c.n++;
}

void ora_suffix(int idx, char* out) {
  const SchemaCache& c = cache();
  if (idx >= 0 && idx < c.n) cpyn(out, c.entry[idx].name, kOraSchemaName + 1);
}

void ora_schema_clear() {
  SchemaCache& c = cache();
  if (c.zone != 0) tmg_free(c.zone);
  c = SchemaCache{};
}

}  // namespace tmr
