// terminal.h - the session's display settings shared by the client and
// the display formats: the number-format characters (tmrsca), the eight
// preset formats (tmrfmt), the colour value (pcolor), and inpmode.
//
//   tmrsca  U+00B7 . blank , * * # U+00B7 U+00B7 0   positions 3 thousands,
//           4 decimal, 5 overflow fill, 6 fill of option "*"
//   tmrfmt  "##" "5#" "9#" "9.2" "5.2" "9.2" "X" "DD[/]MM[/]YY": the
//           default pictures of 8-bit, 16-bit, 32-bit integers, decimals,
//           floats, doubles, texts (after the length) and dates
//
// NOTES
// - The code table (tmrtul, tmrtut, tmrtuc) and the local menus are not
//   built yet.
#pragma once

#include <cstdint>

#include "core/units/code_unit.h"
#include "core/values/typed_value.h"

namespace tmr {

constexpr int kScaLen = 10;
constexpr int kFmtCount = 8;
constexpr int kFmtSize = 255;

// The number-format characters (kScaLen characters, zero-ended).
const char16_t* ter_sca();
// Preset format i (1..8), "" outside.
const char* ter_fmt(int i);
// Puts the initial values back.
void ter_reset();

// ini_ter: registers pcolor (116), tmrsca (12) and tmrfmt (62). Returns 0
// or the registration's error.
int ini_ter();

// inpmode (112): the integer 2.
int inpmode_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
