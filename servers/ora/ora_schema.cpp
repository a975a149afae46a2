// ora_schema.cpp - the schema cache: the logged-on database (entry 0) and
// the database links the session's tables name, each entry added once and
// kept for the session.
#include <cstring>
#include <vector>

#include "core/err/error.h"
#include "core/text/text.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

struct OraSchema {
  char name[kOraSchemaName + 1];
};

std::vector<OraSchema>& cache() {
  static std::vector<OraSchema> c;
  return c;
}

}  // namespace

int ora_schema(const char* name) {
  auto& c = cache();
  for (size_t i = 0; i < c.size(); ++i)
    if (std::strncmp(c[i].name, name, kOraSchemaName) == 0) return static_cast<int>(i);
  OraSchema s{};
  cpyn(s.name, name, sizeof s.name);
  c.push_back(s);
  return static_cast<int>(c.size() - 1);
}

void ora_suffix(int idx, char* out) {
  auto& c = cache();
  if (idx >= 0 && static_cast<size_t>(idx) < c.size()) cpyn(out, c[idx].name, kOraSchemaName + 1);
}

void ora_schema_clear() { cache().clear(); }

}  // namespace tmr
