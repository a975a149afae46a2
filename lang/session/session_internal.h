// session_internal.h - what the session statements' files share.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// Reb's remembered start options.
struct RebOptions {
  char program[255];
  bool test;
  bool mono;
  bool mono_app;
};
const RebOptions& reb_options();

// Shows error n (the pending error) to the user through the client layer,
// or on standard error when there is none, and clears the error state.
void ses_show(int n);

// The text of expression `node` of u into out (size bytes): an empty text
// for node 0; error 10 named by `stmt` for a value that is not text.
int ses_text(CodeUnit* u, int node, char* out, int size, const char* stmt);

// The client channel (-1 when none).
int ses_chan();

// The last menu answer value (tmrpam).
TypedValue* ses_pam();

// Test support: the session is running again, mode 0, no Reb options.
void ses_test_reset();

}  // namespace tmr
