// terminal.cpp - the session's display settings (terminal.h).
#include "ui/terminal/terminal.h"

#include <cstring>

#include "lang/builtins/builtins.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Positions 3 to 6 of this table have the roles listed in terminal.h; ter_reset copies all kScaLen
// + 1 entries, terminator included.
const char16_t kScaInit[kScaLen + 1] = {0xB7, '.', ' ', ',', '*', '*', '#', 0xB7, 0xB7, '0', 0};
const char* const kFmtInit[kFmtCount] = {"##", "5#", "9#", "9.2", "5.2", "9.2", "X", "DD[/]MM[/]YY"};

// One slot longer than kScaInit; ter_reset zeroes the extra slot, so the text stays zero-ended
// past the copied characters.
char16_t g_sca[kScaLen + 2];
char g_fmt[kFmtCount][kFmtSize];
int16_t g_pcolor = 0;
bool g_ready = false;

// Lets ter_sca and ter_fmt return the initial values even when neither ini_ter nor ter_reset has
// run yet.
void ready() {
  if (!g_ready) ter_reset();
}

}  // namespace

int ter_pcolor() { return g_pcolor; }

void ter_reset() {
  std::memcpy(g_sca, kScaInit, sizeof kScaInit);
  g_sca[kScaLen + 1] = 0;
  // Zeroing first leaves every byte after each preset's terminator at zero, not at old contents.
  std::memset(g_fmt, 0, sizeof g_fmt);
  for (int i = 0; i < kFmtCount; ++i) std::strcpy(g_fmt[i], kFmtInit[i]);
  g_pcolor = 0;
  g_ready = true;
}

const char16_t* ter_sca() {
  ready();
  return g_sca;
}

const char* ter_fmt(int i) {
  ready();
  // The index is 1-based: ter_fmt(1) gives g_fmt[0] ("##"), while 0 or 9 give "".
  return i >= 1 && i <= kFmtCount ? g_fmt[i - 1] : "";
}

int ini_ter() {
  // Each later declaration runs only while r is non-negative, and the resets below run even after
  // a failure, so the first error is returned with the settings already initialised.
  int r = dcl_varsys(116, &g_pcolor, VT_SHORT, 0, 1, acc_i16);
  if (r >= 0) r = dcl_varsys(32, nullptr, VT_TEXT8, 1, kCodeTable, io_tsu);
  if (r >= 0) r = dcl_varsys(33, nullptr, VT_TEXT8, 17, kCodeTable, io_tsu);
  if (r >= 0) r = dcl_varsys(34, nullptr, VT_TEXT8, 33, kCodeTable, io_tsu);
  if (r >= 0) r = dcl_varsys(12, g_sca, VT_TEXT16, kScaLen, 1, acc_txt16);
  if (r >= 0) r = dcl_varsys(62, g_fmt, VT_TEXT8, kFmtSize, kFmtCount, nullptr);
  // The declarations clear their storage: the initial values come after.
  ter_reset();
  ter_codes_reset();
  return r < 0 ? r : 0;
}

int inpmode_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  (void)u, (void)n;
  return val_setint(v, 2);
}

}  // namespace tmr
