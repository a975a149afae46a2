// table_vars.cpp - the table system variables and tmrsax.
#include <cstdio>
#include <cstring>

#include "core/sys/sys.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/where/where.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Declares the table system variables one after another, stopping at the first error, then sets
// the description-file server from TMRHSD. It also keeps the tmrsax texts in a fixed array, read
// and written by index.
constexpr int kSaxCount = 11;
constexpr int kSaxChars = 64;
// Each text has one extra byte for the terminator, so snprintf cuts a longer text to 64
// characters.
char g_sax[kSaxCount][kSaxChars + 1];

}  // namespace

int ini_filvar() {
  int r = dcl_varsys(16, &fsr_lockwait, VT_INT, 0, 1, acc_i32);
  if (r >= 0) r = dcl_varsys(17, &fsr_stmmem, VT_INT, 0, 1, acc_i32);
  if (r >= 0) r = dcl_varsys(30, &fsr_tmrlog, VT_INT, 0, 1, acc_ro32);
  if (r >= 0) r = ini_slotvars();
  if (r >= 0) r = ini_wher();
  if (r < 0) return r;
  set_hsd(sys_getenv("TMRHSD"));
  return 0;
}

int sax_get(int i, char* out) {
  // Emptied first, so an index outside 0 to 10 returns "".
  out[0] = 0;
  if (i >= 0 && i < kSaxCount) std::snprintf(out, 256, "%s", g_sax[i]);
  return 0;
}

int sax_set(int i, const char* text) {
  if (i >= 0 && i < kSaxCount) std::snprintf(g_sax[i], sizeof g_sax[i], "%s", text == nullptr ? "" : text);
  return 0;
}

}  // namespace tmr
