// rrt_errors.cpp - the remote error list: what a remote runtime showed in
// its error boxes and what its calls reported, collected while a loop or
// a call runs and written out as the name of error 129.
//
// The list lives in a zone of its own, made by rrt_errs_new and freed by
// rrt_errs_free; entries grow by 10.
#include <cstring>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "ui/remote/remote.h"

namespace tmr {

namespace {

struct ErrEntry {
  int num;
  char16_t* a;
  char16_t* b;
};

ZoneHandle g_zone = 0;
ErrEntry* g_list = nullptr;
int g_count = 0;
int g_cap = 0;

int errtext_len(const char16_t* t) {
  int n = 0;
  while (t != nullptr && t[n] != 0) ++n;
  return n;
}

char16_t* wdup(const char16_t* t) {
  int n = errtext_len(t);
  auto* p = static_cast<char16_t*>(tmg_malloc(g_zone, sizeof(char16_t) * (n + 1)));
  if (p == nullptr) return nullptr;
  if (n > 0) std::memcpy(p, t, sizeof(char16_t) * n);
  p[n] = 0;
  return p;
}

}  // namespace

int rrt_errs_new() {
  rrt_errs_free();
  g_zone = tmg_new(nullptr, nullptr);
  if (g_zone == 0) return seterr(E_NOMEM, "optmrd_trap_errors");
  return 0;
}

void rrt_errs_free() {
  if (g_zone != 0) tmg_free(g_zone);
  g_zone = 0;
  g_list = nullptr;
  g_count = g_cap = 0;
}

int rrt_errn() { return g_count; }

int rrt_err(int num, const char16_t* a, const char16_t* b) {
  if (g_zone == 0 && rrt_errs_new() < 0) return -E_NOMEM;
  if (g_count == g_cap) {
    int cap = g_cap + 10;
    void* p = g_list == nullptr ? tmg_malloc(g_zone, sizeof(ErrEntry) * cap)
                                : tmg_realloc(g_zone, g_list, sizeof(ErrEntry) * cap);
    if (p == nullptr) return seterr(E_NOMEM, "optmrd_trap_errors");
    g_list = static_cast<ErrEntry*>(p);
    g_cap = cap;
  }
  ErrEntry e{num, wdup(a), wdup(b)};
  if (e.a == nullptr || e.b == nullptr) return seterr(E_NOMEM, "optmrd_trap_errors");
  g_list[g_count++] = e;
  return 0;
}

int rrt_errs(char16_t out[kRrtErrsSize]) {
  int k = 0;
  for (int i = 0; i < g_count; ++i) {
    int na = errtext_len(g_list[i].a), nb = errtext_len(g_list[i].b);
    if (k + na + nb + 3 > kRrtErrsSize - 1) continue;  // does not fit: passed over
    std::memcpy(out + k, g_list[i].a, sizeof(char16_t) * na);
    k += na;
    out[k++] = u':';
    out[k++] = u'\n';
    std::memcpy(out + k, g_list[i].b, sizeof(char16_t) * nb);
    k += nb;
    out[k++] = u'\n';
  }
  out[k] = 0;
  return k;
}

}  // namespace tmr
