// ora_schema.cpp - the schema cache: the logged-on database (entry 0) and
// the database links the session's tables name, each entry added once and
// kept for the session, in a zone of its own (an array of 4 entries that
// grows by 4).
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

}  // namespace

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
