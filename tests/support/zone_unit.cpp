// zone_unit.cpp - a compiled unit in a zone of its own (zone_unit.h).
#include "tests/support/zone_unit.h"

#include <cstring>

#include "core/mem/mem.h"

namespace tmr::testkit {

CodeUnit* zone_unit() {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return nullptr;
  auto* u = static_cast<CodeUnit*>(tmg_malloc(z, sizeof(CodeUnit)));
  if (u == nullptr) {
    tmg_free(z);
    return nullptr;
  }
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  u->zone = z;
  ini_ctx(u);
  return u;
}

}  // namespace tmr::testkit
