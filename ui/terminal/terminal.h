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
//   code table (tmrtul 32, tmrtut 33, tmrtuc 34, served by io_tsu): 32
//           entries of a code character, its picture characters (16) and
//           further accepted characters (32); each write of an entry with a
//           code tells the client (14/34)
//
//   local menus: slots numbered from -2 (lib_load, lib_mess, lib_get); slot
//           0 holds the menu a display format loads from the messages
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"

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

constexpr int kCodeTable = 32;

// The picture characters of code c (null when c is no code) and, through
// *accepted, its further accepted characters.
const char* ter_code_pic(char16_t c, const char** accepted);
void ter_codes_reset();
// Sets entry i (0..31) without telling the client (tests and start-up).
void ter_code_set(int i, char code, const char* pics, const char* accepted);

// The accessor of tmrtul, tmrtut and tmrtuc: more than one index or one
// outside 0..31 is error 8 (the variable's name); a write of a value that
// is not a text error 10; another variable error 26 "io_tsu".
int io_tsu(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// The colour value (pcolor).
int ter_pcolor();

// ini_ter: registers pcolor (116), tmrtul (32), tmrtut (33), tmrtuc (34),
// tmrsca (12) and tmrfmt (62). Returns 0 or the registration's error.
int ini_ter();

// ---- local menus (local_menus.cpp) -------------------------------------------

constexpr int kMenuFirst = -2;
constexpr int kMenuSlots = 66;   // menus -2..63
constexpr int kMenuText = 256;   // characters of a menu text

// A menu to copy: n entries, their codes, texts[0..n] (0 the title).
struct MenuSrc {
  int n;
  const uint16_t* codes;
  const char16_t* const* texts;
};

// Replaces the menu of slot `number` by a copy of src (texts cut at 256
// characters); the display order is 1..n for an empty order, else the
// first n bytes of `order` (entry numbers). Returns 0; error 26 "lib_load"
// for a number outside the slots or no source; the zone's errors (the slot
// is then empty).
int lib_load(int number, const char* order, const MenuSrc* src);
// Builds menu `number` from chapter `chapter` of the language messages of
// the tables (`language`, lan_mes) or of the message file: message 0 gives
// the codes (one a character, at most 255) and the title, messages 1..n
// the entries; a message that is not there is an empty text. Returns as
// lib_load.
int lib_mess(int number, int chapter, bool language);
// Entry `entry` of menu `number` into out (257 characters): -1 the title
// (result 0), 0 the codes in display order (result 0), k > 0 text k when k
// is in the display order (result k); anything else an empty text and 0.
int lib_get(int number, int entry, char16_t* out);

// inpmode (112): the integer 2.
int inpmode_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
