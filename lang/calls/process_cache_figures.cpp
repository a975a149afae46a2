// process_cache_figures.cpp - what the built-ins progcan, progsiz, progusd,
// progldd and the diagnostic items of `dbglong` report on the cache.
//
// Every figure counts the entries with a unit whose zone is live; n = 0
// means every entry, 1..254 that entry alone, a larger n no entry.
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/calls/process_cache_state.h"

namespace tmr {

namespace {

// Calls fn(entry) for each live entry that n names.
template <class Fn>
void each(int n, Fn fn) {
  ProcCache& c = prc_settled();
  int lo = n == 0 ? 1 : n;
  int hi = n == 0 ? c.top : n;
  for (int i = lo; i <= hi && i <= kProcEntries; ++i) {
    const ProcEntry& e = c.entries[i];
    if (e.unit != nullptr && tmg_index(e.zone) != 0) fn(e);
  }
}

// The built-in's integer argument: 0 with *n set, or an error (50 named by
// the built-in for a negative n).
int arg_n(CodeUnit* u, const ExprNode* node, const char* fname, int32_t* n) {
  int r = calint(u, node->first, n);
  if (r < 0) return r;
  if (*n < 0) return seterr(E_BOUNDS, fname);
  return 0;
}

int int_builtin(TypedValue* v, CodeUnit* u, const ExprNode* node, int which,
                const char* fname) {
  int32_t n = 0;
  int r = arg_n(u, node, fname, &n);
  if (r < 0) return r;
  v->type = VT_INT;
  v->integer = static_cast<int32_t>(prc_fig(which, n));
  return 0;
}

}  // namespace

int64_t prc_fig(int which, int n) {
  if (n < 0 || which < kFigSize || which > kFigLoaded) return seterr(E_INVALID, "prc_fig");
  int64_t total = 0;
  each(n, [&](const ProcEntry& e) {
    if (which == kFigSize) {
      total += tmg_size(e.zone);
    } else if (which == kFigLoaded || tmg_iskept(e.zone)) {
      ++total;
    }
  });
  return total;
}

int prc_diag(int item, int32_t* out) {
  switch (item) {
    case 19: *out = static_cast<int32_t>(prc_fig(kFigUsed, 0)); return 0;
    case 20: *out = static_cast<int32_t>(prc_fig(kFigLoaded, 0)); return 0;
    case 21: *out = prc_size(); return 0;
    case 22: *out = static_cast<int32_t>(prc_fig(kFigSize, 0)); return 0;
    default: return seterr(E_INVALID, "prc_diag");
  }
}

int progcan_f(TypedValue* v, CodeUnit* u, const ExprNode* node) {
  int32_t n = 0;
  int r = arg_n(u, node, "progcan", &n);
  if (r < 0) return r;
  r = val_text(v, kValTextRoom);
  if (r < 0) return r;
  wst_clr(v->text);
  v->type = VT_LONGTEXT;
  each(n, [&](const ProcEntry& e) {
    if (r < 0) return;
    const char* name = e.unit->name;
    for (int k = 0; name[k] != '\0' && k < 256 && r >= 0; ++k) {
      r = wst_addc(v->text, static_cast<unsigned char>(name[k]));
    }
  });
  return r < 0 ? r : 0;
}

int progsiz_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return int_builtin(v, u, n, kFigSize, "progsiz");
}
int progusd_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return int_builtin(v, u, n, kFigUsed, "progusd");
}
int progldd_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return int_builtin(v, u, n, kFigLoaded, "progldd");
}

}  // namespace tmr
