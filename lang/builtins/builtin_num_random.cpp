// builtin_num_random.cpp - the process's random generator (the draws of
// `rnd`).
//
// NOTES
// A linear congruential generator on one 32-bit state: state = state x
// 214013 + 2531011 modulo 2^32, each draw giving bits 16 to 30 of the new
// state. Test mode seeds it with 314 so that a run draws the same numbers
// every time.
#include "core/values/values.h"
#include "lang/builtins/builtin_frame.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

uint32_t g_state = 1;

}  // namespace

void rnd_seed(uint32_t seed) { g_state = seed; }

int ini_rnd() {
  if (date_test() != 0) {
    rnd_seed(kRndTestSeed);
  } else {
    rnd_seed(static_cast<uint32_t>(sys_now()));
  }
  return 0;
}

int rnd_draw() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7fffu);
}

}  // namespace tmr
