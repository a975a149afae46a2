// builtin_env.h - built-ins of the error state, of messages, of
// expressions compiled from texts, of the environment and of label calls.
//
// They follow the frame of lang/builtins/builtin_frame.h: errors they raise are
// named by their keyword, 5 for a missing argument, 10 for a wrong type,
// 50 for a number outside its range.
//
//   errn (4)      the last error number
//   errl (5)      the source line kept with the last reported error
//                 (defined beside the execution loop that keeps it)
//   errm (137)    the name recorded with the first error
//   errmes$ (91)  message n of chapter 13 (error texts), n >= 0
//   mess (68)     mess(n, chapter [, source]): source 0 or absent reads
//                 message file 0; another source the language messages of
//                 the tables room (reached through set_lan_mes)
//   parse (114)   0 when the text compiles as an expression (errn then
//                 holds the root node's code), else the error number with
//                 the error state cleared
//   evalue (89)   the value of the text compiled as an expression
//   freemem (92)  memory limit minus memory in use, in bytes
//   dir$ (8)      the current directory
//   getenv$ (93)  an environment value; a name starting with "/" that is
//                 not set reads the registry
//   tmrpid (51)   the process id
//   tmrtyp (52)   the session kind (3 for a batch task)
//   ver$ (66)     ver$(0) the version text, ver$(1) the empty text
//   cop$ (67)     the product's notice text
//   func (80)     calls a label as a function (defined with the label
//                 calls, lang/calls/label_call_func.cpp)
//
// NOTES
// parse and evalue compile in a context of their own, in a zone freed on
// every path; the texts are UTF-8 for the parser, with keyword tokens
// expanded when the second argument is 0.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

int errn_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int errl_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int errm_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int errmes_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int mess_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int parse_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int evalue_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int freemem_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int dir_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int getenv_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrpid_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrtyp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int ver_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int cop_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int func_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// The language messages of the tables room: message `number` of `chapter`
// into out (UCS-2, at most `room` characters and a terminator). Returns 0
// or a negative error.
using LanMesFn = int (*)(int chapter, int number, char16_t* out, int room);
// Sets the routine (null: mess with a source other than 0 fails with error
// 4 named "mess").
void set_lan_mes(LanMesFn fn);

// The version text (product, build code, build date) and the notice text,
// into out (at most size - 1 characters, terminated). Return the length.
int ver_txt(char* out, int size);
int cop_txt(char* out, int size);

}  // namespace tmr
