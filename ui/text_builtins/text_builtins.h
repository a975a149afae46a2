// text_builtins.h - the built-in functions of the user interface that
// build texts for the client: graph$ (86), tab$ (82), xcrypt (109), and
// the registration of the room's built-ins in a node table.
//
//   graph$(code) / graph$(count, code)  count x U+FF95 + code; code 0..10,
//                                       count 0..255, else error 50
//   tab$() / tab$(n)                    a tab; or 11, 6 and n tabs (n >= 0,
//                                       else error 50)
//   xcrypt(text)                        "CRYPT:" and the text scrambled with
//                                       the core's key phrase (TMRSCRKEY);
//                                       a value that is not a text: error 10
//
// NOTES
// - xcrypt is obfuscation, not encryption: anyone with the key phrase
//   reads the text back (pwdecode). Its argument and result are never
//   traced.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"

namespace tmr {

int graph_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tab_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int xcrypt_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Stores the evaluators of the room's built-ins (graph$, tab$, xcrypt,
// format$, inpmode) in `t`. Returns 0 or node_set's error.
int ui_nodes(NodeTable* t);

}  // namespace tmr
