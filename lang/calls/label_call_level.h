// label_call_level.h - internal to lang/calls: the call level's number, the bodies of `sv_lev`
// and `rs_lev`, inline so that a label call saves and puts back its level in its own frame
// (label_call.cpp) while sv_lev and rs_lev stay callable (label_call_level.cpp), and the copy
// of a name into a field (the level's handler names, a Call's process and label).
#pragma once

#include <cstdint>
#include <cstring>

#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

// A step of a call level taken inline into the level's frame; under
// AddressSanitizer (every local of the frame kept apart, with red zones
// around it) it keeps a frame of its own, not held below the callee's
// run, so that a recursion to the depth limit fits the machine stack.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMR_LEVEL_STEP [[gnu::noinline]] inline
#endif
#endif
#if !defined(TMR_LEVEL_STEP) && defined(__SANITIZE_ADDRESS__)
#define TMR_LEVEL_STEP [[gnu::noinline]] inline
#endif
#ifndef TMR_LEVEL_STEP
#define TMR_LEVEL_STEP [[gnu::always_inline]] inline
#endif

namespace tmr {

inline int g_call_level = 0;  // call_lvl()

// Copies a name into a field of N bytes, cut to N - 1 and terminated.
template <size_t N>
void copy_name(char (&dst)[N], const char* src) {
  const size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The parts of sv_lev and rs_lev for a level whose handler names are set
// (rare: out of line).
int sv_names(LevelSave* s);
void rs_names(LevelSave* s);
// Gives the names block back.
void drop_level_names(LevelSave* s);

// (`names` false: g_level_busy says no handler label is set.)
TMR_LEVEL_STEP int sv_lev_in(LevelSave* s, bool names = true) {
  const ExecState& e = exec_state;
  s->named = 0;  // (its `texts` null: as made, and as rs_lev leaves it)
  // No handler set (most levels): no name to measure.
  if (names && (e.onint_lab[0] | e.onint_proc[0] | e.onerr_lab[0] | e.onerr_proc[0]) != 0) {
    int r = sv_names(s);
    if (r < 0) return r;
  }
  int r = call_mark_save(&s->mark);
  if (r < 0) {
    drop_level_names(s);
    return r;
  }
  s->inter = exec_state.inter;
  s->call_level = static_cast<uint16_t>(g_call_level);
  return 0;
}

// (`names` false: none saved, none set since.)
TMR_LEVEL_STEP void rs_lev_in(LevelSave* s, bool names = true) {
  ExecState& e = exec_state;
  e.inter = s->inter;
  g_call_level = s->call_level;
  if (names && s->named != 0) [[unlikely]] {
    rs_names(s);
    drop_level_names(s);
  } else if (names) {
    e.onint_lab[0] = e.onint_proc[0] = e.onerr_lab[0] = e.onerr_proc[0] = 0;
  }
  call_mark_restore(&s->mark);
}

}  // namespace tmr
