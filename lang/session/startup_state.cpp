// startup_state.cpp - the start-up's small pieces of state: the services
// of other rooms, the steps passed over, the classes V and S, the search
// order reset.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

StartServices g_services;
char g_skipped[1024] = "";
int g_cls_v = 0;
int g_cls_s = 0;

}  // namespace

void start_set_services(const StartServices* s) { g_services = s != nullptr ? *s : StartServices{}; }
const StartServices& start_services() { return g_services; }

const char* start_skipped() { return g_skipped; }

// Notes a step passed over because its service is not there.
void st_skip(int step, const char* what) {
  size_t n = std::strlen(g_skipped);
  std::snprintf(g_skipped + n, sizeof g_skipped - n, "%s%d %s", n > 0 ? ", " : "", step, what);
}

void st_set_classes(int v, int s) {
  g_cls_v = v;
  g_cls_s = s;
}
int st_cls_v() { return g_cls_v; }
int st_cls_s() { return g_cls_s; }

int rst_dft() {
  int s = cur_dft(kKindS);
  if (s < 0) return s;
  int v = cur_dft(kKindV);
  if (v < 0) return v;
  const uint16_t order[] = {static_cast<uint16_t>(s), kKindEntryL, static_cast<uint16_t>(v),
                            kKindEntryM, kKindEntryF, 0};
  int r = st_dftl(0, order);
  if (r < 0) return r;
  set_dcl_class(v);
  symgen_inc();
  return 0;
}

}  // namespace tmr
