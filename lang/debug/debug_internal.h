// debug_internal.h - state shared by the debugger's files.
#pragma once

#include <cstdint>

#include "lang/debug/debug.h"
#include "lang/exec/exec.h"

namespace tmr {

// The debugger's process-wide state.
struct DbgState {
  int mode = kDbgStep;       // the mode word
  int stopping = 0;          // a stop is in progress
  int ldb = 0;               // class LDB, 0 when the debugger is off
  ExecTable saved{};         // the live table before the debugger was on
  // Storage of the class LDB's variables, in their stored forms (integers
  // big-endian, texts zero-filled).
  uint8_t ccr[4] = {};
  uint8_t opt[4] = {};
  uint8_t bnb[4] = {};
  uint8_t bnf[kDbgBreaks][kDbgBreakLen] = {};
};

extern DbgState dbg_state;

// The names kept in tmrdpg, tmrdbo, tmrdbx, tmrdbc (8-bit, terminated).
const char* dbg_process();
const char* dbg_label_on();
const char* dbg_label_off();
const char* dbg_label_stop();

// A stored integer of LDB's storage.
int32_t dbg_int(const uint8_t* p);
void dbg_setint(uint8_t* p, int32_t v);

}  // namespace tmr
