// formats.h - display formats: how a value is shown in a field or turned
// into text by format$ (105).
//
// Format text: [prefix "-" "/" "+"] [kind letter D N K L and options ":"]
// picture. The options part runs up to the first ":" before any "["; with
// no such ":" the whole text is the picture and the options are the
// defaults of the value's type (N for integers, NZ for decimals and
// doubles, K for texts, DZ for dates). A doubled kind letter followed by
// one digit alone is message n of chapter 48 (D), 49 (N), 50 (K) or 51 (L).
//
// Picture: "[" literal "]"; n c = c repeated n times (n followed by ".",
// "[" or the end: n "#"); ">" the end of the shown width; "." the decimal
// point; any other character one position. A picture expands to at most
// 255 positions (a longer one is refused: -70, empty result).
//
// Numbers: literals stay in place; a sign before the number needs a
// position of its own (without one the number overflows: every digit
// position shows the overflow fill, -13); each digit must be accepted by
// its picture character (-70 otherwise).
//
// Separator set (tmrsca): position 3 thousands, 4 decimal, 5 overflow
// fill, 6 the fill of option "*".
//
// A date may be given as a text of 4 to 10 characters starting with a
// digit: its parts in the order of the picture's first D, M and Y (year,
// month, day when it starts with U+0007), any other character separating
// them; four characters hold the month and the year (day 1).
//
// Kind L shows entry n (the value) of the local menu in slot 0; "LS" and a
// chapter first loads that chapter of the message file there, "LA" and a
// chapter that of the language messages of the tables. A menu that cannot
// be loaded falls back to kind K.
//
// Texts (kind K): option "T" passes the text through the keyword expander
// (exp_kwu); "TD" refuses (-70) a text that is one keyword of the language
// and leaves any other unchanged.
//
// NOTES
// - "TD" checks without expanding: a field that must not be a keyword keeps
//   the text as typed.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

constexpr int kDspMax = 255;  // positions of a picture

// Splits a format into its options part and its picture (each at most 255
// characters) for a value of storage type `type`; `length` (the value's
// characters, negative when unknown: 255) sizes the default picture of
// kind K. Returns the kind number (D 0, N 1, K 2, L 3) or -1.
int dsp_split(char* options, char* picture, const char* format, int type, int length = -1);

// The shown width of a format for a value of storage type `type`: the
// picture's positions up to its ">" (the decimal point counts one), one
// more every three integer positions with option "3" of a number; 0..255.
int dsp_width(const char* format, int type);

// Lays the value out by the format into out (a zero-ended UCS-2 text of at
// most kDspMax * 2 characters). `sep` is the separator set (null: the
// session's tmrsca). Returns 0, -13 when a number does not fit its picture
// (the text shows the overflow fill), -70 when the value does not fit the
// format (empty text).
int dsp_apply(char16_t* out, TypedValue* value, const char* format, const char16_t* sep);

// Whether picture character p accepts character c (folded into *shown);
// `keep_case` is option "A". A code of the code table accepts what its
// picture characters accept, then its further accepted characters.
bool dsp_accept(char16_t p, char16_t c, bool keep_case, char16_t* shown);

// format$(format, value): the laid-out text (errors only of the
// arguments; a format that is not a text is error 10).
int format_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
