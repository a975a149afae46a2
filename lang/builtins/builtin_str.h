// builtin_str.h - the string built-in functions: lengths, conversions
// between texts, numbers and characters, cutting and searching, pattern
// matching, blank handling, case and character translation.
//
// Texts are UCS-2 (core/text/text.h); positions count characters from 1. An
// argument noted s accepts a text, or a date turned into its compact text
// yyyymmdd ("00000000" for the empty date); another type is error 10. The
// result text is written into the result value's own text object.
//
// Errors (named by the built-in's keyword): 10 an argument of a type the
// built-in does not take; 50 a count, position, character code or mode
// outside its range; 5 a missing argument, and ctrans with two arguments
// (frame); conversions' errors pass through.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// len(s): the integer length in characters of a text, or the length at
// the head of a binary; another type (a date too) is error 10.
int len_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// val(s): the number a text (or a date's compact text) reads as: an
// integer when whole and within 32 bits, else a Decimal.
int val_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ascii(text): the code of its first character, 0 for the empty text.
int ascii_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// chr$(n): the text of character n (0 to 65535; error 50 otherwise).
int chr_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// num$(x): the value's text form (core/values/typed_value.h valstr).
int num_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// space$(n): n blanks, at most 255; error 50 below 0.
int space_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// string$(n, c): c repeated n times; n a number not below 0 (error 50),
// beyond 32 bits counted as 255; c a text, a date or a character code.
int string_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// left$(s, n): the first n characters. right$(s, n): s without its first
// n - 1 characters (n of 0 or 1: s whole). mid$(s, p, n): at most n
// characters from position p (p = 0: empty). seg$(s, a, b): characters a
// to b (empty when a is 0 or b below a). Counts and positions below 0 are
// error 50.
int left_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int right_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int mid_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int seg_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// The characters that left$, right$ or mid$ (fn, one of the three) keep
// of a text of len characters given their integer arguments arg: from
// index *from (0-based), *count of them. False when the built-in fails
// (error 50), which its arguments alone decide.
bool cut_span(NodeFn fn, int len, const int32_t* arg, int* from, int* count);

// instr(start, s, t): the position of the first t in s at or after start
// (below 1 counts as 1), 0 when none; error 50 for start below 0.
int instr_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// pat(s, pattern): 1 when the text matches the pattern ("*" any run, "?"
// any character, "!" a letter, "#" a digit), else 0; exclusive-or'ed with
// the call node's value-type word. Both must be texts.
int pat_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// vireblc(text, mode): blanks handled by mode 0 to 5 (core/text/text.h
// stutrm); error 50 for another mode.
int vireblc_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// toupper, tolower (95, 96) of a text: letters below 256 of the lower (or
// upper) case class moved to the other case; other characters unchanged.
int case_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ctrans(text) maps every character below 256 through the folding table;
// ctrans(text, from, to) maps the characters of `from` to those of `to`,
// dropping those that `to` has none for.
int ctrans_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
