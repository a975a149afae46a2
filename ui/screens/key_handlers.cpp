// key_handlers.cpp - the built-in key handlers (KeyHandlers): 256 slots by
// the action code the client answers; slot 16 is the debugger key and
// slot 17 the calculator key.
#include "lang/calls/calls.h"
#include "lang/debug/debug.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

KeyRunner g_keys[kKeySlots];

// The debugger key: switches the debugger on when element 0 of dbgmode is
// set, and asks the field engine to go on (mkstat 1).
int key_debugger(EventBlock*, int, int) {
  if (dbg_modebyte(0) == 0) return 0;
  int r = dbg_sw(1);
  if (r < 0) return r;
  scr_sv().mkstat = 1;
  return 0;
}

// The calculator key: the label tmrksp of the process tmrkpg, called as a
// subprogram; the process is released after.
int key_calculator(EventBlock*, int, int) {
  CodeUnit* u = nullptr;
  int r = prg_load(scr_sv().tmrkpg, &u);
  if (r < 0) return r;
  r = call_lab(u, scr_sv().tmrksp, nullptr, kRunDeclL | kRunNewL | kRunLFront, 0);
  rls_prg(u);
  return r;
}

}  // namespace

void key_reset() {
  for (auto& k : g_keys) k = nullptr;
  g_keys[16] = key_debugger;
  g_keys[17] = key_calculator;
}

KeyRunner key_handler(int code) { return code >= 0 && code < kKeySlots ? g_keys[code] : nullptr; }

void key_set(int code, KeyRunner run) {
  if (code >= 0 && code < kKeySlots) g_keys[code] = run;
}

}  // namespace tmr
