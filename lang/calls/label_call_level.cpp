// label_call_level.cpp - the saved state of a call level (`sv_lev`,
// `rs_lev`): what a label call changes and its caller gets back.
#include <cstring>

#include "lang/exec/exec.h"
#include "lang/calls/label_call.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int (*g_get_flag)() = nullptr;
void (*g_put_flag)(int) = nullptr;

// Copies a text field into one of the same size, cut to it and
// terminated (the bytes after the terminator are left as they are: the
// fields are read up to it).
template <size_t N>
void copy_text(char (&dst)[N], const char (&src)[N]) {
  if (src[0] == 0) {  // no label set: the usual case
    dst[0] = 0;
    return;
  }
  size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

void set_scr_flag(int (*get)(), void (*put)(int)) {
  g_get_flag = get;
  g_put_flag = put;
}

int sv_lev(LevelSave* s) {
  int r = dft_save(&s->dft);
  if (r < 0) return r;
  s->screen_flag = static_cast<uint8_t>(g_get_flag != nullptr ? g_get_flag() : 0);
  s->inter = exec_state.inter;
  s->call_level = static_cast<uint16_t>(call_lvl());
  copy_text(s->onint_lab, exec_state.onint_lab);
  copy_text(s->onint_proc, exec_state.onint_proc);
  copy_text(s->onerr_lab, exec_state.onerr_lab);
  copy_text(s->onerr_proc, exec_state.onerr_proc);
  s->sym = sym_save();
  return 0;
}

void rs_lev(LevelSave* s) {
  if (g_put_flag != nullptr) g_put_flag(s->screen_flag);
  exec_state.inter = s->inter;
  set_call_lvl(s->call_level);
  copy_text(exec_state.onint_lab, s->onint_lab);
  copy_text(exec_state.onint_proc, s->onint_proc);
  copy_text(exec_state.onerr_lab, s->onerr_lab);
  copy_text(exec_state.onerr_proc, s->onerr_proc);
  dft_restore(&s->dft);
  sym_restore(s->sym);
}

}  // namespace tmr
