// label_call_level.cpp - the saved state of a call level (`sv_lev`,
// `rs_lev`): what a label call changes and its caller gets back.
#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/exec.h"
#include "lang/calls/label_call.h"
#include "lang/calls/label_call_level.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// The characters of a name field before its 0 (cut to the field).
template <size_t N>
size_t name_len(const char (&f)[N]) {
  return f[0] == 0 ? 0 : strnlen(f, N - 1);
}

// Appends a name of n characters and its 0 at p; returns the end.
char* put_name(char* p, const char* src, size_t n) {
  std::memcpy(p, src, n);
  p[n] = 0;
  return p + n + 1;
}

// Copies the name at p into the field, cut to it; returns the next name.
template <size_t N>
const char* get_name(char (&dst)[N], const char* p) {
  copy_name(dst, p);
  return p + std::strlen(p) + 1;
}

}  // namespace

void drop_level_names(LevelSave* s) {
  if (s->texts == nullptr) return;
  tmg_dmemfree(s->texts);
  s->texts = nullptr;
}

int sv_names(LevelSave* s) {
  const ExecState& e = exec_state;
  size_t n1 = name_len(e.onint_lab), n2 = name_len(e.onint_proc);
  size_t n3 = name_len(e.onerr_lab), n4 = name_len(e.onerr_proc);
  s->texts = static_cast<char*>(tmg_dmalloc(n1 + n2 + n3 + n4 + 4));
  if (s->texts == nullptr) {  // error 31 as the default zone recorded it
    int e = err_last();
    return e > 0 ? -e : seterr(E_NOMEM, "sv_lev");
  }
  char* p = put_name(s->texts, e.onint_lab, n1);
  p = put_name(p, e.onint_proc, n2);
  p = put_name(p, e.onerr_lab, n3);
  put_name(p, e.onerr_proc, n4);
  s->named = 1;
  return 0;
}

void rs_names(LevelSave* s) {
  ExecState& e = exec_state;
  g_level_busy |= kLevHandler;
  const char* p = get_name(e.onint_lab, s->texts);
  p = get_name(e.onint_proc, p);
  p = get_name(e.onerr_lab, p);
  get_name(e.onerr_proc, p);
}

int sv_lev(LevelSave* s) { return sv_lev_in(s); }

void rs_lev(LevelSave* s) { rs_lev_in(s); }

}  // namespace tmr
